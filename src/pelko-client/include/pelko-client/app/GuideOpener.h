#pragma once
// Opens the Quick Start Guide with the desktop's viewer through xdg-open, and says so when it
// was not shown: xdg-open missing, or ending with a failure (3 where no program opens PDFs),
// which Qt's openUrlExternally would report as success.

#include <pelko-client/pelko-client_export.h>

#include <QObject>
#include <QString>
#include <QUrl>

namespace pelko::client {

class PELKO_CLIENT_EXPORT GuideOpener : public QObject {
    Q_OBJECT
public:
    explicit GuideOpener(QObject* parent = nullptr);
    ~GuideOpener() override;

    // file: the guide as a file URL or a local path. The answer comes as notShown when it fails.
    Q_INVOKABLE void open(const QString& file);

signals:
    // path: the guide's local path, for the reader to open it by hand; noViewer: no program
    // for it was found, as against one that failed.
    void notShown(const QString& path, bool noViewer);
};

} // namespace pelko::client
