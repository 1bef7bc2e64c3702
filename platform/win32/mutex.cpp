// Named mutexes, shared by every process of the desktop session. The system
// uses them only to learn whether another copy of a program runs, so a
// handle's life is what matters: the name stays taken until the last handle
// to it is closed or its process ends.
#include "session/Session.h"
#include "win32/Handles.h"
#include "win32/Windows.h"

namespace pellumo::win32 {
namespace {

class NamedMutex : public HandleObject {
public:
    explicit NamedMutex(session::MutexToken token) : FToken(std::move(token)) {}
    // CloseHandle only drops the table's reference; the name is given up here.
    ~NamedMutex() override { session::closeMutex(FToken); }

private:
    session::MutexToken FToken;
};

}  // namespace
}  // namespace pellumo::win32

using namespace pellumo;
using namespace pellumo::win32;

HANDLE CreateMutexA(void*, BOOL, LPCSTR name) {
    session::MutexToken token;
    bool existed = false;
    // An unnamed mutex is nobody else's business.
    if (name && *name) {
        try {
            if (!session::openMutex(name, token, existed)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        } catch (const session::SessionError&) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    const uint32_t value = allocHandle(std::make_shared<NamedMutex>(std::move(token)));
    if (value == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return MakeHandle<HANDLE>(value);
}
