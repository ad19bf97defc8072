// Test-only host of the flyout layer, registered into the Quick Test runner as the
// singleton FlyoutTest.FlyoutHarness: a "FlyoutState" entity attached in a real entity
// context published to the engine, and a flyoutActions object that records each call
// together with the QML console lines, in the order they happen.
#include <quibelclient-model/EntityContext.h>
#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointF>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantList>
#include <QWindow>

namespace {

using namespace quibel::client;

// Generates a getter, a change-checking setter and a zero-initialised field: flags start false,
// pointers null, lists empty. It ends in private:, so whatever follows a use needs its own access
// label. The property line and the matching Changed signal must be declared by hand.
#define QB_MEMBER(Type, name, Setter)                                                                        \
public:                                                                                                      \
    Type name() const { return m_##name; }                                                                   \
    void Setter(Type const& value)                                                                           \
    {                                                                                                        \
        if (m_##name == value)                                                                               \
            return;                                                                                          \
        m_##name = value;                                                                                    \
        Q_EMIT name##Changed();                                                                              \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type m_##name {};

// The state an application would provide under "FlyoutState".
class FlyoutStateEntity : public Entity {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QObject* toolbar READ toolbar WRITE setToolbar NOTIFY toolbarChanged)
    Q_PROPERTY(QObject* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QVariantList pinnedWindows READ pinnedWindows WRITE setPinnedWindows NOTIFY pinnedWindowsChanged)
    Q_PROPERTY(QVariantList dialogWindows READ dialogWindows WRITE setDialogWindows NOTIFY dialogWindowsChanged)
    QB_MEMBER(bool, enabled, setEnabled)
    QB_MEMBER(QObject*, toolbar, setToolbar)
    QB_MEMBER(QObject*, window, setWindow)
    QB_MEMBER(QVariantList, pinnedWindows, setPinnedWindows)
    QB_MEMBER(QVariantList, dialogWindows, setDialogWindows)
public:
    using Entity::Entity;
    void attached(EntityProvider*) override {}
    void detached() override {}
    void attachChildren(EntityContext*) override {}
    void detachChildren(EntityContext*) override {}

Q_SIGNALS:
    void enabledChanged();
    void toolbarChanged();
    void windowChanged();
    void pinnedWindowsChanged();
    void dialogWindowsChanged();
};

#undef QB_MEMBER

class FlyoutActionsRecorder;
// A Qt message handler is a plain function without user data, so it reaches the recorder through
// this pointer, which holds one recorder at a time.
FlyoutActionsRecorder* g_recorder = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// flyoutActions: each call becomes { name, args }; a QML console line { name: "log", args: [text] }.
class FlyoutActionsRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
public:
    FlyoutActionsRecorder()
    {
        // Set before the handler goes in, so that the first message already finds the recorder.
        g_recorder = this;
        g_previousHandler = qInstallMessageHandler(&FlyoutActionsRecorder::handleMessage);
    }
    ~FlyoutActionsRecorder() override
    {
        // The earlier handler is back before the pointer is cleared and the recorder goes.
        qInstallMessageHandler(g_previousHandler);
        g_recorder = nullptr;
    }

    QVariantList calls() const { return m_calls; }
    Q_INVOKABLE void clear()
    {
        m_calls.clear();
        Q_EMIT callsChanged();
    }

    // A click on key 'eq' becomes {name: 'toolbarItemClicked', args: ['eq', tags]}.
    Q_INVOKABLE void toolbarItemClicked(const QVariant& key, const QVariant& tags) { record("toolbarItemClicked", {key, tags}); }
    Q_INVOKABLE void pinWindow() { record("pinWindow", {}); }
    Q_INVOKABLE void moveWindow(const QVariant& id, const QPointF& anchor) { record("moveWindow", {id, anchor}); }
    Q_INVOKABLE void selectWindow(const QVariant& id) { record("selectWindow", {id}); }
    Q_INVOKABLE void closeWindow(const QVariant& id) { record("closeWindow", {id}); }
    Q_INVOKABLE void popoutWindow(const QVariant& id) { record("popoutWindow", {id}); }

Q_SIGNALS:
    void callsChanged();

private:
    // The single way into the list, shared by calls and console lines, which is what keeps both in
    // one order.
    void record(const QString& name, const QVariantList& args)
    {
        m_calls.append(QVariantMap{{"name", name}, {"args", args}});
        Q_EMIT callsChanged();
    }

    // Receives the Qt messages of the whole process and picks out console.log, console.debug and
    // console.info output by type and category. Warnings and errors are not recorded, yet go on to
    // the previous handler like the rest, so recording takes nothing out of the test output.
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // The context may carry no category; the QByteArray also makes the comparison below one of
        // text, not of pointers.
        const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
        if (g_recorder && (type == QtDebugMsg || type == QtInfoMsg) && (category == "qml" || category == "js"))
            g_recorder->record(QStringLiteral("log"), {text});
        if (g_previousHandler)
            g_previousHandler(type, context, text);
    }

    QVariantList m_calls;
};

// CONSTANT fits both properties: the two objects stay the same for the harness's life, and only
// their contents change and signal.
class FlyoutHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state CONSTANT)
    Q_PROPERTY(QObject* actions READ actions CONSTANT)
public:
    // Runs on QML's first use of the singleton, so flyoutActions enters the root context only
    // then; a test should touch FlyoutHarness before it creates anything that reads that name.
    explicit FlyoutHarness(QQmlEngine& engine)
        : m_state(QSharedPointer<FlyoutStateEntity>::create(QUuid::createUuid()))
    {
        m_context.attach(m_state, QStringLiteral("FlyoutState"));
        QmlEntityProxy::registerEntityProvider(engine.rootContext(), &m_context);
        // The context takes no ownership: the recorder stays a member of the harness.
        engine.rootContext()->setContextProperty(QStringLiteral("flyoutActions"), &m_actions);
    }

    QObject* state() const { return m_state.data(); }
    QObject* actions() { return &m_actions; }

    // An empty, disabled state and no recorded calls.
    Q_INVOKABLE void reset()
    {
        m_state->setEnabled(true);
        m_state->setToolbar(nullptr);
        m_state->setWindow(nullptr);
        m_state->setPinnedWindows({});
        m_state->setDialogWindows({});
        // Last, because QML reacting to the writes above may call an action or log; those entries
        // go too.
        m_actions.clear();
    }

    // The shown top-level tool windows (the popped-out flyout windows).
    Q_INVOKABLE QVariantList toolWindows() const
    {
        QVariantList windows;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            // The mask strips hints such as frameless before the comparison. A plain flags() &
            // Qt::Tool would also be nonzero for an ordinary window, since Tool includes the
            // Window bit.
            if (w->isVisible() && (w->flags() & Qt::WindowType_Mask) == Qt::Tool)
                windows.append(QVariant::fromValue<QObject*>(w));
        }
        return windows;
    }

private:
    // Destroyed in reverse: first the recorder, which restores the message handler, then this
    // reference to the state, and the context last.
    EntityContext m_context;
    QSharedPointer<FlyoutStateEntity> m_state;
    FlyoutActionsRecorder m_actions;
};

void registerHarness()
{
    // The application registers the proxy in the same way.
    qmlRegisterType<QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
    // Each engine gets its own harness on first use and deletes it.
    qmlRegisterSingletonType<FlyoutHarness>("FlyoutTest", 1, 0, "FlyoutHarness",
                                            [](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                return new FlyoutHarness(*engine);
                                            });
}

} // namespace

// Runs as the application object is constructed, before the runner loads any QML, so the imports
// resolve.
Q_COREAPP_STARTUP_FUNCTION(registerHarness)

#include "FlyoutTestHarness.moc"
