// glib before anything of Qt's: gio has members named "signals".
#include <umockdev.h>

#include "E2eHarness.h"

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives a program from outside for end-to-end tests: child processes get a chosen environment, an
// X server starts on a free display, an amplifier is simulated behind a mock serial port, and a
// Unix socket carries questions and answers as single lines of JSON. Pointer and key input, and
// the list of shown windows, come from short xdotool runs. Process carries the X server and
// xdotool alike, and the bridge's waits for a state rest on pollUntil. A Bridge must be connected
// before it is asked anything, and the Rect it returns is the form that a drag takes.
extern char** environ;

namespace fs = boost::filesystem;

namespace vesk::e2e {

// The check runs before the clock is looked at, so it is tried at least once even with a zero
// timeout, and once more after the last sleep. The call can therefore outlast the timeout by one
// sleep plus the time the check takes.
bool pollUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout, std::chrono::milliseconds every)
{
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (check())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(every);
    }
}

std::vector<std::string> environmentWith(const std::vector<std::string>& drop, const std::vector<std::string>& extra)
{
    std::vector<std::string> out;
    // The "=" is part of the comparison, so dropping DISPLAY leaves an entry such as DISPLAY_X=1
    // alone.
    const auto named = [](const std::string& entry, const std::string& name) {
        return entry.compare(0, name.size() + 1, name + "=") == 0;
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const std::string& name : drop)
            keep = keep && !named(entry, name);
        // An inherited entry gives way to a new setting of the same name; otherwise the child
        // would hold the name twice, and which one counts would depend on how it looks it up.
        for (const std::string& setting : extra)
            keep = keep && !named(entry, setting.substr(0, setting.find('=')));
        if (keep)
            out.push_back(entry);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// argv must hold at least the program, which is looked up in PATH when its name has no slash. A
// passFd that is not negative becomes descriptor 3 in the child; the caller keeps its own copy and
// closes it. A failed spawn throws, so no object without a child comes into being.
Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const fs::path& output, int passFd)
    : m_output(output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they are added: stderr is copied from the already redirected
    // stdout, so both share one file offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    // This has to follow the copy to 3, or passFd would be closed before it is copied. With passFd
    // 7 the child keeps 0 to 3, and everything from 4 up goes, the original 7 included.
    posix_spawn_file_actions_addclosefrom_np(&actions, passFd >= 0 ? 4 : 3);
    std::vector<char*> args, env;
    // The pointers borrow from argv and environment, which outlive the spawn call.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const int error = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), argv.front());
}

Process::~Process()
{
    // The wait after the kill reaps the child, so no zombie is left. The pid must be positive,
    // since kill takes zero or a negative number as a group of processes.
    if (!m_ended && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool Process::running()
{
    if (m_ended)
        return false;
    // waitpid hands out an exit status only once, so it is stored here, and m_ended keeps later
    // calls away from a pid that the system may have given to another process.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

// The result is the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS. -1 means
// the child still runs after the timeout; it is not killed here.
int Process::wait(std::chrono::milliseconds timeout)
{
    if (!pollUntil([this] { return !running(); }, timeout, 20ms))
        return -1;
    return m_status;
}

void Process::signal(int sig)
{
    // Until running() has reaped it, an exited child stays a zombie that holds its pid, so the
    // signal cannot reach another process.
    if (!m_ended)
        ::kill(m_pid, sig);
}

std::string Process::output() const
{
    std::ifstream in(m_output.string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a short command and returns what it printed.
static std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const fs::path& scratch)
{
    Process process(argv, environment, scratch);
    // On a timeout the partial output is dropped, and the destructor of process kills the command
    // on return.
    if (process.wait(10s) == -1)
        return {};
    return process.output();
}

XServer::XServer(const std::string& program, const fs::path& folder)
{
    // -displayfd: the server picks a free display and writes its number when it is ready.
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    // The 3 after -displayfd is the number under which Process hands over ready[1]. With -noreset
    // the server does not start afresh when its last client leaves, as each xdotool run does.
    m_process = std::make_unique<Process>(
        std::vector<std::string>{program, "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"},
        environmentWith({"LD_PRELOAD", "UMOCKDEV_DIR"}, {}), folder / "xvfb.log", ready[1]);
    ::close(ready[1]);
    // The parent's own write end is closed by now, so a server that dies early shows as end of
    // file and ends the loop at once instead of after 20 seconds.
    std::string number;
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[16];
            const ssize_t n = ::read(ready[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(ready[0]);
    // Only a whole line counts, since the digits may arrive in pieces: "99\n" gives ":99". Without
    // one, m_display is left unset.
    if (number.find('\n') != std::string::npos)
        m_display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer()
{
    if (m_process) {
        // SIGTERM lets the server remove its lock file and socket. If it still runs after 5
        // seconds, the Process destructor kills it.
        m_process->signal(SIGTERM);
        m_process->wait(5s);
    }
}

AmplifierBed::AmplifierBed(const std::string& serial, const std::string& device)
{
    // The mock devices are seen only through the preloaded library, so this is checked before a
    // testbed is made. This and the later failures are kept as text in m_problem and not thrown.
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "umockdev")) {
        m_problem = "not running under umockdev-wrapper";
        return;
    }
    m_bed = umockdev_testbed_new();
    // The tty with a node line gets a pty; its parent carries the USB ids.
    const std::string description = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0\n"
                                    "N: ttyUSB0\n"
                                    "E: DEVNAME=/dev/ttyUSB0\n"
                                    "E: SUBSYSTEM=tty\n"
                                    "E: ID_VENDOR_ID=1209\n"
                                    "E: ID_MODEL_ID=000d\n"
                                    "E: ID_SERIAL_SHORT="
        + serial
        + "\n"
          "A: dev=188:0\n"
          "\n"
          "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0\n"
          "E: DRIVER=ftdi_sio\n"
          "E: SUBSYSTEM=usb-serial\n"
          "\n"
          "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0\n"
          "E: DEVTYPE=usb_interface\n"
          "E: DRIVER=ftdi_sio\n"
          "E: SUBSYSTEM=usb\n"
          "\n"
          "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
          "E: DEVTYPE=usb_device\n"
          "E: SUBSYSTEM=usb\n"
          "E: DRIVER=usb\n"
          "A: idVendor=1209\n"
          "A: idProduct=000d\n"
          "A: serial="
        + serial + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_bed, description.c_str(), &error)) {
        m_problem = std::string("umockdev cannot add the port: ") + (error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    // This is the master side of the pty: a program that opens /dev/ttyUSB0 talks to the simulator
    // at this end.
    const int master = umockdev_testbed_get_dev_fd(m_bed, "/dev/ttyUSB0");
    if (master < 0) {
        m_problem = "umockdev gives ttyUSB0 no pty here";
        return;
    }
    quibel::devices::tbx::sim::AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = device;
    try {
        m_simulator = quibel::devices::tbx::sim::PtyAmplifierSimulator::onMaster(master, identity);
    } catch (const std::system_error& e) {
        m_problem = std::string("the simulator cannot serve the pty: ") + e.what();
    }
}

AmplifierBed::~AmplifierBed()
{
    // The simulator works on a descriptor obtained from the testbed, so it has to end before the
    // testbed is released.
    m_simulator.reset();
    if (m_bed)
        g_object_unref(m_bed);
}

Bridge::~Bridge()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Bridge::connect(std::chrono::milliseconds timeout)
{
    return pollUntil(
        [this] {
            // Each attempt takes a new socket and closes it on failure, so repeated tries while
            // nobody listens yet do not pile up descriptors.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // One byte less than the array is copied, so the zero from the initialisation stays as
            // the terminator.
            std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
            return false;
        },
        timeout, 100ms);
}

// One request is sent and its answer awaited before the next. Failures on this side come back in
// the form of an answer, with "ok" false and an "error" text. dump() escapes line breaks inside
// strings, so the newline can only mean the end of the request.
Json Bridge::request(Json request)
{
    if (m_fd < 0)
        return Json{{"ok", false}, {"error", "not connected"}};
    const std::string line = request.dump() + "\n";
    // With MSG_NOSIGNAL a closed peer makes send fail; otherwise SIGPIPE would end the test
    // program.
    if (::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return Json{{"ok", false}, {"error", "vesk is gone"}};
    const auto end = Clock::now() + 20s;
    while (m_buffer.find('\n') == std::string::npos) {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 seconds cover the whole answer, not each read, so the time left shrinks with
        // every piece.
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return Json{{"ok", false}, {"error", "no answer"}};
        char buf[65536];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return Json{{"ok", false}, {"error", "vesk is gone"}};
        m_buffer.append(buf, static_cast<size_t>(n));
    }
    const std::string answer = m_buffer.substr(0, m_buffer.find('\n'));
    // Bytes after the newline stay in the buffer for the next call; the extra one removes the
    // newline itself.
    m_buffer.erase(0, answer.size() + 1);
    // With exceptions switched off, text that is not JSON gives a discarded value instead of a
    // throw.
    return Json::parse(answer, nullptr, false);
}

Json Bridge::find(const Json& selector)
{
    Json r = selector;
    r["cmd"] = "find";
    return request(r);
}

Json Bridge::read(const Json& selector, const std::string& property)
{
    Json r = selector;
    r["cmd"] = "read";
    r["property"] = property;
    const Json answer = request(r);
    // An item that is not found and one without a value both read as null.
    return answer.value("found", false) ? answer.value("value", Json()) : Json();
}

Rect Bridge::rect(const Json& selector, std::chrono::milliseconds timeout)
{
    Json answer;
    // An item can be found before it has been laid out, so the wait goes on until the third and
    // fourth numbers are positive. The last answer is kept for the check and the failure text
    // below.
    pollUntil(
        [&] {
            answer = find(selector);
            return answer.value("found", false) && answer.contains("global")
                && answer["global"][2].get<double>() > 0 && answer["global"][3].get<double>() > 0;
        },
        timeout);
    if (!answer.value("found", false) || !answer.contains("global")) {
        ADD_FAILURE() << "no shown item for " << selector.dump() << ": " << answer.dump();
        return {};
    }
    const Json& g = answer["global"];
    return Rect{g[0].get<double>(), g[1].get<double>(), g[2].get<double>(), g[3].get<double>()};
}

bool Bridge::waitShown(const Json& selector, std::chrono::milliseconds timeout)
{
    return pollUntil([&] { return find(selector).value("found", false); }, timeout);
}

bool Bridge::waitGone(const Json& selector, std::chrono::milliseconds timeout)
{
    // The default is true here, so an answer without "found", such as the one for a lost
    // connection, does not pass for an item that has gone.
    return pollUntil([&] { return !find(selector).value("found", true); }, timeout);
}

bool Bridge::waitValue(const Json& selector, const std::string& property, const Json& value,
                       std::chrono::milliseconds timeout)
{
    return pollUntil([&] { return read(selector, property) == value; }, timeout);
}

Json Bridge::grab(const std::string& file, const Json& points, const std::string& window)
{
    Json r{{"cmd", "grab"}, {"file", file}, {"points", points}};
    if (!window.empty())
        r["window"] = window;
    return request(r);
}

bool Input::run(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{m_xdotool};
    argv.insert(argv.end(), args.begin(), args.end());
    Process process(argv, environmentWith({"LD_PRELOAD", "UMOCKDEV_DIR"}, {"DISPLAY=" + m_display}), "/dev/null");
    const int status = process.wait(10s);
    // -1 is the timeout mark and no wait status, so it is ruled out before the macros look at it.
    const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        std::string line;
        for (const std::string& a : args)
            line += " " + a;
        ADD_FAILURE() << "xdotool" << line << " failed with " << status;
    }
    return ok;
}

static std::string coordinate(double v)
{
    // Rounds to the nearest pixel for positions from zero up: 12.4 gives 12 and 12.5 gives 13.
    return std::to_string(static_cast<long>(v + 0.5));
}

void Input::click(double x, double y)
{
    // A move first, so the item under the pointer sees it enter before the press.
    run({"mousemove", "--sync", coordinate(x), coordinate(y)});
    std::this_thread::sleep_for(30ms);
    run({"click", "1"});
}

void Input::drag(const Rect& from, const Rect& to)
{
    run({"mousemove", "--sync", coordinate(from.cx()), coordinate(from.cy())});
    std::this_thread::sleep_for(50ms);
    run({"mousedown", "1"});
    // In steps: the drag starts past its threshold and the drop area sees it enter.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // From 100 to 220 the pointer goes to 110, 120 and so on; at step 12 t is exactly 1, so
        // the last move ends on the target's centre.
        const double t = static_cast<double>(i) / steps;
        run({"mousemove", coordinate(from.cx() + (to.cx() - from.cx()) * t),
             coordinate(from.cy() + (to.cy() - from.cy()) * t)});
        std::this_thread::sleep_for(25ms);
    }
    std::this_thread::sleep_for(100ms);
    run({"mouseup", "1"});
}

void Input::type(const std::string& text)
{
    run({"type", "--delay", "20", text});
}

void Input::key(const std::string& name)
{
    run({"key", name});
}

void Input::replaceText(const std::string& text)
{
    // The field must already have the focus; the typed text then takes the place of the selection.
    key("ctrl+a");
    type(text);
}

std::vector<XWindow> shownWindows(const std::string& xdotool, const std::string& display)
{
    // One call, so the list is quick enough to catch a window that shows for a moment: the
    // geometry of every shown window, then their names in the same order.
    const auto env = environmentWith({"LD_PRELOAD", "UMOCKDEV_DIR"}, {"DISPLAY=" + display});
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("vesk-e2e-x-%%%%%%");
    std::istringstream text(capture({xdotool, "search", "--onlyvisible", "--name", "", "getwindowgeometry", "--shell",
                                     "%@", "getwindowname", "%@"},
                                    env, scratch));
    fs::remove(scratch);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    std::vector<XWindow> out;
    for (const std::string& line : lines) {
        if (line.rfind("WINDOW=", 0) == 0)
            out.emplace_back();
        else if (line.rfind("WIDTH=", 0) == 0 && !out.empty())
            out.back().width = std::atoi(line.c_str() + 6);
        else if (line.rfind("HEIGHT=", 0) == 0 && !out.empty())
            out.back().height = std::atoi(line.c_str() + 7);
    }
    if (lines.size() < out.size())
        return {};
    // The names are the last lines of the output, one for each window, so they are counted from
    // the end: with 14 lines and two windows they are at indexes 12 and 13.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].name = lines[lines.size() - out.size() + i];
    return out;
}

} // namespace vesk::e2e
