// Child processes for the session tests: started with posix_spawn, stdout
// read through a pipe, killed (SIGKILL) and reaped when the test is done.
#pragma once

#include "tests/support/TestWorld.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace sessiontest {

class Child {
public:
    // env: "NAME=value" replaces or adds a variable, "-NAME" removes it.
    explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return FPid; }
    // One line without its newline; empty at end of output or after timeoutMs.
    std::string readLine(int timeoutMs = 20000);
    std::string readRest(int timeoutMs = 20000);
    // Exit code, or 128 + signal.
    int wait();
    // Whether the process ended before the deadline (then wait() answers at once).
    bool endsWithin(int timeoutMs);
    void kill();

private:
    pid_t FPid = -1;
    int FOut = -1;
    std::string FBuffer;
    bool FReaped = false;
    int FStatus = 0;
};

struct Result {
    int code = -1;
    std::string out;
};
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// A fresh private folder under /tmp, removed with all its contents at the end.
class TempDir : public pellumo::testing::TempFolder {
public:
    TempDir() : TempFolder("session-test") {}
    const std::string& path() const { return Path(); }
};

}  // namespace sessiontest
