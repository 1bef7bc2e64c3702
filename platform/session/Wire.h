// The protocol between processes of the session: one request and one answer
// per connection, each a frame of a 32-bit length and that many bytes.
// Everything read is checked against the frame's length before it is used.
#pragma once

#include "session/Session.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pellumo::session::detail {

// kSendData is kSend with the bytes of a marshalled message after the
// numbers; its answer carries the bytes the receiver gives back.
enum RequestType : uint8_t { kList = 1, kSend = 2, kPost = 3, kShow = 4, kSendData = 5 };
// The first byte of the answer to a call.
enum CallStatus : uint8_t { kRefused = 0, kDone = 1, kUnanswered = 2, kEnding = 3, kQueueFull = 4 };

inline constexpr uint32_t kMaxRequest = 64 + kMaxMessageData;
inline constexpr uint32_t kMaxReply = 16u << 20;
inline constexpr size_t kMaxWindows = 4096;
inline constexpr size_t kMaxText = 1024;

class Writer {
public:
    void u8(uint8_t v) { put(&v, 1); }
    void u16(uint16_t v) { put(&v, 2); }
    void u32(uint32_t v) { put(&v, 4); }
    void i32(int32_t v) { put(&v, 4); }
    void u64(uint64_t v) { put(&v, 8); }
    void i64(int64_t v) { put(&v, 8); }
    void text(const std::string& s);
    void data(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        FBytes += s;
    }
    const std::string& bytes() const { return FBytes; }

private:
    void put(const void* p, size_t n) { FBytes.append(static_cast<const char*>(p), n); }
    std::string FBytes;
};

// Reads fields in order; once a read runs past the end every later read
// fails too, so a caller checks ok() after the last field.
class Reader {
public:
    explicit Reader(const std::string& bytes) : FBytes(bytes) {}
    uint8_t u8() { return get<uint8_t>(); }
    uint16_t u16() { return get<uint16_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    int32_t i32() { return get<int32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    int64_t i64() { return get<int64_t>(); }
    std::string text();
    std::string data(size_t maxSize);
    bool ok() const { return FOk; }
    bool atEnd() const { return FOk && FPos == FBytes.size(); }

private:
    template <class T>
    T get() {
        T v{};
        if (!FOk || FBytes.size() - FPos < sizeof(T)) {
            FOk = false;
            return v;
        }
        std::memcpy(&v, FBytes.data() + FPos, sizeof(T));
        FPos += sizeof(T);
        return v;
    }
    const std::string& FBytes;
    size_t FPos = 0;
    bool FOk = true;
};

using Clock = std::chrono::steady_clock;
Clock::time_point deadlineIn(int timeoutMs);  // negative: no limit

// Socket I/O on non-blocking descriptors, given up at the deadline.
bool writeFrame(int fd, const std::string& body, Clock::time_point deadline);
bool readFrame(int fd, std::string& body, uint32_t maxSize, Clock::time_point deadline);

// A frame read in pieces, as its bytes arrive on a non-blocking socket, so
// that one thread can read from many sockets at once. The body grows with
// what arrives, not with the length the peer claims.
class FrameReader {
public:
    enum Progress { More, Done, Failed };
    explicit FrameReader(uint32_t maxSize) : FMaxSize(maxSize) {}
    // Reads what has arrived, never past the frame's end. More: the frame is
    // not whole yet; Failed: the peer closed early, broke the connection or
    // claimed a length of 0 or over maxSize.
    Progress feed(int fd);
    std::string& body() { return FBody; }

private:
    uint32_t FMaxSize;
    char FHeader[4] = {};
    size_t FHeaderRead = 0;
    uint32_t FSize = 0;
    std::string FBody;
};

// Each request is its type byte and the fields of that type; each request
// kind and its answer are written and read here alone. A decode is true only
// for a body that holds exactly its fields.

// The type of a request (its first byte); 0 for an empty body.
uint8_t requestType(const std::string& request);

// kList: no fields. Its answer: the windows, at most kMaxWindows of them.
std::string encodeList();
bool decodeList(const std::string& request);
std::string encodeWindows(const std::vector<WindowInfo>& windows);
bool decodeWindows(const std::string& body, std::vector<WindowInfo>& windows);

// The windows a process publishes in its slot's file, for the time it cannot
// answer: the process id that wrote it, then the windows as a list answer
// carries them.
std::string encodePublished(int pid, const std::vector<WindowInfo>& windows);
bool decodePublished(const std::string& body, int& pid, std::vector<WindowInfo>& windows);

// kSend, kPost and kSendData: the message; with kSendData its marshalled bytes.
std::string encodeCall(uint8_t type, const RemoteMessage& message);
bool decodeCall(const std::string& request, RemoteMessage& message);
// The answer to a call: its status; the window procedure's result, but not
// for kPost; the bytes given back for kSendData.
struct CallAnswer {
    uint8_t status = kRefused;
    intptr_t result = 0;
    std::string data;
};
std::string encodeCallAnswer(uint8_t type, const CallAnswer& answer);
// Reads what the answer holds even when it is not whole (the status tells
// an unanswered call from a refused one).
bool decodeCallAnswer(uint8_t type, const std::string& body, CallAnswer& answer);

// kShow: the window and the ShowWindow command. Its answer: whether it was done.
std::string encodeShow(uint32_t hwnd, int32_t cmd);
bool decodeShow(const std::string& request, uint32_t& hwnd, int32_t& cmd);
std::string encodeShowAnswer(bool done);
bool decodeShowAnswer(const std::string& body, bool& done);

}  // namespace pellumo::session::detail
