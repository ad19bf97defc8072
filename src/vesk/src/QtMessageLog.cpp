/*
 * Turns each Qt message into one log record, and watches for the pair of messages with which Qt
 * reports that it cannot reach its display. The X11 plugin's warning comes first and only sets a
 * flag; the later fatal message reads that flag and, if it names the missing platform, calls the
 * installed handler. Both are atomic, since Qt may log from several threads.
 */
#include "QtMessageLog.h"

#include <quibelcommon-log/Log.h>

#include <QString>
#include <QThread>

#include <atomic>
#include <cstring>

namespace vesk {

namespace log = quibel::common::log;

namespace {

std::atomic<void (*)()> g_displayRefused{nullptr};
// Qt's X11 plugin said it could not connect to its display.
std::atomic<bool> g_xcbNotConnected{false};

} // namespace

void setDisplayRefusedHandler(void (*handler)())
{
    g_displayRefused = handler;
}

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    log::SeverityLevel severity;
    switch (type) {
    case QtDebugMsg: severity = log::DEBUG; break;
    case QtWarningMsg: severity = log::WARNING; break;
    case QtCriticalMsg: severity = log::ERROR; break;
    case QtFatalMsg: severity = log::FATAL; break;
    case QtInfoMsg: severity = log::INFO; break;
    // A type outside these five is dropped, as severity would have no value.
    default: return;
    }
    // The message goes in last, so percent signs in its text are not taken for places to fill.
    const QString text = QStringLiteral("[%1] [%2] %3")
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                             .arg(QString::fromUtf8(context.function ? context.function : ""))
                             .arg(message);
    BOOST_LOG_SEV(log::globalDefaultLogger(), severity) << text.toStdString();
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.qpa.xcb") == 0
        && message.startsWith(QLatin1String("could not connect to display")))
        g_xcbNotConnected = true;
    if (type == QtFatalMsg) {
        log::detail::flushDefaultSink();
        // Null until a handler is set; then the fatal message just returns to Qt.
        const auto displayRefused = g_displayRefused.load();
        if (displayRefused && g_xcbNotConnected
            && message.contains(QLatin1String("no Qt platform plugin could be initialized")))
            displayRefused();
    }
}

} // namespace vesk
