// main of the Qt Quick Test runners: every engine gets a QbTheme published as
// "theme"; any QML warning of the run fails it.
#include <quibelclient-control/QmlTestHost.h>

#include <QFileInfo>
#include <QtQuickTest>

#include <memory>
#include <vector>

namespace {

class Setup : public QObject {
    Q_OBJECT
public:
    QStringList warnings() const
    {
        QStringList all;
        for (const auto& w : m_warnings)
            all += w->all();
        return all;
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // One engine per test file; its collector outlives it and keeps what it saw.
        m_warnings.push_back(std::make_unique<quibel::client::testing::QmlWarnings>(*engine));
        quibel::client::testing::publishTheme(*engine);
    }

private:
    std::vector<std::unique_ptr<quibel::client::testing::QmlWarnings>> m_warnings;
};

} // namespace

int main(int argc, char** argv)
{
    Setup setup;
    const QByteArray name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit();
    const int failures = quick_test_main_with_setup(argc, argv, name.constData(), nullptr, &setup);
    return quibel::client::testing::failedOnWarnings(failures, setup.warnings());
}

#include "QuickTestMain.moc"
