/*
 * Defines the contract between the client application and its extensions: the application hands
 * out its core objects and takes registrations, and an extension gets the QML engine first and the
 * application second.
 */
#pragma once
// What handlers and plug-ins see of the client application.

#include <quibelclient-application/quibelclient-application_export.h>

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QQmlApplicationEngine;

namespace quibel::client {

class EntityContext;
class ActionDispatcher;
class ActionHandlerBase;
class HuxClient;

class QUIBELCLIENT_APPLICATION_EXPORT IApplication {
public:
    virtual ~IApplication();
    virtual EntityContext* entityContext() = 0;
    virtual ActionDispatcher* actionDispatcher() = 0;
    virtual HuxClient* huxClient() = 0;
    virtual void registerActionHandler(const QSharedPointer<ActionHandlerBase>& handler) = 0;
    virtual void registerActionsForQml(const QString& name, const QSharedPointer<QObject>& actions) = 0;
};

// Client plug-ins, found by their interface id.
class QUIBELCLIENT_APPLICATION_EXPORT IApplicationExtension {
public:
    virtual ~IApplicationExtension();
    virtual void initializeEngine(QQmlApplicationEngine* engine) = 0;
    virtual void initializeApplication(IApplication* application) = 0;
};

} // namespace quibel::client

// qobject_cast finds these interfaces by their identifier strings, so a plug-in built with a
// different string is no longer recognised as an extension.
Q_DECLARE_INTERFACE(quibel::client::IApplication, "quibel::client::IApplication")
Q_DECLARE_INTERFACE(quibel::client::IApplicationExtension, "quibel.client.IApplicationExtension")
