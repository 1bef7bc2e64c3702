/*
 * Runs a program as a child process with its standard output sent into a pipe that the parent
 * reads, under the parent's environment with the given changes applied. readLine and readRest
 * share FBuffer, so bytes that readLine read past a newline come back from the next read call.
 * wait, endsWithin and kill share FReaped and FStatus, so the process is reaped only once. The
 * destructor kills and reaps the child before closing the pipe. run reads all output first and
 * then collects the exit code.
 */
#include "Child.h"

#include "tests/support/Wait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sessiontest {
namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        // "-NAME" removes a variable; otherwise the name is the text before '='. For example,
        // "PELLUMO_DESKTOP=/x" erases any inherited PELLUMO_DESKTOP entry and then appends the new
        // one.
        const bool remove = change[0] == '-';
        const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
        // Matching on name plus '=' keeps "PATH" from also erasing "PATHEXT".
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (!remove) env.push_back(change);
    }
    return env;
}

// The pointers point into the strings, so the vector must stay alive and unchanged while they are
// used; the calls at the spawn use them within the same full expression.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int pipeFds[2];
    // Both ends are close-on-exec; the dup2 onto fd 1 gives the child a copy without that flag, so
    // only its stdout reaches the program.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = mergedEnvironment(env);
    const int rc = ::posix_spawn(&FPid, args[0].c_str(), &actions, nullptr, pointers(args).data(),
                                 pointers(vars).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    FOut = pipeFds[0];
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
}

Child::~Child() {
    kill();
    if (FOut >= 0) ::close(FOut);
}

std::string Child::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t newline = FBuffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = FBuffer.substr(0, newline);
            FBuffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{FOut, POLLIN, 0};
        // On a timeout or an interrupted poll, the loop checks the deadline again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(FOut, buffer, sizeof buffer);
        // At end of output, whatever partial line remains is returned, possibly empty.
        if (n <= 0) {
            std::string rest;
            rest.swap(FBuffer);
            return rest;
        }
        FBuffer.append(buffer, static_cast<size_t>(n));
    }
}

std::string Child::readRest(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string all;
    all.swap(FBuffer);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return all;
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(FOut, buffer, sizeof buffer);
        if (n <= 0) return all;
        all.append(buffer, static_cast<size_t>(n));
    }
}

int Child::wait() {
    if (!FReaped && FPid > 0) {
        // The wait is retried when a signal interrupts it.
        while (::waitpid(FPid, &FStatus, 0) < 0 && errno == EINTR) {
        }
        FReaped = true;
    }
    if (WIFEXITED(FStatus)) return WEXITSTATUS(FStatus);
    // For example, a child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(FStatus)) return 128 + WTERMSIG(FStatus);
    return -1;
}

bool Child::endsWithin(int timeoutMs) {
    if (FReaped || FPid <= 0) return true;
    FReaped = pellumo::testing::WaitUntil([this] { return ::waitpid(FPid, &FStatus, WNOHANG) == FPid; },
                                          std::chrono::milliseconds(timeoutMs));
    return FReaped;
}

void Child::kill() {
    // Once the child is reaped its pid may belong to another process, so no signal is sent.
    if (FReaped || FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    wait();
}

Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Child child(argv, env);
    Result result;
    // Reading to the end before waiting keeps the child from blocking on a full pipe.
    result.out = child.readRest();
    result.code = child.wait();
    return result;
}

}  // namespace sessiontest
