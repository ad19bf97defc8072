// main of the screen tests: a Qt Quick Test runner whose every engine gets the screen fixture
// and the product theme; a QML warning that no test expects fails the run.
#include "EntityFixture.h"
#include "ScreenTestHost.h"

#include <pelko-client/app/ProjectSaveDialog.h>
#include <pelko-client/entity/Enums.h>

#include <quibelclient-control/QmlTestHost.h>
#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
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
        for (const auto& w : m_warnings) {
            for (const QString& text : w->all()) {
                if (!pelko::client::testing::ScreenFixture::expectedWarning(text))
                    all += text;
            }
        }
        return all;
    }

public slots:
    void applicationAvailable()
    {
        // As the launcher names them; the file dialogs keep their settings under them.
        QCoreApplication::setOrganizationName(QStringLiteral("Helvanor"));
        QCoreApplication::setApplicationName(QStringLiteral("Helvanor VESK"));
        qmlRegisterType<quibel::client::QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
        qmlRegisterAnonymousType<pelko::client::ApplicationState>("Pelko.Test", 1);
        pelko::client::registerEnumTypes();
        pelko::client::registerDialogTypes();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        m_warnings.push_back(std::make_unique<quibel::client::testing::QmlWarnings>(*engine));
        auto* fixture = new pelko::client::testing::ScreenFixture(*engine);
        new pelko::client::testing::EntityFixture(*engine, fixture->context());
        // The product theme, as the main window publishes it; a main window made by a test
        // publishes its own over it.
        QQmlComponent selector(engine);
        selector.setData("import QtQuick 2.9\nimport QuibelClient.Control 1.0\n"
                         "QbThemeSelector { themeComponent: Component { Theme {} } }",
                         QUrl(QStringLiteral("qrc:/ScreenTestTheme.qml")));
        if (QObject* object = selector.create())
            object->setParent(engine);
        else
            qWarning("screen tests: no theme: %s", qPrintable(selector.errorString()));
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

#include "ScreenTestMain.moc"
