#include <pelko-client/GuiApplication.h>

#include <quibelclient-application/GuiApplication.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSurfaceFormat>

namespace pelko::client {

class GuiApplicationImpl : public quibel::client::GuiApplication {
public:
    using quibel::client::GuiApplication::GuiApplication;

    QString endpoint;

protected:
    void doHuxClientInitialized() override
    {
        if (!endpoint.isNull())
            quibel::client::GuiApplication::setHuxEndpoint(endpoint);
    }

    void doReady() override
    {
        if (flags().testFlag(quibel::client::GuiApplicationFlags::NoMainWindow))
            return;
        loadQml(QUrl(QStringLiteral("qrc:/MainWindow.qml")));
        const auto roots = qmlEngine()->rootObjects();
        if (!roots.isEmpty()) {
            if (auto* window = qobject_cast<QQuickWindow*>(roots.last())) {
                QSurfaceFormat format = window->format();
                format.setSamples(32);
                window->setFormat(format);
            }
        }
        // The splash screen has done its job once the main window is there.
        if (roots.size() > 1) {
            if (auto* splash = qobject_cast<QWindow*>(roots.first()))
                splash->close();
        }
    }
};

GuiApplication::GuiApplication(int& argc, char** argv)
    : m_impl(std::make_unique<GuiApplicationImpl>(argc, argv))
{
}

GuiApplication::~GuiApplication() = default;

void GuiApplication::showSplashScreen()
{
    m_impl->loadQml(QUrl(QStringLiteral("qrc:/SplashScreen.qml")));
    QCoreApplication::processEvents();
}

void GuiApplication::setHuxEndpoint(const QString& endpoint)
{
    m_impl->endpoint = endpoint;
}

int GuiApplication::exec()
{
    return m_impl->exec();
}

} // namespace pelko::client
