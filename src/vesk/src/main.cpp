// The vesk executable: the server stack and the client in one process.

#include <pelko-client/GuiApplication.h>
#include <pelko-client/ProductVersion.h>
#include <pelko-client/app/ProgramFolders.h>
#include <pelko-server/Application.h>

#include "CommandLine.h"
#include "QtMessageLog.h"
#include "SimulatedAmplifiers.h"

#include <quibelcommon-crashdump/CrashDump.h>
#include <quibelcommon-log/Log.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace log = quibel::common::log;

void printBanner()
{
    std::cout << " _    _ _______ _______ _     _ " << std::endl;
    std::cout << "  \\  /  |______ |______ |____/  " << std::endl;
    std::cout << "   \\/   |______ ______| |    \\_ " << std::endl;
    std::cout << "                                " << std::endl;
}

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a closed terminal) end the event loop like
// closing the window, so teardown still runs and keeps what was not saved for the next start.
// A thread of its own reads them and asks the window; a window whose thread does not answer
// within kWindowAnswers (it is busy elsewhere) is not waited for: that thread keeps the work and
// ends the program itself, before the session's SIGKILL. One that comes while the program is
// already ending ends it at once, but not before that work is kept.
constexpr std::chrono::seconds kWindowAnswers{3};
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_ending{false};
// The signal that began the end, for the recovery question of the next start.
std::atomic<int> g_firstSignal{0};

// Where the end is, for a signal that comes meanwhile; a signal's number: it came before the
// work was kept and ends the program once it is.
enum EndState : int {
    // The unsaved work is not kept yet.
    kWorking = 0,
    kWorkKept = -1,
    // The exit line is being written, by the normal end or by a signal's: its status stands.
    kLineBeingWritten = -2,
    // The exit line is out, with g_exitCode: a signal ends the program with that code.
    kLineWritten = -3,
};
std::atomic<int> g_endState{kWorking};
std::atomic<int> g_exitCode{0};

// Who ends the run: the window's thread when its event loop ends, or the signals' thread when
// the window does not answer.
enum class Ender : int { None, Window, Signals };
std::atomic<Ender> g_ender{Ender::None};

bool takeTheEnd(Ender who)
{
    Ender none = Ender::None;
    return g_ender.compare_exchange_strong(none, who);
}

// How the run ends, for the recovery copy of unsaved work.
const char* endingOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "logout";
    case SIGHUP:
        return "hangup";
    case SIGINT:
        return "interrupt";
    default:
        return "";
    }
}

// Writes the exit line of an end by the signal, with the code a shell gives it (128 + the
// signal), and ends the program by that signal; in that signal's own handler, once the handler
// returns. Async-signal-safe.
void endBySignal(int signal)
{
    const int code = 128 + signal;
    g_exitCode = code;
    char line[48] = "Exit with RESULTCODE ";
    std::size_t length = sizeof "Exit with RESULTCODE " - 1;
    char digits[12];
    int count = 0;
    for (int rest = code; rest > 0 || count == 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    for (std::size_t written = 0; written < length;) {
        const ssize_t n = ::write(STDOUT_FILENO, line + written, length - written);
        if (n <= 0 && errno != EINTR)
            break;
        written += n > 0 ? std::size_t(n) : 0;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

// The exit line is a signal's, written on another thread, which ends the program in a moment.
[[noreturn]] void awaitTheSignalsEnd()
{
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ::_exit(g_exitCode);
}

// A signal while the program is ending. Async-signal-safe.
void onSignalWhileEnding(int signal)
{
    int state = g_endState.load();
    for (;;) {
        if (state == kWorking) {
            if (g_endState.compare_exchange_weak(state, signal))
                return;
        } else if (state == kWorkKept) {
            if (g_endState.compare_exchange_weak(state, kLineBeingWritten)) {
                endBySignal(signal);
                return;
            }
        } else if (state == kLineWritten) {
            ::_exit(g_exitCode);
        } else {
            // One waits for the work already, or the exit line is on its way.
            return;
        }
    }
}

void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    if (!g_ending.exchange(true)) {
        g_firstSignal = signal;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    } else {
        onSignalWhileEnding(signal);
    }
    errno = savedErrno;
}

// Told by teardown once the unsaved work is kept: a signal that came meanwhile ends the program.
void workKept()
{
    int state = g_endState.load();
    while (state >= kWorking) {
        if (state == kWorking) {
            if (g_endState.compare_exchange_weak(state, kWorkKept))
                return;
        } else if (g_endState.compare_exchange_weak(state, kLineBeingWritten)) {
            // Not in a handler here: the log can still be put on disk before the end.
            log::detail::flushDefaultSink();
            endBySignal(state);
            return;
        }
    }
}

// The exit line of the normal end; once it is out, no signal changes the status it says.
void writeExitLine(int exitCode)
{
    int state = g_endState.load();
    for (;;) {
        if (state == kLineBeingWritten || state == kLineWritten)
            awaitTheSignalsEnd();
        const bool signalWaits = state > kWorking;
        if (g_endState.compare_exchange_weak(state, kLineBeingWritten)) {
            if (!signalWaits)
                break;
            endBySignal(state);
            awaitTheSignalsEnd();
        }
    }
    std::cout << "Exit with RESULTCODE " << exitCode << std::endl;
    g_exitCode = exitCode;
    g_endState = kLineWritten;
}

// Teardown, in the order of the normal end: the server stack, the log, the exit line.
void endRun(pelko::server::Application& server, int exitCode, const std::string& ending)
{
    g_ending = true;
    server.setEnding(ending);
    server.teardown();
    log::terminateDefaultSink();
    writeExitLine(exitCode);
}

class SignalReader;

// The run, for the ends that do not come through the event loop's return. Qt ends the process
// with exit() from inside its event loop when the display goes away (the X server ends before
// the program, as at a logout), and the signals' thread ends a run whose window does not answer.
// Either ends the run as after a signal, before the statics of the program are destroyed under
// the threads that still use them.
struct EventLoopRun {
    pelko::server::Application* server = nullptr;
    SignalReader* reader = nullptr;
    std::thread::id thread;
    std::atomic<bool> running{false};
};
EventLoopRun g_eventLoop;

// Reads the termination signals off their pipe on a thread of its own, so that a busy window's
// thread keeps no signal waiting; stopped by its owner at the end of the run.
class SignalReader {
public:
    // The signals' pipe stays open to the end of the process: a handler may still write to it.
    SignalReader()
    {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0 && ::pipe2(m_stop, O_CLOEXEC) == 0)
            m_thread = std::thread([this] { run(); });
    }
    ~SignalReader() { stop(); }
    SignalReader(const SignalReader&) = delete;
    SignalReader& operator=(const SignalReader&) = delete;

    bool running() const { return m_thread.joinable(); }
    // Once the window's thread has taken the end.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &byte, 1);
        m_thread.join();
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    // The signals' thread has taken the end, and ends the program.
    [[noreturn]] void awaitItsEnd()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::_exit(g_exitCode);
    }

private:
    // Waits for the stop, or for the time-out when there is one; true when stopped.
    bool stopped(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const
    {
        using namespace std::chrono;
        const auto end = steady_clock::now() + timeout.value_or(milliseconds(0));
        for (;;) {
            const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
            const int wait = timeout ? int(std::max<std::int64_t>(0, left)) : -1;
            pollfd p{m_stop[0], POLLIN, 0};
            const int n = ::poll(&p, 1, wait);
            if (n >= 0 || errno != EINTR)
                return n > 0;
        }
    }

    void run()
    {
        for (;;) {
            pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            if (fds[1].revents)
                break;
        }
        char byte;
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        // The window's thread takes the end as its event loop ends; one not in its loop yet
        // takes the request there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        for (;;) {
            if (stopped(kWindowAnswers))
                return;
            if (g_eventLoop.running && takeTheEnd(Ender::Signals))
                break;
            if (g_ender != Ender::None) {
                stopped();
                return;
            }
        }
        QB_LOG_WARNING << "The window did not answer the end within " << kWindowAnswers.count()
                       << " s: keeping the unsaved work and stopping the server without it";
        endRun(*g_eventLoop.server, 0, endingOf(g_firstSignal));
        ::_exit(0);
    }

    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// The window's thread takes the end; when the signals' thread has it already, that thread ends
// the program.
void takeTheEndOnTheWindowsThread()
{
    if (!takeTheEnd(Ender::Window))
        g_eventLoop.reader->awaitItsEnd();
    g_ending = true;
    g_eventLoop.reader->stop();
}

void onExitInEventLoop(int status, void*)
{
    if (!g_eventLoop.running.exchange(false) || std::this_thread::get_id() != g_eventLoop.thread)
        return;
    takeTheEndOnTheWindowsThread();
    QB_LOG_WARNING << "The event loop was ended by exit(" << status
                   << ") (the display is gone): keeping the unsaved work and stopping the server";
    endRun(*g_eventLoop.server, status, "display");
    ::_exit(status);
}

void installTerminationSignals(SignalReader& reader)
{
    if (!reader.running())
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Qt's own connection to the display failed after vesk's look at it (the X server went, or
// refused Qt): said as any display that cannot be opened, and no crash.
std::string g_displayReason;

void onDisplayRefused()
{
    QB_LOG_ERROR << "Qt could not connect to the display, so vesk ends with 1: " << g_displayReason;
    log::terminateDefaultSink();
    std::cerr << "vesk: " << g_displayReason << "." << std::endl;
    ::_exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // Avahi's DNS-SD compatibility layer is our deliberate choice: no warning on the console.
    // Set before any thread runs and before the layer's first call.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    std::vector<std::vector<std::string>> simulated;
    std::string badOption;
    if (!vesk::takeSimulatedAmplifiers(argc, argv, simulated, badOption)) {
        std::cerr << "--simulated-amplifier: " << badOption << std::endl;
        return 2;
    }
    if (const std::string answer = vesk::commandLineAnswer(argc, argv); !answer.empty()) {
        std::cout << answer << std::flush;
        return 0;
    }
    vesk::DisplayCheck display(argc, argv);
    if (!display.opens()) {
        std::cerr << "vesk: " << display.reason() << "." << std::endl;
        return 1;
    }
    g_displayReason = display.reason();
    vesk::setDisplayRefusedHandler(onDisplayRefused);
    printBanner();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setOrganizationName("Helvanor");
    QCoreApplication::setApplicationName("Helvanor VESK");
    QGuiApplication::setDesktopSettingsAware(false);
    QLocale::setDefault(QLocale(QLocale::C, QLocale::AnyCountry));

    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // In a path or a file name, the version's dots are underscores.
    const QString versionInNames = QString::fromLatin1(pelko::kProductVersion).replace('.', '_');
    QString dumpDirectory = dataLocation + "/dumps/" + versionInNames;
    if (!QDir().mkpath(dumpDirectory))
        dumpDirectory = dataLocation;
    quibel::common::CrashDump::instance()->setup(dumpDirectory.toStdWString().c_str());

    log::LoggerConfig config;
    config.minSeverity = log::ALL;
    config.header.clear();
    config.footer.clear();
    config.fileName = std::string("log_%Y-%m-%d_%5N_") + versionInNames.toStdString() + ".log";
    config.formatter = log::makeLineFormatter();
    config.directory = boost::filesystem::path((dataLocation + "/log").toStdString());
    log::initializeDefaultSink(config);

    qInstallMessageHandler(vesk::logQtMessage);

    int exitCode = 0;
    {
        pelko::client::GuiApplication client(argc, argv);
        // Qt holds its own connection to the display now.
        display.release();
        // Before the server, whose serial discovery reads the setting once.
        const std::string temporary = QDir::tempPath().toStdString();
        vesk::removeSimulatorLeftovers(temporary);
        vesk::SimulatedAmplifiers simulators;
        if (!simulated.empty()) {
            const std::string ports = simulators.start(
                (pelko::client::programFolders().libraries + "/tbx-amplifier-simulator").toStdString(), temporary,
                simulated);
            if (ports.empty()) {
                log::terminateDefaultSink();
                return 1;
            }
            ::setenv("QUIBELDEVICES_SERIAL_SIMULATED_PORTS", ports.c_str(), 1);
        }
        SignalReader signalReader;
        g_eventLoop.reader = &signalReader;
        installTerminationSignals(signalReader);
        client.showSplashScreen();

        auto server = std::make_shared<pelko::server::Application>(argc, argv);
        server->setRecoveryFolder((dataLocation + "/recovery").toStdString());
        server->setWorkKeptCallback(workKept);
        // The undo history's length is a per-user setting; the history's own default otherwise.
        if (const int units = QSettings().value(QStringLiteral("history/units")).toInt(); units > 0)
            server->setHistoryCapacity(std::uint64_t(units));
        server->create();
        server->run();
        const std::string& endpoint = server->getEndpoint();
        QB_LOG_INFO << "Hux server endpoint " << endpoint;
        client.setHuxEndpoint(QString::fromStdString(endpoint));

        g_eventLoop.server = server.get();
        g_eventLoop.thread = std::this_thread::get_id();
        g_eventLoop.running = true;
        // Registered last, so it runs before the exit handlers of what was made before.
        ::on_exit(onExitInEventLoop, nullptr);
        exitCode = client.exec();
        g_eventLoop.running = false;
        takeTheEndOnTheWindowsThread();
        endRun(*server, exitCode, endingOf(g_firstSignal));
        server.reset();
    }
    qInstallMessageHandler(nullptr);
    // A network worker that outlasted its stop still uses the libraries' statics: with the work
    // kept and the exit line out, the program ends without destroying them under it.
    if (pelko::server::Application::networkWorkerOutlastedItsStop())
        ::_exit(exitCode);
    return exitCode;
}
