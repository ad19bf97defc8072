/*
 * Handles what can be settled from the arguments and environment before the window exists. One
 * function returns the text for a help or version request. The display check words its reason
 * first, then works out whether Qt would use X11, and only then tries a connection, which it keeps
 * until released. Built without xcb, it makes no attempt and reports the display as opening.
 */
#include "CommandLine.h"

#include <pelko-client/ProductVersion.h>

#include <cstdlib>
#include <cstring>

#ifdef VESK_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vesk {

namespace {

const char* const kHelp =
    "Usage: vesk [OPTION]... [PROJECT.vesk]\n"
    "Helvanor VESK sets up, operates and supervises a line of power amplifiers.\n"
    "\n"
    "  PROJECT.vesk                     the project to open, else a new one called \"Untitled\"\n"
    "  --simulated-amplifier[=OPTIONS]  start a simulated amplifier (a factory-fresh TA-120) on a\n"
    "                                   pseudo terminal, one more for each time it is given;\n"
    "                                   OPTIONS go to tbx-amplifier-simulator (--help there\n"
    "                                   lists them)\n"
    "  --help                           show this text and end\n"
    "  --version                        show the version and end\n"
    "\n"
    "Qt's own options are taken too (-platform NAME, -display DISPLAY). vesk ends when its\n"
    "window closes, and on SIGTERM, SIGINT or SIGHUP. Its log and crash reports are in\n"
    "$XDG_DATA_HOME/Helvanor/Helvanor VESK (~/.local/share/...).\n";

// The value of Qt's option name ("-platform" or "--platform", then the value), or null.
const char* qtOption(int argc, char** argv, const char* name)
{
    // Stops one short of the end, so an option given last, without a value, counts as not given.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        // Skips one dash, so that "--platform" compares equal to "-platform".
        if (std::strncmp(arg, "--", 2) == 0)
            ++arg;
        if (std::strcmp(arg, name) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

std::string commandLineAnswer(int argc, char** argv)
{
    // The first match decides: "--version --help" answers with the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return kHelp;
        if (std::strcmp(argv[i], "--version") == 0)
            return std::string("Helvanor VESK ") + pelko::kProductVersion + "\n";
    }
    return {};
}

DisplayCheck::DisplayCheck(int argc, char** argv)
{
    const char* display = qtOption(argc, argv, "-display");
    if (!display)
        display = std::getenv("DISPLAY");
    // Worded before any look, so the reason is there even when the constructor returns early or
    // the display opens. An unset and an empty display get the same text.
    m_reason = display && *display ? "cannot open the display \"" + std::string(display) + "\""
                                   : std::string("cannot open a display: DISPLAY is not set");
    m_reason += "; start vesk on a desktop, or without one under xvfb-run (as ./run.sh does)";
#ifdef VESK_HAVE_XCB
    // Qt's choice: the option, else the variable, else X11. A list of platforms to fall back
    // on ("xcb;offscreen") is Qt's to try.
    const char* platform = qtOption(argc, argv, "-platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    // "xcb:OPTIONS" is X11 with options of its own.
    const std::string name = platform ? std::string(platform).substr(0, std::string(platform).find(':')) : "";
    // "xcb:OPTIONS" has been cut to "xcb" and goes on to the look; "offscreen" or "xcb;offscreen"
    // returns here with the display still counted as opening.
    if (!name.empty() && name != "xcb")
        return;
    // In a Wayland session Qt may choose Wayland by itself.
    if (!platform && std::getenv("WAYLAND_DISPLAY"))
        return;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // xcb_connect does not return null on failure: the error has to be asked for, and even a
    // failed connection must be given back with xcb_disconnect.
    m_opens = xcb_connection_has_error(connection) == 0;
    if (m_opens)
        m_connection = connection;
    else
        xcb_disconnect(connection);
#endif
}

DisplayCheck::~DisplayCheck()
{
    release();
}

void DisplayCheck::release()
{
#ifdef VESK_HAVE_XCB
    if (m_connection)
        xcb_disconnect(m_connection);
#endif
    // Nulled so that a second call, such as the destructor's after an explicit release, does not
    // disconnect again.
    m_connection = nullptr;
}

} // namespace vesk
