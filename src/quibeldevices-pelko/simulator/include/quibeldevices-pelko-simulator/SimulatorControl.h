#pragma once
// The simulated amplifier's control channel: commands that give a running simulator the faults a
// show meets, one a line, from a Unix socket beside its link or from standard input; the program
// takes the same commands as options.

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace quibel::devices::tbx::sim {

// A command ready to apply; its reply is "ok" or "error: " and the reason.
using Command = std::function<std::string(PtyAmplifierSimulator&)>;

// The words of a command line.
std::vector<std::string> commandWords(const std::string& line);
// The command the words name (its name first); empty, with the reason in error, when they name
// none. The events (drop, plug, restart) are no options of the program: atStart refuses them.
Command parseCommand(const std::vector<std::string>& words, bool atStart, std::string& error);
// How many words after its name an option of the program takes at most; -1 for none such.
int commandOptionWords(const std::string& name, bool atStart);
// The reply to one line: what the command said, or why it is none.
std::string runCommandLine(PtyAmplifierSimulator& simulator, const std::string& line);
// The commands, their arguments and what they do, for --help.
std::string commandHelp();
// The control socket of the simulator on linkPath.
std::string controlSocketPath(const std::string& linkPath);
// The replies of the simulator listening on socketPath to the command lines, in order, as far as
// they came within the time-out. Throws std::system_error when nobody listens there.
std::vector<std::string> askControlChannel(const std::string& socketPath, const std::vector<std::string>& lines,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The program's client: sends the lines, prints the replies; 0 when every reply is "ok".
int sendCommands(const std::string& socketPath, const std::vector<std::string>& lines, std::ostream& out,
                 std::ostream& err);

// Serves command lines to a simulator: from the clients of a Unix socket of mode 0600, and from a
// descriptor such as standard input, each line answered with one reply line.
class ControlChannel {
public:
    // Listens on socketPath (none when empty). The socket of a simulator that died is replaced;
    // anything else in the way is kept and refused. Throws std::system_error.
    explicit ControlChannel(std::string socketPath);
    // Stops serving and removes the socket.
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    const std::string& path() const { return m_path; }
    // Starts serving on a thread of its own; lines of input (-1: none) are answered on output.
    void serve(PtyAmplifierSimulator& simulator, int input = -1, int output = -1);

private:
    void listenOnPath();
    void run(PtyAmplifierSimulator& simulator, int input, int output);

    std::string m_path;
    int m_listen = -1;
    int m_wake = -1;
    unsigned long m_inode = 0;
    std::thread m_thread;
};

} // namespace quibel::devices::tbx::sim
