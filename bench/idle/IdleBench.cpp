// vesk left alone after start with an empty project, beside the floor of a Qt Quick program
// with two windows, both started as processes in the same repetition: CPU time and thread
// wake-ups (voluntary and involuntary context switches of all threads) over a fixed interval,
// as counters. Run it where the GUI tests run (an X display, e.g. under xvfb-run).

#include "../support/ProcessUsage.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The smoke run (VESK_BENCH_SMOKE) only checks that the benchmark runs to its end.
const bool Smoke = std::getenv("VESK_BENCH_SMOKE") != nullptr;
// Long enough for start-up (splash, first indexes, QML loading) to be over.
const auto Settle = Smoke ? 2s : 8s;
// A whole minute: the serial scan reads the udev list afresh once a minute.
const auto Interval = Smoke ? 2s : 60s;

struct Usage {
    double cpuSeconds = 0;  // time on a CPU of the threads alive now, to the nanosecond
    double tickSeconds = 0; // of every thread the process had, in clock ticks
    double switches = 0;
    std::set<std::string> threads;
};

Usage usageOf(pid_t pid)
{
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    usage.tickSeconds = vesk::bench::processCpuSeconds(proc);
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(proc + "/task", ec)) {
        usage.threads.insert(task.path().filename().string());
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            usage.cpuSeconds += nanoseconds * 1e-9;
        usage.switches += vesk::bench::threadSwitches(task.path().string());
    }
    return usage;
}

// The threads' own times are exact; a thread that ended in between took its time along, and
// then only the process's clock ticks (10 ms steps) count everything.
double cpuSecondsBetween(const Usage& from, const Usage& to)
{
    const bool allStayed = std::includes(to.threads.begin(), to.threads.end(), from.threads.begin(), from.threads.end());
    return allStayed ? to.cpuSeconds - from.cpuSeconds : to.tickSeconds - from.tickSeconds;
}

class Process {
public:
    Process(const std::string& executable, const fs::path& home)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0)
                env.emplace_back(*e);
        env.push_back("HOME=" + home.string()); // its settings, logs and dumps stay out of the user's
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = executable;
        char* argv[] = {path.data(), nullptr};
        if (::posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
    }
    ~Process()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    pid_t pid() const { return m_pid; }
    bool alive() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = 0;
};

void BM_IdleAfterStart(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    const fs::path home = fs::temp_directory_path() / ("vesk-idle-" + std::to_string(::getpid()));
    fs::create_directories(home / "vesk");
    fs::create_directories(home / "floor");
    for (auto _ : state) {
        Process vesk(VESK_EXECUTABLE, home / "vesk");
        Process floor(IDLE_FLOOR_EXECUTABLE, home / "floor");
        std::this_thread::sleep_for(Settle);
        if (!vesk.alive() || !floor.alive()) {
            state.SkipWithError("a process ended early");
            break;
        }
        const Usage vesk0 = usageOf(vesk.pid());
        const Usage floor0 = usageOf(floor.pid());
        std::this_thread::sleep_for(Interval);
        const Usage vesk1 = usageOf(vesk.pid());
        const Usage floor1 = usageOf(floor.pid());
        const double seconds = std::chrono::duration<double>(Interval).count();
        state.counters["vesk_cpu_percent"] = 100 * cpuSecondsBetween(vesk0, vesk1) / seconds;
        state.counters["vesk_wakeups_per_s"] = (vesk1.switches - vesk0.switches) / seconds;
        state.counters["floor_cpu_percent"] = 100 * cpuSecondsBetween(floor0, floor1) / seconds;
        state.counters["floor_wakeups_per_s"] = (floor1.switches - floor0.switches) / seconds;
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}
BENCHMARK(BM_IdleAfterStart)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
