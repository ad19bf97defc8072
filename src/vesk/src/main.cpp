// The vesk executable: the server stack and the client in one process.

#include <pelko-client/GuiApplication.h>
#include <pelko-client/app/ProgramFolders.h>
#include <pelko-server/Application.h>

#include "QtMessageLog.h"
#include "SimulatedAmplifiers.h"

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
#include <string>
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

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a closed terminal) end the event loop like
// closing the window, so teardown still runs and keeps what was not saved for the next start.
int g_signalPipe[2] = {-1, -1};
// How the run ends, for the recovery copy of unsaved work: the first signal's key.
std::string g_ending;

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

void onTerminationSignal(int signal)
{
    const char byte = static_cast<char>(signal);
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
            if (g_ending.empty())
                g_ending = endingOf(byte);
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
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
        server->setEnding(g_ending);
        server->teardown();
        log::terminateDefaultSink();
        std::cout << "Exit with RESULTCODE " << exitCode << std::endl;
        server.reset();
    }
    qInstallMessageHandler(nullptr);
    return exitCode;
}
