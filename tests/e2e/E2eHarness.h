#pragma once
// What the end-to-end run stands on: its own X server, a simulated amplifier behind a
// umockdev ttyUSB0, vesk started as a person starts it, the automation bridge of that vesk,
// and real pointer and keyboard input through xdotool.

#include <nlohmann/json.hpp>

#include <boost/filesystem.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct _UMockdevTestbed;

namespace quibel::devices::tbx::sim {
class PtyAmplifierSimulator;
}

namespace vesk::e2e {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls check until it holds or the time is up; true when it held.
bool pollUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = 50ms);

// A child process; its standard output and error go to a file. It inherits no other descriptor
// of ours (the simulator's pty end above all) but passFd, which it gets as descriptor 3.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const boost::filesystem::path& output, int passFd = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running();
    // The wait status, or -1 when it did not end in time.
    int wait(std::chrono::milliseconds timeout);
    void signal(int sig);
    std::string output() const;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
    boost::filesystem::path m_output;
};

// The environment of this process without the variables named, plus extra ones.
std::vector<std::string> environmentWith(const std::vector<std::string>& drop, const std::vector<std::string>& extra);

// An Xvfb of its own with a 1600 x 1000 x 24 screen.
class XServer {
public:
    // program: the Xvfb to run; its log goes into folder.
    XServer(const std::string& program, const boost::filesystem::path& folder);
    ~XServer();
    const std::string& display() const { return m_display; }
    bool ok() const { return !m_display.empty(); }

private:
    std::unique_ptr<Process> m_process;
    std::string m_display;
};

// A umockdev testbed holding ttyUSB0 (USB 1209:000d) whose pty the simulator serves.
class AmplifierBed {
public:
    AmplifierBed(const std::string& serial, const std::string& device);
    ~AmplifierBed();
    // Empty when it stands; otherwise why it cannot here.
    const std::string& problem() const { return m_problem; }
    quibel::devices::tbx::sim::PtyAmplifierSimulator& simulator() { return *m_simulator; }

private:
    _UMockdevTestbed* m_bed = nullptr;
    std::unique_ptr<quibel::devices::tbx::sim::PtyAmplifierSimulator> m_simulator;
    std::string m_problem;
};

// A rectangle in screen coordinates.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

// The line-JSON client of the bridge.
class Bridge {
public:
    explicit Bridge(std::string path) : m_path(std::move(path)) {}
    ~Bridge();
    bool connect(std::chrono::milliseconds timeout);
    Json request(Json request);

    Json find(const Json& selector);
    // The selector's value of property, or null when it is not found.
    Json read(const Json& selector, const std::string& property);
    // The screen rectangle of a shown item; fails the test when there is none in time.
    Rect rect(const Json& selector, std::chrono::milliseconds timeout = 5000ms);
    bool waitShown(const Json& selector, std::chrono::milliseconds timeout);
    bool waitGone(const Json& selector, std::chrono::milliseconds timeout);
    bool waitValue(const Json& selector, const std::string& property, const Json& value,
                   std::chrono::milliseconds timeout);
    // Grabs the largest window (or the one whose title holds window) into file.
    Json grab(const std::string& file, const Json& points = Json::array(), const std::string& window = {});

private:
    std::string m_path;
    int m_fd = -1;
    std::string m_buffer;
};

// Real X input through xdotool on one display.
class Input {
public:
    Input(std::string xdotool, std::string display) : m_xdotool(std::move(xdotool)), m_display(std::move(display)) {}
    void click(double x, double y);
    void click(const Rect& r) { click(r.cx(), r.cy()); }
    void drag(const Rect& from, const Rect& to);
    void type(const std::string& text);
    void key(const std::string& name);
    // Selects all of a focused field's text and types over it.
    void replaceText(const std::string& text);

private:
    bool run(const std::vector<std::string>& args);
    std::string m_xdotool;
    std::string m_display;
};

// The shown top-level windows of the display as the X server sees them (through xdotool).
struct XWindow {
    int width = 0, height = 0;
    std::string name;
};
std::vector<XWindow> shownWindows(const std::string& xdotool, const std::string& display);

} // namespace vesk::e2e
