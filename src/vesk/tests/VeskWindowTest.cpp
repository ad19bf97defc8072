// vesk on a real X display: the splash window is mapped first, then the main window, and both
// go when the program is told to stop; its screens load without a QML warning.

#include "LogFiles.h"
#include "VeskProcess.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

namespace {

struct MappedWindow {
    int width = 0;
    int height = 0;
    std::string name;
};

// The mapped top-level windows; without a window manager they are the root's own children.
std::vector<MappedWindow> mappedWindows(Display* display)
{
    std::vector<MappedWindow> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        MappedWindow window{attributes.width, attributes.height, {}};
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            window.name = name;
            XFree(name);
        }
        out.push_back(window);
    }
    if (children)
        XFree(children);
    return out;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines of the log files below folder that hold a QML file's warning.
std::string qmlWarnings(const fs::path& folder)
{
    return vesk::testing::logLinesWhere(folder, [](const std::string& line) {
        return line.find("qrc:/") != std::string::npos && line.find(";WARNING;") != std::string::npos;
    });
}

} // namespace

TEST(VeskWindowTest, SplashThenMainWindowThenBothGoOnSigterm)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
    // Windows of other programs on this display do not count.
    const auto before = mappedWindows(display).size();
    ASSERT_EQ(before, 0u) << "another program has a window on this display";

    const fs::path home = fs::temp_directory_path() / fs::unique_path("vesk-window-%%%%-%%%%");
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::owner_all);
    {
        vesk::testing::Vesk vesk(home, {"QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND="});
        bool splash = false, splashFirst = false, main = false;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!main && std::chrono::steady_clock::now() < end) {
            for (const MappedWindow& w : mappedWindows(display)) {
                if (w.width == 640 && w.height == 360) {
                    splash = true;
                } else if (endsWith(w.name, "Helvanor VESK") && w.width > 640 && w.height > 360) {
                    main = true;
                    splashFirst = splash;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(splash) << "no 640 x 360 splash window was mapped";
        EXPECT_TRUE(main) << "the main window was never mapped";
        EXPECT_TRUE(splashFirst) << "the main window came before the splash";

        // The splash closes once the main window is there.
        const auto closeBy = std::chrono::steady_clock::now() + 20s;
        bool splashGone = false;
        while (!splashGone && std::chrono::steady_clock::now() < closeBy) {
            splashGone = true;
            for (const MappedWindow& w : mappedWindows(display))
                splashGone = splashGone && !(w.width == 640 && w.height == 360);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(splashGone);

        vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << vesk.out();
    }
    EXPECT_EQ(qmlWarnings(home / "data"), "");
    XSync(display, False);
    EXPECT_TRUE(mappedWindows(display).empty());
    XCloseDisplay(display);
    fs::remove_all(home);
}
