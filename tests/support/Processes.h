// What /proc tells of other processes. Any process may end at any moment:
// before its folder is opened, or between the open of one of its files and
// the read (which then fails with ESRCH). Every such moment reads as "gone",
// never as an error of the test.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellumo::testing {

// The whole of /proc/PID/NAME ("stat", "status"), or nullopt when the
// process is gone or the file cannot be read.
std::optional<std::string> ReadProcFile(pid_t Pid, const std::string& Name);

// The first fields of /proc/PID/stat.
struct ProcStat {
    pid_t Pid = 0;
    std::string Command;  // the name between the parentheses, up to 15 bytes
    char State = 0;       // 'R', 'S', 'Z' ...
    pid_t Parent = 0;
    long CpuTicks = 0;    // user and system time so far, in clock ticks
};

// nullopt when the process is gone.
std::optional<ProcStat> StatOf(pid_t Pid);

// The processes there while /proc was listed, as far as each could still be read.
std::vector<ProcStat> Processes();

// There, and not a zombie.
bool Running(pid_t Pid);

// The text after "FIELD" on its line of /proc/PID/status ("VmRSS:",
// "ShdPnd:"), or nullopt when the process or the field is gone.
std::optional<std::string> StatusField(pid_t Pid, const std::string& Field);

}  // namespace pellumo::testing
