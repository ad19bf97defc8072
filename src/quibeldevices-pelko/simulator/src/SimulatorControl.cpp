#include <quibeldevices-pelko-simulator/SimulatorControl.h>

#include <quibeldevices-pelko/PelkoData.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quibel::devices::tbx::sim {

namespace {

using Fault = PtyAmplifierSimulator::ChannelFault;
using Words = std::vector<std::string>;

constexpr std::uint32_t kMute = 0x3008F;
constexpr std::uint32_t kLevel = 0x30090;
constexpr std::uint32_t kChannelStep = 0x1000;
constexpr std::uint32_t kDeviceSetting = 6;
constexpr long kLongestAway = 3600 * 1000;
// A command line is short; a longer one is refused whole.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kMostClients = 16;

bool onOff(const std::string& word, bool& on, std::string& error)
{
    if (word == "on" || word == "off") {
        on = word == "on";
        return true;
    }
    error = "not on or off: " + word;
    return false;
}

bool channelOf(const std::string& word, unsigned int& channel, std::string& error)
{
    if (word == "A" || word == "a" || word == "B" || word == "b") {
        channel = word == "A" || word == "a" ? 0 : 1;
        return true;
    }
    error = "not a channel (A or B): " + word;
    return false;
}

bool whole(const std::string& word, long low, long high, long& value, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
        error = "not a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + word;
        return false;
    }
    return true;
}

std::string said(bool done, const char* otherwise)
{
    return done ? "ok" : std::string("error: ") + otherwise;
}

// A command that sets one flag of a channel.
Command channelFlag(Fault fault, const Words& args, std::string& error)
{
    unsigned int channel = 0;
    bool on = false;
    if (!channelOf(args[0], channel, error) || !onOff(args[1], on, error))
        return {};
    return [=](PtyAmplifierSimulator& s) { return said(s.setChannelFault(channel, fault, on), "no such channel"); };
}

Command away(bool restart, const Words& args, std::string& error)
{
    long ms = 0;
    if (!args.empty() && !whole(args[0], 0, kLongestAway, ms, error))
        return {};
    const bool timed = !args.empty() || restart;
    return [=](PtyAmplifierSimulator& s) {
        const auto back = timed ? std::optional<std::chrono::milliseconds>(ms) : std::nullopt;
        const bool done = restart ? s.restartFactoryFresh(*back) : s.unplug(back);
        return said(done, "the link could not be dropped (the simulator has none of its own)");
    };
}

struct Spec {
    const char* name;
    const char* arguments;
    const char* help;
    int fewest;
    int most; // -1: the rest of the line
    bool event; // no option of the program
    Command (*parse)(const Words& args, std::string& error);
};

const Spec kCommands[] = {
    {"silent", "", "answer no frame, as an amplifier that hangs (its port stays)", 0, 0, false,
     [](const Words&, std::string&) -> Command {
         return [](PtyAmplifierSimulator& s) {
             s.setFault(PtyAmplifierSimulator::Fault::Silent);
             return std::string("ok");
         };
     }},
    {"answer", "", "answer every frame again", 0, 0, false,
     [](const Words&, std::string&) -> Command {
         return [](PtyAmplifierSimulator& s) {
             s.setFault(PtyAmplifierSimulator::Fault::None);
             return std::string("ok");
         };
     }},
    {"slow", "MS", "answer each frame MS milliseconds late (0: at once)", 1, 1, false,
     [](const Words& args, std::string& error) -> Command {
         long ms = 0;
         if (!whole(args[0], 0, 60000, ms, error))
             return {};
         return [ms](PtyAmplifierSimulator& s) {
             s.setAnswerDelay(std::chrono::milliseconds(ms));
             return std::string("ok");
         };
     }},
    {"drop", "[MS]", "drop the link as when the cable is pulled: the port is gone\nuntil plug, or for MS milliseconds", 0, 1,
     true, [](const Words& args, std::string& error) { return away(false, args, error); }},
    {"plug", "", "the port is back, the amplifier's state as it was", 0, 0, true,
     [](const Words&, std::string&) -> Command {
         return [](PtyAmplifierSimulator& s) { return said(s.plugIn(), "the link could not be made again"); };
     }},
    {"restart", "[MS]",
     "restart factory-fresh: the link drops and is back after MS\n"
     "milliseconds (0) with the factory's values; protect, clip and\nlimits clear, open and short loads stay",
     0, 1, true, [](const Words& args, std::string& error) { return away(true, args, error); }},
    {"protect", "on|off", "raise or clear protect", 1, 1, false,
     [](const Words& args, std::string& error) -> Command {
         bool on = false;
         if (!onOff(args[0], on, error))
             return {};
         return [on](PtyAmplifierSimulator& s) {
             s.setProtect(on);
             return std::string("ok");
         };
     }},
    {"clip", "A|B on|off", "clip on the channel", 2, 2, false,
     [](const Words& args, std::string& error) { return channelFlag(Fault::Clip, args, error); }},
    {"limit", "A|B on|off [peak|speaker|power|voltage|amplifier]", "a limiter of the channel at work (peak)", 2, 3,
     false,
     [](const Words& args, std::string& error) -> Command {
         static const std::pair<const char*, Fault> kinds[] = {
             {"peak", Fault::PeakLimit},       {"speaker", Fault::SpeakerLimit},
             {"power", Fault::PowerLimit},     {"voltage", Fault::VoltageLimit},
             {"amplifier", Fault::AmplifierLimit},
         };
         Fault fault = Fault::PeakLimit;
         if (args.size() == 3) {
             const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                            [&](const auto& k) { return args[2] == k.first; });
             if (kind == std::end(kinds)) {
                 error = "not a limiter: " + args[2];
                 return {};
             }
             fault = kind->second;
         }
         return channelFlag(fault, args, error);
     }},
    {"open", "A|B on|off", "open load on the channel", 2, 2, false,
     [](const Words& args, std::string& error) { return channelFlag(Fault::OpenLoad, args, error); }},
    {"short", "A|B on|off", "short load on the channel", 2, 2, false,
     [](const Words& args, std::string& error) { return channelFlag(Fault::ShortLoad, args, error); }},
    {"level", "A|B DB", "the channel's output level, set on the front panel", 2, 2, false,
     [](const Words& args, std::string& error) -> Command {
         unsigned int channel = 0;
         if (!channelOf(args[0], channel, error))
             return {};
         char* end = nullptr;
         const float db = std::strtof(args[1].c_str(), &end);
         if (args[1].empty() || *end != '\0' || !std::isfinite(db)) {
             error = "not a level in dB: " + args[1];
             return {};
         }
         return [=](PtyAmplifierSimulator& s) {
             PtyAmplifierSimulator::Bytes bytes(sizeof db);
             std::memcpy(bytes.data(), &db, sizeof db);
             return said(s.setParameter(kLevel + kChannelStep * channel, 0, bytes), "the level was not taken");
         };
     }},
    {"mute", "A|B on|off", "the channel's mute, set on the front panel", 2, 2, false,
     [](const Words& args, std::string& error) -> Command {
         unsigned int channel = 0;
         bool on = false;
         if (!channelOf(args[0], channel, error) || !onOff(args[1], on, error))
             return {};
         return [=](PtyAmplifierSimulator& s) {
             const std::uint32_t id = kMute + kChannelStep * channel;
             PtyAmplifierSimulator::Bytes bytes(PtyAmplifierSimulator::payloadSize(id, 0).value_or(1), 0);
             bytes[0] = on ? 1 : 0;
             return said(s.setParameter(id, 0, bytes), "the mute was not taken");
         };
     }},
    {"name", "TEXT", "the amplifier's name, set on the front panel", 1, -1, false,
     [](const Words& args, std::string& error) -> Command {
         std::string name = args[0];
         for (std::size_t i = 1; i < args.size(); ++i)
             name += " " + args[i];
         if (name.size() >= sizeof(pelko::DEVICE_SETTING::NAME::text)) {
             error = "a name holds at most " + std::to_string(sizeof(pelko::DEVICE_SETTING::NAME::text) - 1) + " bytes";
             return {};
         }
         return [name](PtyAmplifierSimulator& s) {
             pelko::DEVICE_SETTING setting{};
             const auto bytes = s.parameter(kDeviceSetting, 0);
             if (!bytes || bytes->size() != sizeof setting)
                 return std::string("error: the device setting is not the driver's");
             std::memcpy(&setting, bytes->data(), sizeof setting);
             std::memset(setting.name.text, 0, sizeof setting.name.text);
             std::memcpy(setting.name.text, name.data(), name.size());
             s.setRecord(kDeviceSetting, 0, setting);
             return std::string("ok");
         };
     }},
    {"test-level", "DBFS|off", "a steady signal of DBFS (-128 to 0) on both inputs, or\nsilent inputs", 1, 1, false,
     [](const Words& args, std::string& error) -> Command {
         long dbfs = 0;
         if (args[0] != "off" && !whole(args[0], -128, 0, dbfs, error)) {
             error = "bad test level: " + args[0] + " (whole dBFS from -128 to 0, or off)";
             return {};
         }
         const auto level = args[0] == "off" ? std::nullopt : std::optional<int>(static_cast<int>(dbfs));
         return [level](PtyAmplifierSimulator& s) {
             s.setTestLevel(level);
             return std::string("ok");
         };
     }},
};

const Spec* specOf(const std::string& name)
{
    const auto it =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Spec& c) { return name == c.name; });
    return it == std::end(kCommands) ? nullptr : &*it;
}

} // namespace

std::vector<std::string> commandWords(const std::string& line)
{
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

Command parseCommand(const std::vector<std::string>& words, bool atStart, std::string& error)
{
    if (words.empty()) {
        error = "no command";
        return {};
    }
    const Spec* spec = specOf(words[0]);
    if (!spec || (atStart && spec->event)) {
        error = "unknown command: " + words[0];
        return {};
    }
    const Words args(words.begin() + 1, words.end());
    const auto count = static_cast<int>(args.size());
    if (count < spec->fewest || (spec->most >= 0 && count > spec->most)) {
        error = "usage: " + std::string(spec->name) + (*spec->arguments ? " " : "") + spec->arguments;
        return {};
    }
    return spec->parse(args, error);
}

int commandOptionWords(const std::string& name, bool atStart)
{
    const Spec* spec = specOf(name);
    if (!spec || (atStart && spec->event))
        return -1;
    return spec->most < 0 ? 1 << 16 : spec->most;
}

std::string runCommandLine(PtyAmplifierSimulator& simulator, const std::string& line)
{
    std::string error;
    const Command command = parseCommand(commandWords(line), false, error);
    return command ? command(simulator) : "error: " + error;
}

std::string commandHelp()
{
    std::string text;
    for (const Spec& c : kCommands) {
        std::string head = std::string("  ") + c.name + (*c.arguments ? " " : "") + c.arguments;
        std::string help = c.help;
        // Long heads and second lines of help go below, indented.
        const std::string indent(28, ' ');
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += indent.size() + 1)
            help.insert(at + 1, indent);
        text += head.size() < indent.size() ? head + std::string(indent.size() - head.size(), ' ') + help + "\n"
                                            : head + "\n" + indent + help + "\n";
    }
    return text;
}

std::string controlSocketPath(const std::string& linkPath)
{
    return linkPath + ".control";
}

namespace {

[[noreturn]] void fail(const std::string& what, int error = errno)
{
    throw std::system_error(error, std::generic_category(), what);
}

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        fail("the control socket's path is too long: " + path, ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// True when path is a socket of this user's that nobody listens on any more.
bool isDeadSocket(const std::string& path, const sockaddr_un& address)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISSOCK(entry.st_mode) || entry.st_uid != ::geteuid())
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

// A line reader for one source; replies go to out.
struct Source {
    int in;
    int out;
    bool socket;
    std::string pending;
    bool overlong = false;
};

// Writes it all; a socket with MSG_NOSIGNAL and the extra flags.
void writeAll(int fd, bool socket, const std::string& text, int flags)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = socket ? ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | flags)
                                 : ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // the peer went away, or reads nothing
        }
        at += static_cast<std::size_t>(n);
    }
}

// A client that reads no replies loses them rather than holding the channel, and its end.
void reply(const Source& source, const std::string& text)
{
    writeAll(source.out, source.socket, text + "\n", MSG_DONTWAIT);
}

// Answers the whole lines that came; at the end of input, the last one too.
void answerLines(PtyAmplifierSimulator& simulator, Source& source, bool ended)
{
    for (std::size_t end; (end = source.pending.find('\n')) != std::string::npos;) {
        const std::string line = source.pending.substr(0, end);
        source.pending.erase(0, end + 1);
        if (source.overlong || line.size() > kLongestLine) {
            source.overlong = false;
            reply(source, "error: the line is longer than " + std::to_string(kLongestLine) + " bytes");
        } else if (!commandWords(line).empty()) {
            reply(source, runCommandLine(simulator, line));
        }
    }
    if (source.pending.size() > kLongestLine) {
        source.pending.clear();
        source.overlong = true;
    }
    if (ended && !source.overlong && !commandWords(source.pending).empty())
        reply(source, runCommandLine(simulator, source.pending));
}

} // namespace

std::vector<std::string> askControlChannel(const std::string& socketPath, const std::vector<std::string>& lines,
                                           std::chrono::milliseconds timeout)
{
    const sockaddr_un address = addressOf(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        fail("cannot reach " + socketPath, error);
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    writeAll(fd, true, text, 0);
    // The end of the lines: the simulator answers what came and closes.
    ::shutdown(fd, SHUT_WR);
    std::string answers;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd in{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        answers.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::vector<std::string> replies;
    std::istringstream split(answers);
    for (std::string line; std::getline(split, line);)
        replies.push_back(line);
    return replies;
}

int sendCommands(const std::string& socketPath, const std::vector<std::string>& lines, std::ostream& out,
                 std::ostream& err)
{
    std::size_t asked = 0;
    for (const std::string& line : lines)
        asked += !commandWords(line).empty();
    try {
        const std::vector<std::string> replies = askControlChannel(socketPath, lines);
        for (const std::string& line : replies)
            out << line << '\n';
        const bool allOk = replies.size() == asked
            && std::all_of(replies.begin(), replies.end(), [](const std::string& r) { return r == "ok"; });
        if (replies.size() < asked)
            err << "no answer to " << asked - replies.size() << " of the commands\n";
        return allOk ? 0 : 1;
    } catch (const std::system_error& e) {
        err << e.what() << '\n';
        return 1;
    }
}

ControlChannel::ControlChannel(std::string socketPath) : m_path(std::move(socketPath))
{
    if (!m_path.empty())
        listenOnPath();
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        const int error = errno;
        if (m_listen >= 0) {
            ::close(m_listen);
            ::unlink(m_path.c_str());
        }
        fail("eventfd", error);
    }
}

void ControlChannel::listenOnPath()
{
    const sockaddr_un address = addressOf(m_path);
    if (isDeadSocket(m_path, address))
        ::unlink(m_path.c_str());
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        fail("socket");
    // Only its owner may talk to the amplifier: made with mode 0600.
    const mode_t mask = ::umask(0177);
    const int bound = ::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(mask);
    struct stat made {};
    if (bound != 0 || ::lstat(m_path.c_str(), &made) != 0 || ::chmod(m_path.c_str(), 0600) != 0
        || ::listen(m_listen, 8) != 0) {
        const int error = bound != 0 ? bindError : errno;
        ::close(m_listen);
        m_listen = -1;
        if (bound == 0)
            ::unlink(m_path.c_str());
        fail("control socket " + m_path, error);
    }
    m_inode = made.st_ino;
}

ControlChannel::~ControlChannel()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_wake);
    if (m_listen < 0)
        return;
    ::close(m_listen);
    // Only the socket made here: another simulator may have taken the path since.
    struct stat entry {};
    if (::lstat(m_path.c_str(), &entry) == 0 && S_ISSOCK(entry.st_mode) && entry.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

void ControlChannel::serve(PtyAmplifierSimulator& simulator, int input, int output)
{
    if (!m_thread.joinable())
        m_thread = std::thread([this, &simulator, input, output] { run(simulator, input, output); });
}

void ControlChannel::run(PtyAmplifierSimulator& simulator, int input, int output)
{
    std::vector<Source> sources;
    if (input >= 0)
        sources.push_back({input, output, false, {}, false});
    for (;;) {
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Source& source : sources)
            fds.push_back({source.in, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const auto clients = std::count_if(sources.begin(), sources.end(), [](const Source& s) { return s.socket; });
                if (static_cast<std::size_t>(clients) < kMostClients) {
                    sources.push_back({client, client, true, {}, false});
                } else {
                    reply({client, client, true, {}, false}, "error: too many clients");
                    ::close(client);
                }
            }
        }
        // Sources are read in the order polled, a client accepted in this pass in the next one;
        // those that ended go after the pass.
        std::vector<std::size_t> ended;
        for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
            if (!fds[i + 2].revents)
                continue;
            char buffer[1024];
            const ssize_t n = ::read(sources[i].in, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            sources[i].pending.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            answerLines(simulator, sources[i], n <= 0);
            if (n <= 0)
                ended.push_back(i);
        }
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            if (sources[*it].socket)
                ::close(sources[*it].in);
            sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
    for (const Source& source : sources)
        if (source.socket)
            ::close(source.in);
}

} // namespace quibel::devices::tbx::sim
