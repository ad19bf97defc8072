// The vesk executable: the server stack and the client in one process.

#include <pelko-client/GuiApplication.h>
#include <pelko-client/app/ProgramFolders.h>
#include <pelko-server/Application.h>

#include "QtMessageLog.h"

#include <quibelcommon-crashdump/CrashDump.h>
#include <quibelcommon-log/Log.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kVersionUnderscored = "1_0_2_62";

namespace log = quibel::common::log;

void printBanner()
{
    std::cout << " _    _ _______ _______ _     _ " << std::endl;
    std::cout << "  \\  /  |______ |______ |____/  " << std::endl;
    std::cout << "   \\/   |______ ______| |    \\_ " << std::endl;
    std::cout << "                                " << std::endl;
}

// SIGTERM and SIGINT end the event loop like closing the window, so teardown still runs.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void installTerminationSignals(QObject* owner)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Takes the option out of argv, so the first argument left is still the project file.
bool takeOption(int& argc, char** argv, const char* option)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    argc = kept;
    return found;
}

// A factory-fresh amplifier simulated on a fresh pseudo terminal, named to the serial
// discovery through its setting; it ends with vesk, also when vesk dies.
class SimulatedAmplifier {
public:
    ~SimulatedAmplifier()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 100 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // The simulator's pseudo terminal once it is there; empty, with the reason on stderr, if not.
    std::string start(const std::string& program)
    {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vesk-simulator-XXXXXX");
        if (!m_folder->isValid()) {
            std::cerr << "The simulated amplifier did not start: no temporary folder." << std::endl;
            return {};
        }
        const std::string link = (m_folder->path() + "/amplifier").toStdString();
        const std::string log = (m_folder->path() + "/simulator.log").toStdString();
        const char* const args[] = {program.c_str(), "--link", link.c_str(), nullptr};
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            ::execv(args[0], const_cast<char* const*>(args));
            ::_exit(127);
        }
        if (m_pid < 0) {
            std::cerr << "The simulated amplifier did not start: " << std::strerror(errno) << std::endl;
            return {};
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        struct stat st {};
        while (::lstat(link.c_str(), &st) != 0) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid || std::chrono::steady_clock::now() > end) {
                QFile said(QString::fromStdString(log));
                said.open(QIODevice::ReadOnly);
                std::cerr << "The simulated amplifier did not start: " << program << ": "
                          << said.readAll().trimmed().toStdString() << std::endl;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return link;
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    pid_t m_pid = -1;
};

} // namespace

int main(int argc, char** argv)
{
    // Avahi's DNS-SD compatibility layer is our deliberate choice: no warning on the console.
    // Set before any thread runs and before the layer's first call.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    const bool simulate = takeOption(argc, argv, "--simulated-amplifier");
    printBanner();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setOrganizationName("Helvanor");
    QCoreApplication::setApplicationName("Helvanor VESK");
    QGuiApplication::setDesktopSettingsAware(false);
    QLocale::setDefault(QLocale(QLocale::C, QLocale::AnyCountry));

    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QString dumpDirectory = dataLocation + "/dumps/" + kVersionUnderscored;
    if (!QDir().mkpath(dumpDirectory))
        dumpDirectory = dataLocation;
    quibel::common::CrashDump::instance()->setup(dumpDirectory.toStdWString().c_str());

    log::LoggerConfig config;
    config.minSeverity = log::ALL;
    config.header.clear();
    config.footer.clear();
    config.fileName = std::string("log_%Y-%m-%d_%5N_") + kVersionUnderscored + ".log";
    config.formatter = log::makeLineFormatter();
    config.directory = boost::filesystem::path((dataLocation + "/log").toStdString());
    log::initializeDefaultSink(config);

    qInstallMessageHandler(vesk::logQtMessage);

    int exitCode = 0;
    {
        pelko::client::GuiApplication client(argc, argv);
        // Before the server, whose serial discovery reads the setting once.
        SimulatedAmplifier simulator;
        if (simulate) {
            const std::string port =
                simulator.start((pelko::client::programFolders().libraries + "/tbx-amplifier-simulator").toStdString());
            if (port.empty()) {
                log::terminateDefaultSink();
                return 1;
            }
            ::setenv("QUIBELDEVICES_SERIAL_SIMULATED_PORTS", port.c_str(), 1);
            std::cout << "Simulated amplifier on " << port << "." << std::endl;
            QB_LOG_INFO << "Simulated amplifier on " << port;
        }
        installTerminationSignals(QCoreApplication::instance());
        client.showSplashScreen();

        auto server = std::make_shared<pelko::server::Application>(argc, argv);
        server->setRecoveryFolder((dataLocation + "/recovery").toStdString());
        // The undo history's length is a per-user setting; the history's own default otherwise.
        if (const int units = QSettings().value(QStringLiteral("history/units")).toInt(); units > 0)
            server->setHistoryCapacity(std::uint64_t(units));
        server->create();
        server->run();
        const std::string& endpoint = server->getEndpoint();
        QB_LOG_INFO << "Hux server endpoint " << endpoint;
        client.setHuxEndpoint(QString::fromStdString(endpoint));

        exitCode = client.exec();
        server->teardown();
        log::terminateDefaultSink();
        std::cout << "Exit with RESULTCODE " << exitCode << std::endl;
        server.reset();
    }
    qInstallMessageHandler(nullptr);
    return exitCode;
}
