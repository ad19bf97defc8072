#pragma once
// What /proc tells of a process's use of the machine, as the idle benchmarks count it: the CPU
// time of all its threads and the wake-ups (context switches) of one thread.

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vesk::bench {

// utime and stime of every thread the process had (proc is "/proc/PID" or "/proc/self"), in
// seconds: clock ticks, 10 ms steps.
inline double processCpuSeconds(const std::string& proc)
{
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Voluntary and involuntary context switches of the thread whose folder task is
// ("/proc/PID/task/TID").
inline double threadSwitches(const std::string& task)
{
    std::ifstream status(task + "/status");
    double switches = 0;
    for (std::string text; std::getline(status, text);) {
        if (text.rfind("voluntary_ctxt_switches:", 0) == 0 || text.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            switches += std::stod(text.substr(text.find(':') + 1));
    }
    return switches;
}

} // namespace vesk::bench
