#pragma once
// The 23 entity controllers mounted on a real Hux server, with a real entity worker, the
// product serializers, every product service and the subscription service; one raw peer.

#include "TestPeer.h"

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/ServiceRegistration.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-stack/SubscriptionService.h>

#include <flatbuffers/flatbuffers.h>

#include <functional>
#include <memory>
#include <string>

namespace pelko::server::test {

constexpr int GET = 1, PUT = 2, POST = 3, DEL = 4, SUB = 5, UNSUB = 6;
constexpr int CHANGED = 1;

class ControllerRig {
public:
    ControllerRig()
    {
        using namespace quibel::server;
        hux->start();
        context->start();
        std::weak_ptr<IHuxReplier> replier = hux;
        onWorker([&] {
            registerAllSerializers(context->db());
            registerModuleServices(context);
            QueuedAccessor<EntityContext>* loop = context.get();
            auto subscriptions =
                std::make_shared<SubscriptionService>(context->db(), context->zg(), loop, context->services().get());
            subscriptions->setReplier(replier);
            context->services()->add(subscriptions);
            subscriptions->afterLoad();
        });
        for (const auto& controller : createEntityControllers()) {
            controller->inject(context);
            hux->mount(controller);
        }
        peer = std::make_unique<apptest::Peer>(hux->getEndpoint());
        peer->hello();
    }
    ~ControllerRig()
    {
        peer.reset();
        hux->stop(true);
        context->stop();
    }

    void onWorker(const std::function<void()>& body)
    {
        context->work([&body](quibel::server::EntityContext&) { body(); });
    }
    template <typename T>
    T& service()
    {
        return *context->services()->get<T>();
    }
    quibel::server::Database& db() { return *context->db(); }

    // Everything the server did for the requests sent so far: the Hux thread has handled them
    // and the worker has run their jobs.
    void settle()
    {
        peer->sync();
        onWorker([] {});
        peer->sync();
    }

    std::shared_ptr<quibel::server::HuxServer> hux = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    std::unique_ptr<apptest::Peer> peer;

};

// An update table as a client writes it: defaults forced, only the fields the case sets.
inline std::string tableBytes(const std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)>& build)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.ForceDefaults(true);
    builder.Finish(flatbuffers::Offset<void>(build(builder)));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

} // namespace pelko::server::test
