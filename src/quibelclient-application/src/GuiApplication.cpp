/*
 * Runs the client from start to exit. The run method builds the entity context, the action
 * dispatcher and, unless switched off, the Hux client through replaceable factories, calling a
 * hook after each stage. It then initialises the plug-ins, starts the event sources, enters the Qt
 * event loop and stops the sources when the loop ends. The order matters to callers: action
 * handlers are refused until the dispatcher exists, and endpoints until the Hux client does. A
 * factory that fails ends the process.
 */
#include <quibelclient-application/GuiApplication.h>

#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <QDir>
#include <QPluginLoader>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml>

#include <cstdio>

namespace quibel::client {

IApplication::~IApplication() = default;
IApplicationExtension::~IApplicationExtension() = default;

namespace {

// Fatal without file, line or function context.
[[noreturn]] void fatal(const char* text)
{
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    QMessageLogger().fatal("%s", text);
    // Keeps the noreturn promise even if the logger comes back.
    std::abort();
}

// Treats a null result and an exception alike as fatal, so callers can use the returned pointer
// without a check.
template <typename Make>
auto createOrDie(Make make, const char* failure)
{
    try {
        auto created = make();
        if (!created)
            fatal(failure);
        return created;
    } catch (...) {
        fatal(failure);
    }
}

} // namespace

GuiApplication::GuiApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_entityContextFactory(new EntityContextFactory(this))
    , m_actionDispatcherFactory(new ActionDispatcherFactory(this))
    , m_engine(new QQmlApplicationEngine())
    , m_huxClientFactory(new HuxClientFactory(this))
    , m_flags()
{
    // Without a receiver Qt Quick aborts when a window's scene graph cannot start (no OpenGL
    // context, e.g. on the offscreen platform); with one, the program can end in order.
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::objectCreated, this, [this](QObject* object, const QUrl&) {
        // The signal delivers null when loading failed, and the root may be something other than a
        // window; the cast filters out both.
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            // The error can be raised on the render thread. A direct connection runs the handler
            // there at once, which is why windowFailed uses an atomic exchange and queues the
            // exit.
            QObject::connect(
                window, &QQuickWindow::sceneGraphError, this,
                [this](QQuickWindow::SceneGraphError, const QString& message) { windowFailed(message); },
                Qt::DirectConnection);
        }
    });
}

void GuiApplication::windowFailed(const QString& reason)
{
    // Only the first report gets through, however many windows fail.
    if (m_windowFailed.exchange(true))
        return;
    const QByteArray text = "The window cannot be shown: " + reason.toUtf8();
    qCritical("%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
    // Exiting before the event loop runs would have no effect. The queued call waits until the
    // loop is running and executes in the application's thread.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(kWindowFailedExitCode); }, Qt::QueuedConnection);
}

// Members go in reverse order of declaration, all before the QApplication.
GuiApplication::~GuiApplication() = default;

void GuiApplication::setEntityContextFactory(EntityContextFactory* factory)
{
    // Setting the factory already held changes nothing, so it is not released while still in use.
    if (factory != m_entityContextFactory.get())
        m_entityContextFactory.reset(factory);
}

void GuiApplication::setActionDispatcherFactory(ActionDispatcherFactory* factory)
{
    if (factory != m_actionDispatcherFactory.get())
        m_actionDispatcherFactory.reset(factory);
}

void GuiApplication::setHuxClientFactory(HuxClientFactory* factory)
{
    // With this flag the factory is not taken over and stays the caller's to delete. The flag
    // therefore has to be set before the factory.
    if (m_flags.testFlag(GuiApplicationFlags::NoHuxClient))
        return;
    if (factory != m_huxClientFactory.get())
        m_huxClientFactory.reset(factory);
}

void GuiApplication::setHuxEndpoint(const QString& endpoint)
{
    if (!m_huxClient) {
        qWarning("setHuxEndpoint before the Hux client exists: ignored");
        return;
    }
    m_huxClient->connect(endpoint);
}

void GuiApplication::setHuxEndpoints(const QString& pushEndpoint, const QString& requestEndpoint,
                                     const QString& subscribeEndpoint)
{
    if (!m_huxClient) {
        qWarning("setHuxEndpoints before the Hux client exists: ignored");
        return;
    }
    m_huxClient->connect(pushEndpoint, requestEndpoint, subscribeEndpoint);
}

QQmlContext* GuiApplication::qmlContext() const
{
    return m_engine ? m_engine->rootContext() : nullptr;
}

void GuiApplication::registerActionHandler(const QSharedPointer<ActionHandlerBase>& handler)
{
    if (!m_actionDispatcher) {
        qWarning("registerActionHandler before the action dispatcher exists: ignored");
        return;
    }
    // The set keeps the handler alive, because the dispatcher gets only a raw pointer. A later run
    // does not pass these handlers to its new dispatcher, so a hook has to register them again.
    m_actionHandlers.insert(handler);
    m_actionDispatcher->registerHandler(handler.data());
}

void GuiApplication::registerActionsForQml(const QString& name, const QSharedPointer<QObject>& actions)
{
    // A context property does not own its object, so this set keeps it alive for QML.
    m_qmlActions.insert(actions);
    if (QQmlContext* context = qmlContext())
        context->setContextProperty(name, actions.data());
}

void GuiApplication::registerEventSource(const QSharedPointer<EventSource>& source)
{
    m_eventSources.insert(source);
}

void GuiApplication::loadQml(const QUrl& url)
{
    m_engine->load(url);
}

void GuiApplication::loadQml(const QString& filePath)
{
    m_engine->load(filePath);
}

int GuiApplication::exec()
{
    doPreInitialized();

    m_entityContext.reset(createOrDie([this] { return m_entityContextFactory->create(this); },
                                      "Failed to create entity context"));
    doEntityContextInitialized();

    m_actionDispatcher.reset(createOrDie([this] { return m_actionDispatcherFactory->create(this); },
                                         "Failed to create action dispatcher"));
    doActionDispatcherInitialized();

    if (!m_flags.testFlag(GuiApplicationFlags::NoHuxClient)) {
        // A second run must not keep the first run's client among the event sources.
        m_eventSources.remove(m_huxClient);
        HuxClient* client = createOrDie([this] { return m_huxClientFactory->create(m_actionDispatcher.get(), this); },
                                        "Failed to create hux client");
        m_huxClient = QSharedPointer<HuxClient>(client);
    }
    doHuxClientInitialized();

    // QML that imports this module can be loaded only after this call, so doPreReady is the first
    // hook that can do it.
    qmlRegisterType<QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
    if (QQmlContext* context = qmlContext())
        QmlEntityProxy::registerEntityProvider(context, m_entityContext.get());

    // Without a Hux client this inserts a null pointer, which the start and stop loops skip.
    m_eventSources.insert(m_huxClient);
    doPreReady();
    doInitalizePlugins();

    // The copy lets a source register others while it starts. A set has no fixed order, so no
    // source can rely on another having started before it.
    for (const auto& source : QSet<QSharedPointer<EventSource>>(m_eventSources)) {
        if (source)
            source->start();
    }
    doReady();

    // A window that failed before the loop ran has queued the loop's end already.
    const int result = QApplication::exec();

    for (const auto& source : QSet<QSharedPointer<EventSource>>(m_eventSources)) {
        if (source)
            source->stop();
    }
    return result;
}

void GuiApplication::doInitalizePlugins()
{
    if (!m_flags.testFlag(GuiApplicationFlags::LoadPlugins))
        return;
    for (QObject* instance : QPluginLoader::staticInstances())
        initializeExtension(instance);
    const QDir dir(QCoreApplication::applicationDirPath());
    // Every file beside the executable is tried. For one that is not a plug-in the loader returns
    // null, which initializeExtension ignores. Destroying the loader does not unload the library,
    // so the extension stays usable.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Unsorted)) {
        QPluginLoader loader(file.absoluteFilePath());
        initializeExtension(loader.instance());
    }
}

void GuiApplication::initializeExtension(QObject* instance)
{
    if (auto* extension = qobject_cast<IApplicationExtension*>(instance)) {
        extension->initializeEngine(m_engine.get());
        extension->initializeApplication(this);
    }
}

} // namespace quibel::client
