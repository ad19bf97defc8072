/*
 * Runs one simulator process for each amplifier asked for on the command line and cleans up after
 * them. The options are first taken out of argv as word lists; start() then makes a locked folder,
 * forks a child for each list and waits until each child's link appears there. The joined link
 * paths are its result. The lock is held from start() until the folder is removed, which keeps the
 * sweep for leftovers in another running vesk away from it. The destructor ends the children, also
 * after a start that failed halfway.
 */
#include "SimulatedAmplifiers.h"

#include <quibelcommon-log/Log.h>

#include <boost/filesystem.hpp>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace vesk {

namespace {

const std::string kOption = "--simulated-amplifier";
// Shared by start() and removeSimulatorLeftovers(): the sweep finds only folders whose names begin
// with this.
const char kFolderPrefix[] = "vesk-simulator-";

// Words as a shell splits them: blanks apart, quoted text together.
bool splitWords(const std::string& text, std::vector<std::string>& words, std::string& error)
{
    std::string word;
    // Kept apart from word being empty, so that a pair of quotes with nothing between them still
    // gives an empty word.
    bool inWord = false;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            // Inside quotes only the same quote character ends the text; blanks and the other kind
            // are plain characters, and a backslash is one everywhere.
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote) {
        error = "a quote is not closed: " + text;
        return false;
    }
    if (inWord)
        words.push_back(word);
    return true;
}

// A link in the folder that leads to a terminal: a simulator still serves there.
bool servesALink(const fs::path& folder)
{
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        boost::system::error_code statError;
        // The first test looks at the link itself, the second follows it, so a link whose terminal
        // is gone does not count.
        if (fs::is_symlink(fs::symlink_status(it->path(), statError)) && fs::exists(it->path(), statError))
            return true;
    }
    return false;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

bool takeSimulatedAmplifiers(int& argc, char** argv, std::vector<std::vector<std::string>>& amplifiers,
                             std::string& error)
{
    // The arguments that stay are moved down in place; kept never passes i, so none is overwritten
    // before it is read. With "vesk --simulated-amplifier p", p moves to index 1 and argc becomes
    // 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == kOption) {
            amplifiers.emplace_back();
        } else if (arg.rfind(kOption + "=", 0) == 0) {
            std::vector<std::string> words;
            if (!splitWords(arg.substr(kOption.size() + 1), words, error))
                return false;
            for (const std::string& word : words) {
                // start() passes a --link of its own and waits for exactly that path.
                if (word == "--link") {
                    error = "--link: vesk chooses the simulator's link itself";
                    return false;
                }
            }
            amplifiers.push_back(std::move(words));
        } else {
            argv[kept++] = argv[i];
        }
    }
    // Keeps argv[argc] null, as C programs may expect; kept is at most the old argc, so the slot
    // exists.
    argv[kept] = nullptr;
    argc = kept;
    return true;
}

void removeSimulatorLeftovers(const std::string& folder)
{
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (path.filename().string().rfind(kFolderPrefix, 0) != 0)
            continue;
        // Held by a running vesk, or serving a simulator that still runs (of a vesk before the
        // locks): kept.
        const quibel::server::PathLock stale = quibel::server::lockLeftover(path.string(), true);
        if (!stale || servesALink(path))
            continue;
        boost::system::error_code removeError;
        // The lock in stale lasts to the end of this pass, so the folder is still held while it is
        // removed. A failure is logged and the sweep goes on.
        fs::remove_all(path, removeError);
        if (removeError)
            QB_LOG_WARNING << "cannot remove the leftover " << path.string() << ": " << removeError.message();
        else
            QB_LOG_INFO << "removed the leftover " << path.string() << " of an earlier run";
    }
}

SimulatedAmplifiers::~SimulatedAmplifiers()
{
    stop();
}

std::string SimulatedAmplifiers::start(const std::string& program, const std::string& parent,
                                       const std::vector<std::vector<std::string>>& amplifiers)
{
    try {
        m_folder = quibel::server::makeLockedFolder(parent, kFolderPrefix, m_lock);
        // The temporary folder is everyone's: the links and logs are the user's alone.
        fs::permissions(m_folder, fs::owner_all);
    } catch (const std::exception& e) {
        std::cerr << "The simulated amplifier did not start: no folder of its own: " << e.what() << std::endl;
        return {};
    }
    std::vector<std::string> links;
    std::vector<std::string> logs;
    // All are forked before any is waited for, so they come up side by side.
    for (std::size_t n = 0; n < amplifiers.size(); ++n) {
        const std::string number = std::to_string(n + 1);
        links.push_back(m_folder + "/amplifier-" + number);
        logs.push_back(m_folder + "/simulator-" + number + ".log");
        // A serial number of its own for each further one, unless its options give one.
        std::vector<std::string> args{program, "--link", links.back()};
        if (n > 0) {
            char serial[32];
            // The second amplifier, n = 1, gets SIM00002.
            std::snprintf(serial, sizeof serial, "SIM%05zu", n + 1);
            args.insert(args.end(), {"--serial", serial});
        }
        args.insert(args.end(), amplifiers[n].begin(), amplifiers[n].end());
        // Pointers into args, which must not change from here on. They are built before the fork
        // because a child of a process with threads may not safely allocate memory.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const char* const log = logs.back().c_str();
        const pid_t parentPid = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If vesk died before prctl took effect, no death signal would come; the changed
            // parent shows it. The signal is tied to the thread that forked, so start() must be
            // called on one that outlives the simulators.
            if (::getppid() != parentPid)
                ::_exit(1);
            // Its commands come over its socket: it reads nothing of vesk's terminal.
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            // The copies made by dup2 stay open across execv, while the descriptors opened here
            // close.
            if (in >= 0)
                ::dup2(in, STDIN_FILENO);
            const int out = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid < 0) {
            std::cerr << "The simulated amplifier did not start: " << std::strerror(errno) << std::endl;
            return {};
        }
        m_pids.push_back(pid);
    }
    // One deadline for all the simulators together, not ten seconds each.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::size_t n = 0; n < links.size(); ++n) {
        struct stat st {};
        // The link's appearance is the sign that a simulator is up. links[n] belongs to m_pids[n]
        // only because m_pids was empty on entry, so an object is started once.
        while (::lstat(links[n].c_str(), &st) != 0) {
            const bool ended = ::waitpid(m_pids[n], nullptr, WNOHANG) == m_pids[n];
            if (ended)
                m_pids[n] = 0; // reaped: its number may be another's soon
            // A child that ended is reported at once, with what it wrote to its log; the others
            // are left for stop().
            if (ended || std::chrono::steady_clock::now() > end) {
                std::cerr << "The simulated amplifier did not start: " << program << ": " << readAll(logs[n])
                          << std::endl;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::string ports;
    for (const std::string& link : links) {
        ports += (ports.empty() ? "" : ":") + link;
        std::cout << "Simulated amplifier on " << link << "." << std::endl;
        QB_LOG_INFO << "Simulated amplifier on " << link;
    }
    // front() needs at least one amplifier, so the caller must not pass an empty list.
    std::cout << "Its faults on command: " << program << " --send " << links.front()
              << ".control 'protect on' (--help lists the commands)." << std::endl;
    return ports;
}

void SimulatedAmplifiers::stop()
{
    // All get SIGTERM before any is waited for, so they share the two seconds below. The zero of a
    // reaped child must be skipped: kill() with 0 would signal vesk's own process group.
    for (const pid_t pid : m_pids)
        if (pid > 0)
            ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (const pid_t pid : m_pids) {
        if (pid <= 0)
            continue;
        while (::waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Zero means still running, so SIGKILL follows. A child reaped by the loop gives -1 here,
        // and its number is not signalled again.
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    m_pids.clear();
    if (!m_folder.empty()) {
        boost::system::error_code error;
        fs::remove_all(m_folder, error);
        m_folder.clear();
    }
    // Released last: with the folder still there and unlocked, another vesk could take it for a
    // leftover.
    m_lock.reset();
}

} // namespace vesk
