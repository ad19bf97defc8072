#pragma once
// The product's handlers over the real dispatcher, request API and Hux client, against a
// ROUTER the test binds and plays the server with: events go out as frames, requests are read
// back in the order the client sent them.

#include "ApiTestSupport.h"
#include "app/QtPrinters.h"

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/EventIntake.h>
#include <pelko-client/app/GroupHandlers.h>
#include <pelko-client/app/Handlers.h>
#include <pelko-client/app/ProductHandlers.h>

#include <quibelclient-model/EntityContext.h>

#include <gtest/gtest.h>

namespace handlertest {

using namespace pelko::client;
namespace fbs = pelko::server::fbs;

// Marks the end of a burst of events: no product handler takes a scene's removal.
struct Marker : quibel::client::ActionHandler<SceneRemovedAction> {
    void handle(const SceneRemovedAction& action) override { seen.push_back(action.entityId()); }
    std::vector<QUuid> seen;
};

// "resource target" of a request; a read of all has an empty target.
inline QString describe(const apitest::SeenRequest& r)
{
    return r.target.isEmpty() ? r.resource : r.resource + QLatin1Char(' ') + r.target;
}

struct Scenario {
    apitest::MessageCapture quiet; // the request log lines
    apitest::Peer peer; // its dispatcher and recorder are not used beyond the router
    quibel::client::EntityContext entities;
    quibel::client::ActionDispatcher dispatcher;
    quibel::client::HuxClient client{&dispatcher};
    Api api{&client};
    std::vector<QSharedPointer<quibel::client::ActionHandlerBase>> handlers;
    Marker marker;
    std::string identity;
    QSharedPointer<ApplicationState> app;

    Scenario()
    {
        testsupport::app();
        registerServerEventHandlers(client, &dispatcher);
        client.connect(peer.router.endpoint);
        client.start();
        const HandlerContext context{&entities, &client, &dispatcher, &api};
        for (const auto& handler : makeProductHandlers(context))
            add(handler);
        dispatcher.registerHandler(&marker);
        app = entities.getByAlias<ApplicationState>(AppConstants::ALIAS_APPLICATIONSTATE);
        // The application handler asks for the server's state at once; that tells the ROUTER
        // who the client is.
        const auto first = peer.next();
        if (first)
            identity = first->identity;
    }
    ~Scenario()
    {
        for (const auto& h : handlers)
            dispatcher.deregisterHandler(h.data());
        dispatcher.deregisterHandler(&marker);
        client.stop();
    }
    void add(const QSharedPointer<quibel::client::ActionHandlerBase>& handler)
    {
        handlers.push_back(handler);
        dispatcher.registerHandler(handler.data());
    }

    // Sends the events in order and returns once all have been handled.
    void deliver(const std::vector<std::tuple<quibel::common::HuxEventType, QString, QUuid, QByteArray>>& events)
    {
        for (const auto& [type, resource, id, payload] : events)
            peer.event(identity, int(type), resource, id, payload.isEmpty() ? 0 : 1, payload);
        const QUuid end = QUuid::createUuid();
        peer.event(identity, int(quibel::common::HuxEventType::REMOVED), AppConstants::RESOURCE_SCENE, end, 0, {});
        ASSERT_TRUE(testsupport::processUntil([&] { return !marker.seen.empty() && marker.seen.back() == end; }));
    }
    void changed(const QString& resource, const QUuid& id, const QByteArray& payload)
    {
        deliver({{quibel::common::HuxEventType::CHANGED, resource, id, payload}});
    }
    void removed(const QString& resource, const QUuid& id)
    {
        deliver({{quibel::common::HuxEventType::REMOVED, resource, id, {}}});
    }

    // Every request sent so far, read up to a marker read that no handler sends.
    std::vector<apitest::SeenRequest> requests()
    {
        static const QUuid marker("{0badc0de-5e1f-4a11-8d00-000000000001}");
        api.getFirmwareUpdate(marker);
        std::vector<apitest::SeenRequest> out;
        while (auto r = peer.next()) {
            if (r->resource == AppConstants::RESOURCE_FIRMWAREUPDATE && r->target == marker.toString(QUuid::WithoutBraces))
                break;
            out.push_back(*r);
        }
        return out;
    }
    QStringList requestTexts()
    {
        QStringList out;
        for (const auto& r : requests())
            out << describe(r);
        return out;
    }

    // The server's application state event with the given status.
    void serverState(quint16 state, const QString& projectName = QString(), const QUuid& id = fixedApplicationId(),
                     bool unsaved = false)
    {
        auto p = quibel::server::fbs::ApplicationStateQBean::create();
        p->setId(id);
        p->setState(state);
        p->setUnsaved(unsaved);
        if (!projectName.isNull())
            p->setProjectName(projectName);
        changed(AppConstants::RESOURCE_APPLICATION, id, p->toByteArray());
    }
    static QUuid fixedApplicationId() { return QUuid("{6a1c9f43-0b1e-4d57-9b7e-2f4c1d0e8a11}"); }

    // A loaded project (status ONLINE) with the rack screen active, requests read off.
    void loadedProject()
    {
        serverState(5, QStringLiteral("Show"));
        requests();
    }

    AmplifierRackSlot* slot(int index) const
    {
        return entities.getById<AmplifierRackSlot>(AppConstants::RACK_SLOT_IDS.at(index - 1)).data();
    }
};

inline QByteArray amplifier(const QUuid& id, int index, const QString& serial,
                            const QList<QUuid>& channels = {}, const QString& presetSlot = QString())
{
    auto p = fbs::AmplifierQBean::create();
    p->setId(id);
    p->setIndex(index);
    p->setSerialNumber(serial);
    p->setName(QStringLiteral("Amp ") + QString::number(index));
    if (!channels.isEmpty())
        p->setChannel(channels);
    p->setErrorFlags(QUuid::createUuid());
    if (!presetSlot.isNull())
        p->setPresetSlot(presetSlot);
    return p->toByteArray();
}

} // namespace handlertest
