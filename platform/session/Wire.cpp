/*
 * Turns the session's requests and answers into bytes and back, and moves them over non-blocking
 * sockets as frames of a 4-byte length and a body. Writer appends each field in the machine's own
 * byte order, and Reader takes the fields back in the same order. A caller sends a request with
 * writeFrame. The peer reads it with readFrame, or with FrameReader::feed when one thread reads
 * many sockets. It then picks the decoder by requestType and answers with the matching encoder.
 * Every wait runs to a deadline made by deadlineIn.
 */
#include "session/Wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellumo::session::detail {
namespace {

// Cut at a character boundary, so a long window text stays valid UTF-8.
std::string clipped(const std::string& s) {
    if (s.size() <= kMaxText) return s;
    // Start at the first byte that is cut off and step back over continuation bytes (10xxxxxx).
    // Example: a 4-byte character at 1022..1025 moves end from 1024 to 1022, so the text keeps
    // 1022 bytes.
    size_t end = kMaxText;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// False only once the deadline has passed: a caller tells a peer that did
// not answer in time by the clock, so the wait never stops short of it (the
// milliseconds left are rounded up).
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // -1 makes poll wait without a limit, which is what a deadline of time_point::max() means.
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const Clock::duration left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return false;
            // Rounded up, so 0.4 ms left polls for 1 ms rather than 0. A poll of 0 returns at once
            // and would spin until the deadline. The cap at 1 << 30 keeps the cast to int from
            // overflowing.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeout = static_cast<int>(std::min<long long>(ms, 1 << 30));
        }
        pollfd p{fd, events, 0};
        // A timeout (n == 0) or EINTR goes round the loop, where the clock check decides. Error
        // and hang-up events also count as ready, and the caller's next send or recv reports them.
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool writeAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a peer that went away must not kill us with SIGPIPE.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            // A send of 0 bytes or any other error ends the write.
            return false;
        }
    }
    return true;
}

}  // namespace

void Writer::text(const std::string& s) {
    // The clipped text is at most kMaxText bytes, so its length fits the 16-bit size field.
    const std::string t = clipped(s);
    u16(static_cast<uint16_t>(t.size()));
    FBytes += t;
}

std::string Reader::text() {
    const uint16_t size = u16();
    // Written as a subtraction so a large size cannot overflow FPos + size. FPos never passes the
    // end, so the subtraction cannot wrap.
    if (!FOk || size > kMaxText || FBytes.size() - FPos < size) {
        FOk = false;
        return {};
    }
    std::string s = FBytes.substr(FPos, size);
    FPos += size;
    return s;
}

std::string Reader::data(size_t maxSize) {
    const uint32_t size = u32();
    if (!FOk || size > maxSize || FBytes.size() - FPos < size) {
        FOk = false;
        return {};
    }
    std::string s = FBytes.substr(FPos, size);
    FPos += size;
    return s;
}

Clock::time_point deadlineIn(int timeoutMs) {
    // With a timeout of 0 the deadline is now, so waitFor fails at once: only what goes through
    // without waiting succeeds.
    if (timeoutMs < 0) return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

bool writeFrame(int fd, const std::string& body, Clock::time_point deadline) {
    const uint32_t size = static_cast<uint32_t>(body.size());
    // The length and the body share one deadline.
    return writeAll(fd, reinterpret_cast<const char*>(&size), sizeof size, deadline) &&
           writeAll(fd, body.data(), body.size(), deadline);
}

bool readFrame(int fd, std::string& body, uint32_t maxSize, Clock::time_point deadline) {
    // A fresh reader for each frame, so nothing from an earlier frame is carried over.
    FrameReader reader(maxSize);
    for (;;) {
        switch (reader.feed(fd)) {
        case FrameReader::Done:
            body = std::move(reader.body());
            return true;
        case FrameReader::Failed:
            return false;
        case FrameReader::More:
            if (!waitFor(fd, POLLIN, deadline)) return false;
            break;
        }
    }
}

FrameReader::Progress FrameReader::feed(int fd) {
    // Each step reads at most what the frame still lacks, in pieces of a
    // bounded size, so a peer cannot make us reserve what it never sends.
    constexpr size_t kPiece = 64 * 1024;
    for (;;) {
        char* into = nullptr;
        size_t want = 0;
        // The header may arrive split over several reads; FHeaderRead counts how much of it has
        // come.
        if (FHeaderRead < sizeof FHeader) {
            into = FHeader + FHeaderRead;
            want = sizeof FHeader - FHeaderRead;
        } else {
            // Checked before recv, so a whole body returns Done without reading any further.
            if (FBody.size() == FSize) return Done;
            const size_t have = FBody.size();
            want = std::min<size_t>(FSize - have, kPiece);
            FBody.resize(have + want);
            into = FBody.data() + have;
        }
        const ssize_t n = ::recv(fd, into, want, 0);
        const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
        if (FHeaderRead < sizeof FHeader) {
            FHeaderRead += got;
            if (FHeaderRead == sizeof FHeader) {
                std::memcpy(&FSize, FHeader, sizeof FSize);
                // Once the header is whole, a length of 0 or one over FMaxSize ends the frame.
                if (FSize == 0 || FSize > FMaxSize) return Failed;
            }
        } else {
            FBody.resize(FBody.size() - want + got);
        }
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        // A recv of 0 means the peer closed early, which is Failed. EAGAIN means nothing more has
        // come yet.
        return n < 0 && errno == EAGAIN ? More : Failed;
    }
}

uint8_t requestType(const std::string& request) { return request.empty() ? 0 : static_cast<uint8_t>(request[0]); }

std::string encodeList() {
    Writer w;
    w.u8(kList);
    return w.bytes();
}

bool decodeList(const std::string& request) { return request.size() == 1 && requestType(request) == kList; }

std::string encodeWindows(const std::vector<WindowInfo>& windows) {
    Writer w;
    // Windows past kMaxWindows are dropped, since the decoder refuses a larger count. pid and
    // answering are not carried.
    const size_t count = std::min(windows.size(), kMaxWindows);
    w.u32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const WindowInfo& info = windows[i];
        w.u32(info.hwnd);
        w.u8(static_cast<uint8_t>((info.visible ? 1 : 0) | (info.iconic ? 2 : 0)));
        w.text(info.className);
        w.text(info.text);
    }
    return w.bytes();
}

bool decodeWindows(const std::string& body, std::vector<WindowInfo>& windows) {
    Reader r(body);
    const uint32_t count = r.u32();
    // The count is checked before any window is read, and the output is cleared only after that.
    if (!r.ok() || count > kMaxWindows) return false;
    windows.clear();
    for (uint32_t i = 0; i < count; ++i) {
        WindowInfo info;
        info.hwnd = r.u32();
        const uint8_t flags = r.u8();
        info.visible = (flags & 1) != 0;
        info.iconic = (flags & 2) != 0;
        info.className = r.text();
        info.text = r.text();
        if (!r.ok()) return false;
        windows.push_back(std::move(info));
    }
    return r.atEnd();
}

std::string encodePublished(int pid, const std::vector<WindowInfo>& windows) {
    Writer w;
    w.i32(pid);
    return w.bytes() + encodeWindows(windows);
}

bool decodePublished(const std::string& body, int& pid, std::vector<WindowInfo>& windows) {
    Reader r(body);
    pid = r.i32();
    // The r.ok() check comes first, so a body shorter than 4 bytes never reaches substr.
    return r.ok() && pid > 0 && decodeWindows(body.substr(sizeof(int32_t)), windows);
}

std::string encodeCall(uint8_t type, const RemoteMessage& message) {
    Writer w;
    w.u8(type);
    w.u32(message.hwnd);
    w.u32(message.msg);
    // wParam and lParam always travel as 8-byte fields.
    w.u64(static_cast<uint64_t>(message.wParam));
    w.i64(static_cast<int64_t>(message.lParam));
    if (type == kSendData) w.data(message.data);
    return w.bytes();
}

bool decodeCall(const std::string& request, RemoteMessage& message) {
    Reader r(request);
    const uint8_t type = r.u8();
    if (type != kSend && type != kPost && type != kSendData) return false;
    message.hwnd = r.u32();
    message.msg = r.u32();
    message.wParam = static_cast<uintptr_t>(r.u64());
    message.lParam = static_cast<intptr_t>(r.i64());
    message.marshalled = type == kSendData;
    // data is set only for kSendData; for the other types it keeps what it held.
    if (message.marshalled) message.data = r.data(kMaxMessageData);
    return r.atEnd();
}

std::string encodeCallAnswer(uint8_t type, const CallAnswer& answer) {
    Writer w;
    w.u8(answer.status);
    // The answer to a kPost is its status byte alone.
    if (type != kPost) w.i64(answer.result);
    if (type == kSendData) w.data(answer.data);
    return w.bytes();
}

bool decodeCallAnswer(uint8_t type, const std::string& body, CallAnswer& answer) {
    Reader r(body);
    // The fields are filled as they are read. Example: a 1-byte body for a kSend still sets the
    // status, leaves result 0, and returns false.
    answer.status = r.u8();
    if (type != kPost) answer.result = static_cast<intptr_t>(r.i64());
    if (type == kSendData) answer.data = r.data(kMaxMessageData);
    return r.atEnd();
}

std::string encodeShow(uint32_t hwnd, int32_t cmd) {
    Writer w;
    w.u8(kShow);
    w.u32(hwnd);
    w.i32(cmd);
    return w.bytes();
}

bool decodeShow(const std::string& request, uint32_t& hwnd, int32_t& cmd) {
    Reader r(request);
    if (r.u8() != kShow) return false;
    hwnd = r.u32();
    cmd = r.i32();
    return r.atEnd();
}

std::string encodeShowAnswer(bool done) {
    Writer w;
    w.u8(done ? 1 : 0);
    return w.bytes();
}

bool decodeShowAnswer(const std::string& body, bool& done) {
    Reader r(body);
    // Any byte other than 1 reads as not done.
    done = r.u8() == 1;
    return r.atEnd();
}

}  // namespace pellumo::session::detail
