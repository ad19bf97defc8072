#include "QtMessageLog.h"

#include <quibelcommon-log/Log.h>

#include <QString>
#include <QThread>

namespace vesk {

namespace log = quibel::common::log;

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    log::SeverityLevel severity;
    switch (type) {
    case QtDebugMsg: severity = log::DEBUG; break;
    case QtWarningMsg: severity = log::WARNING; break;
    case QtCriticalMsg: severity = log::ERROR; break;
    case QtFatalMsg: severity = log::FATAL; break;
    case QtInfoMsg: severity = log::INFO; break;
    default: return;
    }
    const QString text = QStringLiteral("[%1] [%2] %3")
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                             .arg(QString::fromUtf8(context.function ? context.function : ""))
                             .arg(message);
    BOOST_LOG_SEV(log::globalDefaultLogger(), severity) << text.toStdString();
    if (type == QtFatalMsg)
        log::detail::flushDefaultSink();
}

} // namespace vesk
