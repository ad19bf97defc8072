#include <pelko-client/app/GuideOpener.h>

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>

namespace pelko::client {

namespace {

// xdg-open's exit status where no program for the file's type was found.
constexpr int kNoProgram = 3;

} // namespace

GuideOpener::GuideOpener(QObject* parent)
    : QObject(parent)
{
}

// A viewer that xdg-open still waits for stays open: only xdg-open itself ends here.
GuideOpener::~GuideOpener()
{
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void GuideOpener::open(const QString& file)
{
    const QUrl url(file, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : file;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qWarning().noquote() << "No xdg-open to show the guide" << path;
        emit notShown(path, true);
        return;
    }
    // Watched to its end: where the desktop runs the viewer in the foreground, that is when
    // the viewer closes, and a viewer that was shown then ends with 0.
    auto* process = new QProcess(this);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qWarning().noquote() << "xdg-open did not start for the guide" << path << process->errorString();
        process->deleteLater();
        emit notShown(path, true);
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, path](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status == QProcess::NormalExit && code == 0)
                    return;
                qWarning().noquote() << "xdg-open did not show the guide" << path << "exit" << code
                                     << QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                emit notShown(path, status == QProcess::NormalExit && code == kNoProgram);
            });
    process->start();
}

} // namespace pelko::client
