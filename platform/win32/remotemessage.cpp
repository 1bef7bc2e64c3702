// Messages between this process's windows and those of other processes:
// marshalled where Windows copies what LParam points at, refused where a
// pointer would cross, and checked again on arrival.
#include "win32/remotemessage.h"

#include "win32/windowrecord.h"

#include <cstring>
#include <stdexcept>

namespace pellumo::win32 {
namespace {

// How long a message from another process may wait for the GUI thread; the
// sender has given up long before.
constexpr int kReceiveTimeoutMs = 10000;
constexpr size_t kMaxData = session::kMaxMessageData;
constexpr size_t kBlockHeader = sizeof(uint64_t);  // dwData before the block's bytes

// What a marshalled message points at in this process; it lives as long as
// the call may still run, also after a sender that gave up.
struct Incoming {
    std::string bytes;
    std::vector<char> buffer;
    COPYDATASTRUCT block{};
};

bool Refuse(DWORD error) {
    SetLastError(error);
    return false;
}

bool Accepted(const session::RemoteMessage& m) {
    const Carriage carriage = CarriageOf(m.msg, m.lParam);
    if (!m.marshalled) return carriage == Carriage::Numbers;
    return carriage == Carriage::TextIn || carriage == Carriage::TextOut || carriage == Carriage::CopyData;
}

}  // namespace

bool MarshalForRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, session::RemoteMessage& out) {
    out = session::RemoteMessage{HandleValue(hwnd), msg, wParam, lParam, false, {}};
    switch (CarriageOf(msg, lParam)) {
    case Carriage::Numbers: return true;
    case Carriage::TextIn: {
        const char* text = reinterpret_cast<const char*>(lParam);
        const size_t size = text ? ::strnlen(text, kMaxData + 1) : 0;
        if (size > kMaxData) return Refuse(ERROR_INVALID_PARAMETER);
        out.data.assign(text ? text : "", size);
        break;
    }
    case Carriage::TextOut:
        if (!lParam || wParam == 0) return Refuse(ERROR_INVALID_PARAMETER);
        out.wParam = std::min<WPARAM>(wParam, kMaxData);
        break;
    case Carriage::CopyData: {
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!block || block->cbData > kMaxData - kBlockHeader || (block->cbData && !block->lpData))
            return Refuse(ERROR_INVALID_PARAMETER);
        const uint64_t tag = block->dwData;
        out.data.assign(reinterpret_cast<const char*>(&tag), kBlockHeader);
        out.data.append(static_cast<const char*>(block->lpData), block->cbData);
        break;
    }
    case Carriage::Refused: return Refuse(ERROR_INVALID_PARAMETER);
    }
    out.lParam = 0;
    out.marshalled = true;
    return true;
}

LRESULT UnmarshalResult(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT result, const std::string& reply) {
    if (CarriageOf(msg, lParam) != Carriage::TextOut) return result;
    char* buffer = reinterpret_cast<char*>(lParam);
    const size_t n = std::min<size_t>(reply.size(), wParam - 1);
    std::memcpy(buffer, reply.data(), n);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT ReceiveRemoteSend(const session::RemoteMessage& message, std::string& reply) {
    const HWND hwnd = MakeHandle<HWND>(message.hwnd);
    if (!LookupWindow(hwnd)) throw std::runtime_error("no such window");
    if (!Accepted(message)) throw std::runtime_error("this message cannot come from another process");
    auto in = std::make_shared<Incoming>();
    WPARAM wParam = message.wParam;
    LPARAM lParam = message.lParam;
    const Carriage carriage = CarriageOf(message.msg, message.lParam);
    if (carriage == Carriage::TextIn) {
        in->bytes = message.data.substr(0, message.data.find('\0'));
        lParam = reinterpret_cast<LPARAM>(in->bytes.c_str());
    } else if (carriage == Carriage::TextOut) {
        wParam = std::min<WPARAM>(wParam, kMaxData);
        in->buffer.assign(wParam + 1, '\0');  // one to spare for a handler that writes its terminator past the size
        lParam = reinterpret_cast<LPARAM>(in->buffer.data());
    } else if (carriage == Carriage::CopyData) {
        if (message.data.size() < kBlockHeader) throw std::runtime_error("damaged WM_COPYDATA");
        uint64_t tag = 0;
        std::memcpy(&tag, message.data.data(), kBlockHeader);
        in->bytes = message.data.substr(kBlockHeader);
        in->block.dwData = static_cast<uintptr_t>(tag);
        in->block.cbData = static_cast<DWORD>(in->bytes.size());
        in->block.lpData = in->bytes.empty() ? nullptr : in->bytes.data();
        lParam = reinterpret_cast<LPARAM>(&in->block);
    }
    LRESULT result = 0;
    switch (SendToOwnerThread(hwnd, message.msg, wParam, lParam, kReceiveTimeoutMs, &result, in, true)) {
    case Delivery::Done: break;
    case Delivery::NoAnswer: throw session::NoAnswer("no answer");
    case Delivery::Ending: throw session::Ending("ending");
    }
    if (carriage == Carriage::TextOut) reply.assign(in->buffer.data(), ::strnlen(in->buffer.data(), wParam));
    return result;
}

bool ReceiveRemotePost(const session::RemoteMessage& message) {
    // A post carries numbers only: nothing could keep marshalled bytes alive
    // until the message is taken from the queue.
    if (message.marshalled || !Accepted(message)) return false;
    if (!TakesRemoteMessages()) throw session::Ending("ending");
    const HWND hwnd = MakeHandle<HWND>(message.hwnd);
    if (!LookupWindow(hwnd)) return false;
    if (!PostFromAnotherProcess(MSG{hwnd, message.msg, message.wParam, message.lParam, GetTickCount(), {}}))
        throw session::QueueFull("the queue is full");
    return true;
}

}  // namespace pellumo::win32
