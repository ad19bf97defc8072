#pragma once
// What vesk answers on the command line before it starts anything: --help and --version, and
// that it cannot open the display it would show its window on.

#include <string>

namespace vesk {

// The text --help or --version asks for, or empty when neither is given.
std::string commandLineAnswer(int argc, char** argv);

// False, with the reason in words, when the window would go to an X display that cannot be
// opened; true for a display that answers and for platforms other than X11's.
bool displayOpens(int argc, char** argv, std::string& reason);

} // namespace vesk
