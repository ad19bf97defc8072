#include <pelko-client/GuiApplication.h>
#include <pelko-client/ProductVersion.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/DialogPalette.h>
#include <pelko-client/app/EventIntake.h>
#include <pelko-client/app/ProductHandlers.h>
#include <pelko-client/app/ProgramFolders.h>
#include <pelko-client/app/ProjectSaveDialog.h>
#include <pelko-client/app/UserActions.h>
#include <pelko-client/entity/ConfigGroupTab.h>
#include <pelko-client/entity/ControlGroupTab.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/EqualizerFilter.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>

#include <quibelclient-application/GuiApplication.h>

#ifdef VESK_AUTOMATION
#include "automation/AutomationBridge.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTouchDevice>

#include <algorithm>
#include <memory>

// The product's screens and pictures live in this library's resources.
static void registerProductResources()
{
    Q_INIT_RESOURCE(qml);
}

namespace pelko::client {

class GuiApplicationImpl : public quibel::client::GuiApplication {
public:
    GuiApplicationImpl(int& argc, char** argv)
        : quibel::client::GuiApplication(argc, argv)
    {
        registerProductResources();
        useDialogPalette();
        // Installed, our QML modules are not beside the executable, where Qt looks by itself.
        qmlEngine()->addImportPath(programFolders().libraries);
        qmlContext()->setContextProperty(QStringLiteral("BUILD_VERSION"), QString::fromLatin1(kProductVersion));
        // The main window's test banner reads them; only a test runner fills them in.
        qmlContext()->setContextProperty(QStringLiteral("TEST_RUNNER_TITLE"), QString());
        qmlContext()->setContextProperty(QStringLiteral("TEST_RUNNER_MESSAGE"), QString());
#ifdef VESK_AUTOMATION
        automation::startFromEnvironment(this);
#endif
    }

    QString endpoint;

protected:
    void doEntityContextInitialized() override
    {
        auto state = ApplicationState::create();
        state->setActiveScreen(Screen::NONE);
        state->setVersion(QString::fromLatin1(kProductVersion));
        entityContext()->attach(state, AppConstants::ALIAS_APPLICATIONSTATE);
    }

    void doHuxClientInitialized() override
    {
        if (!endpoint.isNull())
            quibel::client::GuiApplication::setHuxEndpoint(endpoint);
    }

    void doReady() override
    {
        registerItemTypes();
        registerEnumTypes();
        registerDialogTypes();
        registerServerEventHandlers(*huxClient(), actionDispatcher());
        // A child object owns the API, so it is deleted after the frame has released the
        // handlers that use it.
        if (!m_apiHolder)
            m_apiHolder = new ApiHolder(this);
        m_apiHolder->api = std::make_unique<Api>(huxClient());
        registerHandlers();

        m_constants = new AppConstants(this);
        qmlContext()->setContextProperty(QStringLiteral("APP"), m_constants);
        registerActionsForQml(QStringLiteral("userActions"), QSharedPointer<UserActions>::create(actionDispatcher()));
        registerActionsForQml(QStringLiteral("systemActions"),
                              QSharedPointer<SystemActions>::create(actionDispatcher()));
        int touchPoints = 0;
        for (const QTouchDevice* device : QTouchDevice::devices())
            touchPoints = std::max(touchPoints, device->maximumTouchPoints());
        qmlContext()->setContextProperty(QStringLiteral("maximumTouchPoints"), touchPoints);

        actionDispatcher()->dispatch(InitalizeApplicationAction());
        if (!flags().testFlag(quibel::client::GuiApplicationFlags::NoMainWindow))
            loadMainWindow();
        // A relative name is the caller's folder's: from here on the project is known by its
        // absolute name (the title, Save, the recent projects).
        const QStringList args = arguments();
        if (args.size() > 1) {
            const QString& name = args.at(1);
            actionDispatcher()->dispatch(LoadProjectAction(
                name.startsWith(AppConstants::APPLICATIONDIRECTORY_FILEURIPREFIX) ? name : absoluteProjectName(name)));
        }
        connect(
            this, &QCoreApplication::aboutToQuit, this,
            [this] { actionDispatcher()->dispatch(ShutdownApplicationAction()); }, Qt::DirectConnection);
    }

private:
    // The folder as the file system reaches it (the ".." after a linked folder is its target's
    // parent, as in the shell); the file keeps its own name. A folder that does not exist is
    // taken as written.
    static QString absoluteProjectName(const QString& name)
    {
        // Split as written: QFileInfo's absolute names are already cleaned as text.
        const QString absolute = QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name;
        const int slash = absolute.lastIndexOf(QLatin1Char('/'));
        const QString fileName = absolute.mid(slash + 1);
        const QString folder = QFileInfo(slash > 0 ? absolute.left(slash) : QStringLiteral("/")).canonicalFilePath();
        if (folder.isEmpty() || fileName.isEmpty() || fileName == QLatin1String("..") || fileName == QLatin1String("."))
            return QDir::cleanPath(absolute);
        return QDir(folder).filePath(fileName);
    }

    static void registerItemTypes()
    {
        const char* const uri = "Pelko.Entities";
        qmlRegisterAnonymousType<AmplifierType>(uri, 1);
        qmlRegisterAnonymousType<AmplifierRackSlot>(uri, 1);
        qmlRegisterAnonymousType<RackScreenDeviceDiscoveryEntry>(uri, 1);
        qmlRegisterAnonymousType<ConfigGroupTab>(uri, 1);
        qmlRegisterAnonymousType<ControlGroupTab>(uri, 1);
        qmlRegisterAnonymousType<OperateScreenGroup>(uri, 1);
        qmlRegisterAnonymousType<Equalizer>(uri, 1);
        qmlRegisterAnonymousType<EqualizerFilter>(uri, 1);
        qmlRegisterAnonymousType<SupervisionAmplifierChannelDetail>(uri, 1);
    }

    void registerHandlers()
    {
        const HandlerContext context{entityContext(), huxClient(), actionDispatcher(), m_apiHolder->api.get()};
        for (const auto& handler : makeProductHandlers(context))
            registerActionHandler(handler);
    }

    void loadMainWindow()
    {
        loadQml(QUrl(QStringLiteral("qrc:/MainWindow.qml"), QUrl::TolerantMode));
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

    struct ApiHolder : QObject {
        using QObject::QObject;
        std::unique_ptr<Api> api;
    };

    AppConstants* m_constants = nullptr;
    ApiHolder* m_apiHolder = nullptr;
};

GuiApplication::GuiApplication(int& argc, char** argv)
    : m_impl(std::make_unique<GuiApplicationImpl>(argc, argv))
{
}

GuiApplication::~GuiApplication() = default;

void GuiApplication::showSplashScreen()
{
    m_impl->loadQml(QUrl(QStringLiteral("qrc:/SplashScreen.qml"), QUrl::TolerantMode));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiApplication::setHuxEndpoint(const QString& endpoint)
{
    m_impl->endpoint = endpoint;
}

int GuiApplication::exec()
{
    return m_impl->exec();
}

void GuiApplication::exit()
{
    QCoreApplication::exit(0);
}

} // namespace pelko::client
