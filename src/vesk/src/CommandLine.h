#pragma once
// What vesk answers on the command line before it starts anything: --help and --version, and
// that it cannot open the display it would show its window on.

#include <string>

struct xcb_connection_t;

namespace vesk {

// The text --help or --version asks for, or empty when neither is given.
std::string commandLineAnswer(int argc, char** argv);

// A look at the X display the window would go to, before Qt, which aborts without one. The
// look's connection stays open until release(): an X server that resets once its last client
// has gone (Xvfb, Xorg without -noreset) would otherwise be in its reset just as Qt connects,
// and refuse Qt.
class DisplayCheck {
public:
    DisplayCheck(int argc, char** argv);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // False when the window would go to an X display that cannot be opened; true for a display
    // that answers and for platforms other than X11's.
    bool opens() const { return m_opens; }
    // Why the window cannot be shown on that display, in words: also what to say when Qt's own
    // connection fails after the look.
    const std::string& reason() const { return m_reason; }
    // Lets the look's connection go, once Qt holds its own.
    void release();

private:
    bool m_opens = true;
    std::string m_reason;
    xcb_connection_t* m_connection = nullptr;
};

} // namespace vesk
