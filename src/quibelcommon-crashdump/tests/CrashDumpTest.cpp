/*
 * Sets up the crash handler in forked children, lets them dump or crash, and judges the result
 * from the parent. Each test passes a body to inChild, which turns the child's end into an
 * Outcome; the parent then reads what the child left in a TempDir. The fork has to come before
 * setup, because an installed handler would make later set-ups in the same process do nothing. The
 * parent itself never installs one, so the cases stay independent.
 */
#include <quibelcommon-crashdump/CrashDump.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using quibel::common::CrashDump;
namespace fs = std::filesystem;

namespace {

// The handler is process-wide and the first set-up wins, so every case runs in a child of its own.
struct Outcome {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Runs body in a forked child and waits for it; the value body returns becomes the exit code. If
// fork or waitpid fails, the defaults come back (not exited, code -1, signal 0), which match no
// expected signal.
Outcome inChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Unlike exit, _exit runs no static destructors or atexit handlers and does not flush
        // stdio buffers copied from the parent.
        _exit(body());
    }
    Outcome outcome;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return outcome;
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vesk-crashdump-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so pattern has to be a modifiable
        // string.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::wstring wide(const std::string& ascii)
{
    // Each char is widened by itself, which is right for ASCII only; a multi-byte character would
    // become several wrong ones.
    return std::wstring(ascii.begin(), ascii.end());
}

std::vector<fs::path> filesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code error;
    // With an error code, a directory that cannot be opened gives an empty range instead of an
    // exception, so it counts as holding no files.
    for (const auto& entry : fs::directory_iterator(dir, error))
        files.push_back(entry.path());
    return files;
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "<8>-<4>-4<3>-[89ab]<3>-<12>.dmp" in lower-case hexadecimal.
bool isUuidDumpName(const fs::path& file)
{
    const std::string name = file.filename().string();
    // An x takes any lower-case hex digit and a y one of 8, 9, a or b; the rest, including the
    // version digit 4, must match literally.
    const std::string pattern = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx.dmp";
    if (name.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (pattern[i] == 'x' && !hex)
            return false;
        if (pattern[i] == 'y' && std::string("89ab").find(c) == std::string::npos)
            return false;
        if (pattern[i] != 'x' && pattern[i] != 'y' && pattern[i] != c)
            return false;
    }
    return true;
}

// Both the pointer and its target are volatile, so the compiler can neither assume the null value
// nor drop the write.
volatile int* volatile nowhere = nullptr;
volatile int zero = 0;
volatile int seven = 7;
// Stays false; being volatile, it keeps the compiler from treating the recursion as endless.
volatile bool stopRecursing = false;

__attribute__((noinline)) int recurse(int depth)
{
    // At least 4 KiB goes per call, so an 8 MiB stack overflows in fewer than 2048 calls.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (stopRecursing)
        return frame[0];
    // Adding frame[0] after the call keeps this from being a tail call, which could become a loop
    // that uses no further stack.
    return recurse(depth + 1) + frame[0];
}

} // namespace

TEST(CrashDump, DumpBeforeSetupWritesNothing)
{
    const Outcome outcome = inChild([] { return CrashDump::instance()->dump() ? 1 : 0; });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 0) << "dump() before setup returned true";
}

TEST(CrashDump, FirstSetupWinsAndDumpWritesOneReportEachTime)
{
    TempDir temp;
    // The per-user data location has a space in it, and user names are not always ASCII.
    const std::string firstName = "Helvanor VESK \xc3\xbc\xe2\x82\xac";
    const fs::path first = temp.path() / firstName;
    const fs::path second = temp.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    // Spells the same two characters as the UTF-8 bytes in firstName. A wrong conversion in setup
    // would name a directory that does not exist, and dump would return false.
    const std::wstring firstWide = wide(temp.path().string()) + L"/Helvanor VESK \u00fc\u20ac";
    const std::wstring secondWide = wide(second.string());

    const Outcome outcome = inChild([&] {
        CrashDump* dump = CrashDump::instance();
        dump->setup(firstWide.c_str());
        dump->setup(secondWide.c_str());
        return dump->dump() && dump->dump() ? 0 : 1;
    });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 0) << "dump() after setup returned false";

    const auto files = filesIn(first);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].filename(), files[1].filename());
    for (const auto& file : files) {
        EXPECT_TRUE(isUuidDumpName(file)) << file;
        const std::string report = contentOf(file);
        EXPECT_NE(report.find("reason: requested"), std::string::npos);
        EXPECT_NE(report.find("maps:\n"), std::string::npos);
        // The stack mapping is listed far down in the memory map, so finding it shows that more
        // than the beginning was copied.
        EXPECT_NE(report.find("[stack]"), std::string::npos) << "the memory map is missing";
    }
    EXPECT_TRUE(filesIn(second).empty());
}

TEST(CrashDump, CrashLeavesExactlyOneReportAndEndsByTheSignal)
{
    struct Case {
        const char* name;
        int signal;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"null write", SIGSEGV, [] { *nowhere = 1; }},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"trap", SIGILL, [] { __builtin_trap(); }},
        {"division by zero", SIGFPE, [] { zero = seven / zero; }},
        {"bus error", SIGBUS, [] { raise(SIGBUS); }},
        {"stack overflow", SIGSEGV, [] { recurse(0); }},
        {"other thread", SIGSEGV, [] { std::thread([] { *nowhere = 1; }).join(); }},
        // A stack overflow needs the thread's own alternate stack for the handler to run at all.
        {"stack overflow on another thread", SIGSEGV, [] { std::thread([] { recurse(0); }).join(); }},
        {"stack overflow on a task", SIGSEGV, [] { std::async(std::launch::async, [] { recurse(0); }).get(); }},
        {"stack overflow on a thread of a thread", SIGSEGV,
         [] { std::thread([] { std::thread([] { recurse(0); }).join(); }).join(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::wstring directory = wide(temp.path().string());
        const Outcome outcome = inChild([&] {
            CrashDump::instance()->setup(directory.c_str());
            c.crash();
            // Reached only if the crash did not end the child; the normal exit then fails the
            // first check below.
            return 0;
        });
        EXPECT_FALSE(outcome.exited);
        // The handler restores the default action and raises the signal again, so the parent sees
        // the original signal and not an exit code.
        EXPECT_EQ(outcome.signal, c.signal);

        const auto files = filesIn(temp.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(isUuidDumpName(files[0])) << files[0];
        const std::string report = contentOf(files[0]);
        EXPECT_NE(report.find("signal: " + std::to_string(c.signal) + " ("), std::string::npos) << report.substr(0, 200);
        // The 0x after the heading requires at least one recorded frame.
        EXPECT_NE(report.find("backtrace:\n  0x"), std::string::npos);
    }
}

TEST(CrashDump, MissingDirectoryFailsSilentlyAndTheProcessStillEnds)
{
    TempDir temp;
    const std::wstring missing = wide((temp.path() / "missing").string());
    const Outcome outcome = inChild([&] {
        CrashDump* dump = CrashDump::instance();
        // The path converts well, so the handler is installed; only creating the report file
        // fails, during dump and again during the crash.
        dump->setup(missing.c_str());
        if (dump->dump())
            return 1;
        *nowhere = 1;
        return 0;
    });
    EXPECT_FALSE(outcome.exited) << "exit code " << outcome.code;
    EXPECT_EQ(outcome.signal, SIGSEGV);
    // An empty parent directory also shows that setup did not create the missing one.
    EXPECT_TRUE(filesIn(temp.path()).empty());
}
