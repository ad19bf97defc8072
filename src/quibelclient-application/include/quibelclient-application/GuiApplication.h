#pragma once
// The frame of every client program: core objects from replaceable factories, a fixed
// start-up sequence with hooks, the QML engine, and event sources around the event loop.

#include <quibelclient-application/IApplication.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-eventsource/EventSource.h>
#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-model/EntityContext.h>

#include <QApplication>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <memory>

class QQmlApplicationEngine;
class QQmlContext;

namespace quibel::client {

struct GuiApplicationFlags {
    enum Option {
        NoHuxClient = 1,
        NoMainWindow = 2,
        LoadPlugins = 4,
    };
    Q_DECLARE_FLAGS(Options, Option)
};

// A QApplication, so that the Qt Quick file dialogs fall back to Qt's widget dialog (with a file
// name field) where the platform has no dialog of its own.
class QUIBELCLIENT_APPLICATION_EXPORT GuiApplication : public QApplication, public IApplication {
    Q_OBJECT
    Q_INTERFACES(quibel::client::IApplication)
public:
    GuiApplication(int& argc, char** argv);
    ~GuiApplication() override;

    void setEntityContextFactory(EntityContextFactory* factory);
    void setActionDispatcherFactory(ActionDispatcherFactory* factory);
    void setHuxClientFactory(HuxClientFactory* factory);
    void setFlags(GuiApplicationFlags::Options flags) { m_flags = flags; }
    virtual GuiApplicationFlags::Options flags() const { return m_flags; }

    // Only once the Hux client exists (from doHuxClientInitialized on); before, a warning.
    void setHuxEndpoint(const QString& endpoint);
    void setHuxEndpoints(const QString& pushEndpoint, const QString& requestEndpoint, const QString& subscribeEndpoint);

    EntityContext* entityContext() override { return m_entityContext.get(); }
    ActionDispatcher* actionDispatcher() override { return m_actionDispatcher.get(); }
    HuxClient* huxClient() override { return m_huxClient.data(); }
    QQmlApplicationEngine* qmlEngine() const { return m_engine.get(); }
    QQmlContext* qmlContext() const;

    void registerActionHandler(const QSharedPointer<ActionHandlerBase>& handler) override;
    void registerActionsForQml(const QString& name, const QSharedPointer<QObject>& actions) override;
    void registerEventSource(const QSharedPointer<EventSource>& source);

    void loadQml(const QUrl& url);
    void loadQml(const QString& filePath);

    // Runs the start-up sequence and the event loop; returns the loop's exit code, or
    // kWindowFailedExitCode when a window of the engine could not be made.
    int exec();

    static constexpr int kWindowFailedExitCode = 1;

protected:
    virtual void doPreInitialized() {}
    virtual void doEntityContextInitialized() {}
    virtual void doActionDispatcherInitialized() {}
    virtual void doHuxClientInitialized() {}
    virtual void doPreReady() {}
    virtual void doReady() {}
    virtual void doInitalizePlugins();

private:
    void initializeExtension(QObject* instance);
    // Any thread (the scene graph reports from its render thread): says why once, then ends the loop.
    void windowFailed(const QString& reason);

    std::unique_ptr<EntityContextFactory> m_entityContextFactory;
    std::unique_ptr<EntityContext> m_entityContext;
    std::unique_ptr<ActionDispatcherFactory> m_actionDispatcherFactory;
    std::unique_ptr<ActionDispatcher> m_actionDispatcher;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QSet<QSharedPointer<ActionHandlerBase>> m_actionHandlers;
    QSet<QSharedPointer<QObject>> m_qmlActions;
    QSet<QSharedPointer<EventSource>> m_eventSources;
    std::unique_ptr<HuxClientFactory> m_huxClientFactory;
    QSharedPointer<HuxClient> m_huxClient;
    GuiApplicationFlags::Options m_flags;
    std::atomic<bool> m_windowFailed{false};
};

} // namespace quibel::client

Q_DECLARE_OPERATORS_FOR_FLAGS(quibel::client::GuiApplicationFlags::Options)
