#pragma once
// The product server application as the launcher runs it, with fake drivers made through the
// driver service's factory, a dispatcher in front of the Hux server that records every mount
// and unmount, and one raw peer.

#include "../driver/FakeDriver.h"
#include "TestPeer.h"

#include <pelko-server/Application.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/Entities.h>

#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-hux/IHuxController.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-module/RootModule.h>
#include <quibelserver-stack/SubscriptionService.h>

#include <quibelcommon-common/Singleton.h>

#include <flatbuffers/flatbuffers.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace pelko::server::test {

constexpr int GET = 1, PUT = 2, POST = 3, DEL = 4;

// Forwards to the Hux server and keeps the resource names, in order.
class RecordingDispatcher : public quibel::server::IHuxDispatcher {
public:
    explicit RecordingDispatcher(std::shared_ptr<quibel::server::IHuxDispatcher> target)
        : m_target(std::move(target))
    {
    }
    std::vector<std::string> mounted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mounted;
    }
    std::vector<std::string> unmounted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unmounted;
    }

protected:
    void doMount(std::shared_ptr<quibel::server::IHuxController> controller) override
    {
        record(m_mounted, controller->resourceName());
        m_target->mount(std::move(controller));
    }
    void doUnmount(std::shared_ptr<quibel::server::IHuxController> controller) override
    {
        record(m_unmounted, controller->resourceName());
        m_target->unmount(std::move(controller));
    }
    void doDispatch(const std::shared_ptr<quibel::server::HuxRequest>& request) override { m_target->dispatch(request); }
    void doControl(const std::shared_ptr<quibel::server::HuxControlMessage>& message) override
    {
        m_target->control(message);
    }

private:
    void record(std::vector<std::string>& list, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list.push_back(name);
    }

    std::shared_ptr<quibel::server::IHuxDispatcher> m_target;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_mounted;
    std::vector<std::string> m_unmounted;
};

class ProductApplication : public Application {
public:
    ProductApplication()
        : Application(argc, nullptr)
    {
    }
    using Application::doLoadModules;
    using Application::getRoot;
    static inline int argc = 0;
};

class ProductServer {
public:
    // With fakeDrivers false the product's own drivers are made, offline, reading and writing
    // their files as a show's do.
    explicit ProductServer(bool fakeDrivers = true)
    {
        app->create();
        const auto globals = app->getGlobals();
        recorder = std::make_shared<RecordingDispatcher>(globals->get<quibel::server::IHuxDispatcher>());
        globals->add<quibel::server::IHuxDispatcher>(recorder);
        app->run();
        context = globals->get<quibel::server::EntityContext>();
        onWorker([this, fakeDrivers] {
            if (!fakeDrivers)
                return;
            context->services()->get<DriverService>()->setFactory(
                [this](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) {
                    auto fake = std::make_shared<FakeDriver>(id, protocol);
                    std::lock_guard<std::mutex> lock(m_madeMutex);
                    m_made.push_back(fake);
                    return fake;
                });
        });
        peer = std::make_unique<apptest::Peer>(app->getEndpoint());
        peer->hello();
        peer->events().clear();
    }
    ~ProductServer() { teardown(); }

    void teardown()
    {
        peer.reset();
        if (app)
            app->teardown();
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

    std::vector<std::shared_ptr<FakeDriver>> made()
    {
        std::lock_guard<std::mutex> lock(m_madeMutex);
        return m_made;
    }

    // The recording dispatcher publishes nothing: from now on the entities' events go out
    // through the Hux server itself.
    void publishEvents()
    {
        const auto hux = app->getGlobals()->get<quibel::server::HuxServer>();
        onWorker([&] { service<quibel::server::SubscriptionService>().setReplier(hux); });
    }

    // What the server did for everything sent so far: requests handled and their jobs run.
    void settle()
    {
        peer->sync();
        onWorker([] {});
        peer->sync();
    }

    std::shared_ptr<ProductApplication> app = std::make_shared<ProductApplication>();
    std::shared_ptr<RecordingDispatcher> recorder;
    std::shared_ptr<quibel::server::EntityContext> context;
    std::unique_ptr<apptest::Peer> peer;

private:
    std::mutex m_madeMutex;
    std::vector<std::shared_ptr<FakeDriver>> m_made;
};

// One field of a request table by its field number.
struct Field {
    int number;
    std::variant<bool, std::int32_t, std::uint32_t, double, std::string, std::int16_t, float> value;
};

// The same by the table's generated VT_ offset.
inline Field at(flatbuffers::voffset_t vt, decltype(Field::value) value)
{
    return Field{(vt - 4) / 2, std::move(value)};
}

// A table as a client builds it; with forceDefaults false a scalar equal to its default is left out.
inline std::string table(const std::vector<Field>& fields, bool forceDefaults = true)
{
    flatbuffers::FlatBufferBuilder b;
    b.ForceDefaults(forceDefaults);
    std::vector<flatbuffers::Offset<flatbuffers::String>> texts;
    for (const Field& f : fields)
        texts.push_back(std::holds_alternative<std::string>(f.value) ? b.CreateString(std::get<std::string>(f.value))
                                                                     : flatbuffers::Offset<flatbuffers::String>());
    const auto start = b.StartTable();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto vt = static_cast<flatbuffers::voffset_t>(4 + 2 * fields[i].number);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    b.AddOffset(vt, texts[i]);
                else if constexpr (std::is_same_v<V, bool>)
                    b.AddElement<std::uint8_t>(vt, v ? 1 : 0, 0);
                else
                    b.AddElement<V>(vt, v, V{});
            },
            fields[i].value);
    }
    b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start)));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

} // namespace pelko::server::test
