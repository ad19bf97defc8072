#pragma once
// The product's server stack in this process, as the launcher runs it, with its serial discovery
// over the ports the test names, and the product's client on its endpoint: the real dispatcher,
// the nine handlers in the product's order, the request API and the Hux client. Nothing plays
// the server; every answer and event is the stack's own.

#include "InjectedPorts.h"
#include "TestSupport.h"

#include <pelko-client/app/Actions.h>
#include <pelko-client/app/Api.h>
#include <pelko-client/app/ApiActions.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/EventIntake.h>
#include <pelko-client/app/GroupHandlers.h>
#include <pelko-client/app/Handlers.h>
#include <pelko-client/app/ProductHandlers.h>
#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/ApplicationState.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>

#include <pelko-server/Application.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/service/DiscoveryServices.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-model/EntityContext.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelcommon-common/Singleton.h>

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace integration {

using namespace pelko::client;

// Generous: only a failing run waits this long.
constexpr int kPatienceMs = 30000;

inline bool until(const std::function<bool()>& done)
{
    return testsupport::processUntil(done, kPatienceMs);
}

class ServerApplication : public pelko::server::Application {
public:
    ServerApplication()
        : Application(argc, nullptr)
    {
    }
    static inline int argc = 0;
};

// The server stack, run; its discovery scans only the named ports (none: nothing is found).
class ProductServer {
public:
    explicit ProductServer(std::vector<std::string> ports = {}, std::chrono::milliseconds scanPeriod = std::chrono::hours(1))
    {
        app->create();
        app->run();
        context = app->getGlobals()->get<quibel::server::EntityContext>();
        // The driver service started a discovery over the machine's own ports; the devices that
        // the test offers take its place before the first client comes.
        discovery = pelko::server::test::discoveryOver(std::move(ports), scanPeriod);
        onWorker([&] {
            auto& drivers = service<pelko::server::DriverService>();
            if (const auto machine = drivers.discoveryService())
                machine->stop();
            drivers.setDiscoveryService(discovery);
            service<pelko::server::DiscoveredDeviceService>().loaded();
        });
        discovery->start();
    }
    ~ProductServer() { app->teardown(); }

    std::string endpoint() const { return app->getEndpoint(); }

    void onWorker(const std::function<void()>& body)
    {
        context->work([&body](quibel::server::EntityContext&) { body(); });
    }
    template <typename T>
    T& service()
    {
        return *context->services()->template get<T>();
    }
    quibel::server::Database& db() { return *context->db(); }

    std::shared_ptr<ServerApplication> app = std::make_shared<ServerApplication>();
    std::shared_ptr<quibel::server::EntityContext> context;
    std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discovery;
};

// Sits behind the product's handlers and keeps what the test waits for.
class Watch : public quibel::client::ActionHandler<ProjectChangedAction>,
              public quibel::client::ActionHandler<ResetProjectSpaceAction>,
              public quibel::client::ActionHandler<PEQFilterPointAddedOrChangedAction>,
              public quibel::client::ActionHandler<RelativeFaderAddedOrChangedAction>,
              public quibel::client::ActionHandler<GoOnlinePreviewedAction>,
              public quibel::client::ActionHandler<NotificationAddedOrChangedAction> {
public:
    struct Value {
        QUuid id;
        double value;
    };

    void handle(const ProjectChangedAction& action) override
    {
        const auto* response = dynamic_cast<const quibel::client::HuxResponse*>(action.message());
        projectResults.push_back(response ? int(response->status) : 0);
    }
    void handle(const ResetProjectSpaceAction&) override { ++resets; }
    void handle(const PEQFilterPointAddedOrChangedAction& action) override
    {
        if (action.payload())
            pointGains.push_back({action.payload()->getId(), action.payload()->getGain()});
    }
    void handle(const RelativeFaderAddedOrChangedAction& action) override
    {
        if (action.payload())
            faderGains.push_back({action.payload()->getId(), action.payload()->getGain()});
    }
    // Whether the client still waits for its reading once the product's handlers took an answer.
    void handle(const GoOnlinePreviewedAction&) override { previewPendingAfter.push_back(app && app->goOnlinePreviewPending()); }
    // Each notification the server sent, with the kind the client gave it.
    void handle(const NotificationAddedOrChangedAction& action) override
    {
        if (action.payload())
            notifications.push_back({action.payload()->getMessage(), app ? app->notificationKind() : -1,
                                     app ? app->notificationAmplifierId() : QString()});
    }
    struct Notice {
        QString message;
        int kind;
        QString amplifierId;
    };
    // The first notification whose message holds text; none when there is none.
    std::optional<Notice> notice(const QString& text) const
    {
        for (const Notice& n : notifications)
            if (n.message.contains(text))
                return n;
        return std::nullopt;
    }

    static bool has(const std::vector<Value>& values, const QUuid& id, double value)
    {
        for (const Value& v : values)
            if (v.id == id && v.value == value)
                return true;
        return false;
    }

    std::vector<int> projectResults;
    int resets = 0;
    std::vector<Value> pointGains;
    std::vector<Value> faderGains;
    std::vector<bool> previewPendingAfter;
    std::vector<Notice> notifications;
    ApplicationState* app = nullptr;
};

// The Hux client, whose answers may be made to time out sooner than the product waits.
class WaitingClient : public quibel::client::HuxClient {
public:
    using HuxClient::HuxClient;
    void addIncomingResponseHandler(const QUuid& uuid, std::chrono::milliseconds timeout,
                                    ResponseHandler handler) override
    {
        HuxClient::addIncomingResponseHandler(uuid, shortWait.count() > 0 ? shortWait : timeout, std::move(handler));
    }
    // Zero: the product's own time-outs.
    std::chrono::milliseconds shortWait{0};
};

class ProductClient {
public:
    explicit ProductClient(const std::string& endpoint)
    {
        registerServerEventHandlers(client, &dispatcher);
        client.connect(QString::fromStdString(endpoint));
        client.start();
        const HandlerContext context{&entities, &client, &dispatcher, &api};
        for (const auto& handler : makeProductHandlers(context))
            add(handler);
        dispatcher.registerHandler(&watch);
        app = entities.getByAlias<ApplicationState>(AppConstants::ALIAS_APPLICATIONSTATE);
        watch.app = app.data();
    }
    ~ProductClient()
    {
        dispatcher.deregisterHandler(&watch);
        // Handlers go before the request API they hold.
        for (const auto& h : handlers)
            dispatcher.deregisterHandler(h.data());
        handlers.clear();
        client.stop();
    }

    template <typename A>
    void dispatch(const A& action)
    {
        dispatcher.dispatch(action);
    }

    AmplifierRackSlot* slot(int index) const
    {
        return entities.getById<AmplifierRackSlot>(AppConstants::RACK_SLOT_IDS.at(index - 1)).data();
    }
    // A project is loaded, interaction is free and the rack screen shows its eight slots.
    bool ready() const
    {
        return app->serverApplicationState() == ServerApplicationStatus::LOADED && !app->blockInteraction() &&
               app->activeScreen() == Screen::RACK && app->getAmplifierRackSlots().size() == 8;
    }

    quibel::client::EntityContext entities;
    quibel::client::ActionDispatcher dispatcher;
    WaitingClient client{&dispatcher};
    Api api{&client};
    Watch watch;
    QSharedPointer<ApplicationState> app;

private:
    void add(const QSharedPointer<quibel::client::ActionHandlerBase>& handler)
    {
        handlers.push_back(handler);
        dispatcher.registerHandler(handler.data());
    }

    std::vector<QSharedPointer<quibel::client::ActionHandlerBase>> handlers;
};

// The audible preset a simulated amplifier holds.
inline quibel::devices::pelko::DEVICE_PRESET heldPreset(const quibel::devices::tbx::sim::PtyAmplifierSimulator& simulator)
{
    quibel::devices::pelko::DEVICE_PRESET preset{};
    if (const auto bytes = simulator.parameter(7, 0))
        std::memcpy(&preset, bytes->data(), std::min(bytes->size(), sizeof preset));
    return preset;
}

// A TBX parameter frame a simulated amplifier received: a read (1) or a write (2) of an object.
struct ParameterFrame {
    std::uint8_t kind;
    std::uint32_t objectId;
};

inline std::vector<ParameterFrame> parameterFrames(const quibel::devices::tbx::sim::PtyAmplifierSimulator& simulator)
{
    std::vector<ParameterFrame> frames;
    for (const auto& frame : simulator.receivedFrames()) {
        if (frame.size() < 20 || frame[1] != 3)
            continue;
        const std::uint32_t id = std::uint32_t(frame[12]) << 24 | std::uint32_t(frame[13]) << 16
            | std::uint32_t(frame[14]) << 8 | frame[15];
        frames.push_back({frame[4], id});
    }
    return frames;
}

// The id of the listed amplifier type of that model; null when none is listed.
inline QUuid typeOfModel(const ProductClient& c, const QString& model)
{
    for (const auto& row : c.app->getAmplifierTypes()) {
        auto type = c.entities.getById<AmplifierType>(row.id());
        if (type && type->model() == model)
            return type->id();
    }
    return {};
}

// The discovered device with a known type, once the rack screen lists one.
inline QSharedPointer<RackScreenDeviceDiscoveryEntry> discoveredDevice(ProductClient& c)
{
    QSharedPointer<RackScreenDeviceDiscoveryEntry> found;
    until([&] {
        for (const auto& row :
             c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)->rackScreenDeviceDiscoveryEntrys()->items()) {
            auto entry = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id());
            if (entry && !entry->typeId().isNull())
                found = entry;
        }
        return !found.isNull();
    });
    return found;
}

// The device dropped into slot 1, then beforeOnline, then the project taken online writing.
// Null when the slot never gets there.
inline AmplifierRackSlot* onlineInSlotOne(ProductClient& c, const QSharedPointer<RackScreenDeviceDiscoveryEntry>& found,
                                   const std::function<void()>& beforeOnline = [] {})
{
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
    AmplifierRackSlot* slot = c.slot(1);
    if (!until([&] { return slot->state() == AmplifierRackSlotState::DEVICE && slot->discovered(); }))
        return nullptr;
    beforeOnline();
    c.dispatch(GoOnlineAction(true));
    return until([&] { return c.app->online() && slot->online(); }) ? slot : nullptr;
}

// The server first (the client's first request needs its endpoint), the client gone first.
struct Stack {
    explicit Stack(std::vector<std::string> ports = {}, std::chrono::milliseconds scanPeriod = std::chrono::hours(1))
        : qt(testsupport::app())
        , server(std::move(ports), scanPeriod)
        , client(server.endpoint())
    {
    }
    QCoreApplication* qt;
    ProductServer server;
    ProductClient client;
};

} // namespace integration
