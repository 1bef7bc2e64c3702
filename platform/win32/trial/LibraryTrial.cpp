#include "LibraryTrial.h"

#include <csignal>
#include <initializer_list>
#include <dlfcn.h>
#include <unistd.h>

namespace pellumo::win32 {

void TryLibrary(const char* path, const char* entry) {
    // A fault ends the process with its signal, whatever the program had
    // installed before a fork.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT, SIGALRM})
        ::sigaction(signal, &fallback, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The alarm's signal ends the process, also inside code that never returns.
    ::alarm(LibraryTrialOwnBoundSeconds);
    void* dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) ::_exit(1);
    if (entry != nullptr) {
        auto call = reinterpret_cast<const void* (*)()>(dlsym(dl, entry));
        if (call == nullptr) ::_exit(2);
        call();
    }
    ::_exit(dlclose(dl) == 0 ? 0 : 3);
}

}  // namespace pellumo::win32
