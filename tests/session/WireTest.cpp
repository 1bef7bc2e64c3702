// The session protocol's requests and answers, byte for byte: processes of
// other versions share the session, so the layout of each kind is pinned
// here, and every kind reads back what it wrote.
#include "session/Wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pellumo::session;
using namespace pellumo::session::detail;
using namespace std::string_literals;

// Little-endian fields, as the wire holds them.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// Every shorter body and the body with one byte more fail to decode.
template <class Decode>
void ExpectOnlyWholeDecodes(const std::string& bytes, Decode decode) {
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decode(bytes.substr(0, n))) << "cut to " << n << " bytes";
    EXPECT_FALSE(decode(bytes + "x")) << "a byte too many";
}

TEST(Wire, ListRequestAndItsWindows) {
    EXPECT_EQ(encodeList(), "\x01");
    EXPECT_EQ(requestType(encodeList()), kList);
    EXPECT_TRUE(decodeList(encodeList()));
    ExpectOnlyWholeDecodes(encodeList(), [](const std::string& b) { return decodeList(b); });

    const std::vector<WindowInfo> windows = {
        {0x00010002, "TfrmMain", "FM Radio", true, false, 0},
        {0x00010004, "TApplication", "", false, true, 0},
    };
    const std::string bytes = U32(2) + U32(0x00010002) + "\x01" + "\x08\x00"s + "TfrmMain" + "\x08\x00"s + "FM Radio" +
                              U32(0x00010004) + "\x02" + "\x0C\x00"s + "TApplication" + "\x00\x00"s;
    EXPECT_EQ(encodeWindows(windows), bytes);
    std::vector<WindowInfo> back;
    ASSERT_TRUE(decodeWindows(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].hwnd, windows[i].hwnd);
        EXPECT_EQ(back[i].className, windows[i].className);
        EXPECT_EQ(back[i].text, windows[i].text);
        EXPECT_EQ(back[i].visible, windows[i].visible);
        EXPECT_EQ(back[i].iconic, windows[i].iconic);
    }
    ExpectOnlyWholeDecodes(bytes, [](const std::string& b) {
        std::vector<WindowInfo> w;
        return decodeWindows(b, w);
    });
}

TEST(Wire, PublishedWindows) {
    const std::vector<WindowInfo> windows = {{0x00010002, "TMainForm", "FM Form", false, false, 0}};
    const std::string bytes = U32(4242) + encodeWindows(windows);
    EXPECT_EQ(encodePublished(4242, windows), bytes);
    int pid = 0;
    std::vector<WindowInfo> back;
    ASSERT_TRUE(decodePublished(bytes, pid, back));
    EXPECT_EQ(pid, 4242);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].className, "TMainForm");
    ExpectOnlyWholeDecodes(bytes, [](const std::string& b) {
        int p = 0;
        std::vector<WindowInfo> w;
        return decodePublished(b, p, w);
    });
    // No process has a number of 0 or below.
    for (int32_t none : {0, -1}) EXPECT_FALSE(decodePublished(U32(static_cast<uint32_t>(none)) + encodeWindows(windows), pid, back));
}

TEST(Wire, CallRequestsOfEachKindAndTheirAnswers) {
    struct Case {
        const char* what;
        uint8_t type;
        RemoteMessage message;
        std::string request;
        CallAnswer answer;
        std::string answerBytes;
    };
    const std::string fields = U32(0x00030001) + U32(0x04A8) + U64(7) + U64(static_cast<uint64_t>(-2));
    const std::vector<Case> cases = {
        {"send", kSend, {0x00030001, 0x04A8, 7, -2, false, {}}, "\x02" + fields, {kDone, -5, {}}, "\x01" + U64(static_cast<uint64_t>(-5))},
        {"post", kPost, {0x00030001, 0x04A8, 7, -2, false, {}}, "\x03" + fields, {kDone, 0, {}}, "\x01"},
        {"send with data", kSendData, {0x00030001, 0x04A8, 7, -2, true, "a\0b"s}, "\x05" + fields + U32(3) + "a\0b"s,
         {kDone, 1, "back"}, "\x01" + U64(1) + U32(4) + "back"},
        {"send unanswered", kSend, {0x00030001, 0x04A8, 7, -2, false, {}}, "\x02" + fields, {kUnanswered, 0, {}},
         "\x02" + U64(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeCall(c.type, c.message), c.request);
        EXPECT_EQ(requestType(c.request), c.type);
        RemoteMessage m;
        ASSERT_TRUE(decodeCall(c.request, m));
        EXPECT_EQ(m.hwnd, c.message.hwnd);
        EXPECT_EQ(m.msg, c.message.msg);
        EXPECT_EQ(m.wParam, c.message.wParam);
        EXPECT_EQ(m.lParam, c.message.lParam);
        EXPECT_EQ(m.marshalled, c.message.marshalled);
        EXPECT_EQ(m.data, c.message.data);
        ExpectOnlyWholeDecodes(c.request, [](const std::string& b) {
            RemoteMessage r;
            return decodeCall(b, r);
        });

        EXPECT_EQ(encodeCallAnswer(c.type, c.answer), c.answerBytes);
        CallAnswer a;
        ASSERT_TRUE(decodeCallAnswer(c.type, c.answerBytes, a));
        EXPECT_EQ(a.status, c.answer.status);
        EXPECT_EQ(a.result, c.answer.result);
        EXPECT_EQ(a.data, c.answer.data);
        const uint8_t type = c.type;
        ExpectOnlyWholeDecodes(c.answerBytes, [type](const std::string& b) {
            CallAnswer r;
            return decodeCallAnswer(type, b, r);
        });
    }
    // Other kinds are no call; marshalled bytes past their limit are refused.
    RemoteMessage m;
    EXPECT_FALSE(decodeCall("\x04" + fields, m));
    EXPECT_FALSE(decodeCall("\x05" + fields + U32(static_cast<uint32_t>(kMaxMessageData + 1)) + std::string(kMaxMessageData + 1, 'x'), m));
    // A cut answer still tells its status.
    CallAnswer a;
    EXPECT_FALSE(decodeCallAnswer(kSend, "\x02", a));
    EXPECT_EQ(a.status, kUnanswered);
}

TEST(Wire, ShowRequestAndItsAnswer) {
    const std::string request = "\x04" + U32(0x00020003) + U32(static_cast<uint32_t>(-1));
    EXPECT_EQ(encodeShow(0x00020003, -1), request);
    uint32_t hwnd = 0;
    int32_t cmd = 0;
    ASSERT_TRUE(decodeShow(request, hwnd, cmd));
    EXPECT_EQ(hwnd, 0x00020003u);
    EXPECT_EQ(cmd, -1);
    ExpectOnlyWholeDecodes(request, [](const std::string& b) {
        uint32_t h = 0;
        int32_t c = 0;
        return decodeShow(b, h, c);
    });
    EXPECT_FALSE(decodeShow("\x02" + request.substr(1), hwnd, cmd));

    for (const bool done : {true, false}) {
        const std::string bytes = encodeShowAnswer(done);
        EXPECT_EQ(bytes, done ? "\x01"s : "\x00"s);
        bool back = !done;
        ASSERT_TRUE(decodeShowAnswer(bytes, back));
        EXPECT_EQ(back, done);
        ExpectOnlyWholeDecodes(bytes, [](const std::string& b) {
            bool d = false;
            return decodeShowAnswer(b, d);
        });
    }
}

// A frame read as its bytes arrive, one at a time: More until it is whole,
// never a byte past its end; a bad length or an early end fails.
// A read or write that cannot go on gives up only once its deadline has
// passed, never a fraction of a millisecond before: callers tell a peer
// that did not answer in time from one that is gone by the clock.
TEST(Wire, AWaitEndsOnlyAtItsDeadline) {
    // One pair with nothing to read, one whose writer's side is full.
    int quiet[2], full[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, quiet), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, full), 0);
    const std::string block(65536, 'x');
    while (::send(full[1], block.data(), block.size(), 0) > 0) {
    }
    for (int round = 0; round < 200; ++round) {
        const auto wait = std::chrono::microseconds(50 + 173 * (round % 9));
        std::string body;
        Clock::time_point deadline = Clock::now() + wait;
        ASSERT_FALSE(readFrame(quiet[0], body, 64, deadline));
        ASSERT_GE(Clock::now(), deadline) << "read, round " << round;
        deadline = Clock::now() + wait;
        ASSERT_FALSE(writeFrame(full[1], block, deadline));
        ASSERT_GE(Clock::now(), deadline) << "write, round " << round;
    }
    for (int fd : {quiet[0], quiet[1], full[0], full[1]}) ::close(fd);
}

TEST(Wire, AFrameIsReadInPiecesAsItsBytesArrive) {
    const struct {
        const char* name;
        std::string bytes;
        bool closeAfter;
        FrameReader::Progress last;
    } cases[] = {
        {"whole, then the next frame", U32(3) + "abc" + U32(1) + "z", false, FrameReader::Done},
        {"a length of 0", U32(0), false, FrameReader::Failed},
        {"over the limit", U32(9) + "123456789", false, FrameReader::Failed},
        {"closed in the length", U32(3).substr(0, 2), true, FrameReader::Failed},
        {"closed in the body", U32(3) + "ab", true, FrameReader::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        FrameReader reader(8);
        FrameReader::Progress progress = reader.feed(fds[0]);
        EXPECT_EQ(progress, FrameReader::More);
        size_t sent = 0;
        while (progress == FrameReader::More && sent < c.bytes.size()) {
            ASSERT_EQ(::send(fds[1], c.bytes.data() + sent++, 1, 0), 1);
            progress = reader.feed(fds[0]);
        }
        if (progress == FrameReader::More && c.closeAfter) {
            ::close(fds[1]);
            fds[1] = -1;
            progress = reader.feed(fds[0]);
        }
        EXPECT_EQ(progress, c.last);
        if (c.last == FrameReader::Done) {
            EXPECT_EQ(reader.body(), "abc");
            EXPECT_EQ(sent, 7u) << "whole at its last byte";
            // With both frames there at once, the next one is left to the next reader.
            ASSERT_EQ(::send(fds[1], c.bytes.data() + sent, c.bytes.size() - sent, 0), 5);
            ASSERT_EQ(::send(fds[1], c.bytes.data(), c.bytes.size(), 0), 12);
            for (const char* body : {"z", "abc", "z"}) {
                FrameReader next(8);
                EXPECT_EQ(next.feed(fds[0]), FrameReader::Done);
                EXPECT_EQ(next.body(), body);
            }
        }
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
}

}  // namespace
