#include "HuxTestSupport.h"

#include <quibelserver-stack/IQuibelController.h>
#include <quibelserver-stack/IQuibelModule.h>

#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quibel::server;
using namespace huxtest;
using quibel::common::HuxStatus;
using State = Module::State;

namespace {

const boost::uuids::uuid ModuleId = uuidOf("39d94a34-246a-4f4a-a9ec-997ca69e0e96");
const auto RequestId = uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a60");

// Every state from OFF to SHUTDOWN by the shortest allowed path.
const State Walk[] = {Module::READY,
                      Module::CREATE,
                      Module::INITIALIZE,
                      Module::REGISTER_PLUGIN_INTERFACES,
                      Module::REGISTER_PLUGINS,
                      Module::PROJECT_LOAD,
                      Module::OPERATING_OFFLINE,
                      Module::DEREGISTER_PLUGINS,
                      Module::DEREGISTER_PLUGIN_INTERFACES,
                      Module::UNINITIALIZE,
                      Module::UNCREATE,
                      Module::SHUTDOWN};

class PlainModule : public IQuibelModule {
public:
    const boost::uuids::uuid& moduleId() const override { return ModuleId; }
};

// Answers GET with 404 through replyStatus.
class StatusController : public IQuibelController {
public:
    StatusController()
        : IQuibelController("status")
    {
    }
    void index(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        replyStatus(replier, request, HuxStatus::NOT_FOUND);
    }
};

// Records the six operations with the state they ran in; mounts a real controller.
class RecordingModule : public IQuibelModule {
public:
    explicit RecordingModule(std::shared_ptr<IHuxDispatcher> dispatcher = {})
        : m_dispatcher(std::move(dispatcher))
    {
    }
    const boost::uuids::uuid& moduleId() const override { return ModuleId; }

    std::vector<std::string> calls;
    std::string throwIn;

private:
    void record(const std::string& what)
    {
        calls.push_back(std::string(stateToString(getNextState())) + " " + what);
        if (what == throwIn)
            throw std::runtime_error(what);
    }
    void registerSerializers() override { record("registerSerializers"); }
    void deregisterSerializers() override { record("deregisterSerializers"); }
    void registerControllers() override
    {
        record("registerControllers");
        if (m_dispatcher)
            m_dispatcher->mount(m_controller);
    }
    void deregisterControllers() override
    {
        record("deregisterControllers");
        if (m_dispatcher)
            m_dispatcher->unmount(m_controller);
    }
    void registerServices() override { record("registerServices"); }
    void deregisterServices() override { record("deregisterServices"); }

    std::shared_ptr<IHuxDispatcher> m_dispatcher;
    std::shared_ptr<StatusController> m_controller = std::make_shared<StatusController>();
};

// On from the module's current state.
void walkTo(Module& module, State last)
{
    bool past = module.getCurrentState() == Module::OFF;
    for (const State s : Walk) {
        if (!past) {
            past = s == module.getCurrentState();
            continue;
        }
        ASSERT_TRUE(module.eventStatechange(s)) << Module::stateToString(s);
        if (s == last)
            return;
    }
}

} // namespace

TEST(IQuibelModule, PlugsInOnCreateAndOutOnUncreateInReverseOrder)
{
    auto module = std::make_shared<RecordingModule>();
    walkTo(*module, Module::SHUTDOWN);
    // Each call carries the state being moved to: entering CREATE, then leaving UNCREATE.
    const std::string create = Module::stateToString(Module::CREATE);
    const std::string shutdown = Module::stateToString(Module::SHUTDOWN);
    EXPECT_EQ(module->calls, (std::vector<std::string>{
                                 create + " registerControllers",
                                 create + " registerServices",
                                 create + " registerSerializers",
                                 shutdown + " deregisterSerializers",
                                 shutdown + " deregisterServices",
                                 shutdown + " deregisterControllers",
                             }));
}

TEST(IQuibelModule, ModuleWithoutPartsPassesThrough)
{
    auto module = std::make_shared<PlainModule>();
    walkTo(*module, Module::SHUTDOWN);
    EXPECT_EQ(module->getCurrentState(), Module::SHUTDOWN);
}

TEST(IQuibelModule, AFailingOperationLeavesTheHookAndSkipsTheRest)
{
    auto module = std::make_shared<RecordingModule>();
    module->throwIn = "registerServices";
    ASSERT_TRUE(module->eventStatechange(Module::READY));
    EXPECT_THROW(module->eventStatechange(Module::CREATE), std::runtime_error);
    EXPECT_EQ(module->calls.size(), 2u);
    EXPECT_EQ(module->calls.back(), std::string(Module::stateToString(Module::CREATE)) + " registerServices");
}

TEST(IQuibelModule, ControllersServeExactlyWhileTheModuleIsCreated)
{
    auto server = std::make_shared<HuxServer>();
    server->start();
    auto module = std::make_shared<RecordingModule>(server);
    RawPeer peer(server->getEndpoint());
    const Frames get = requestFrames(1, RequestId, "status", "");
    const Frames notFound{bytes({2}), bytes({2}), uuidBytes(RequestId), bytes({0x94, 0x01}), bytes({1}), ""};
    const Frames version{bytes({2}), bytes({4}), bytes({2}), "HUXServer v0.1"};

    peer.send(get);
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{version});
    walkTo(*module, Module::CREATE);
    peer.send(get);
    EXPECT_EQ(peer.untilVersionAnswer(), (std::vector<Frames>{notFound, version}));
    walkTo(*module, Module::SHUTDOWN);
    peer.send(get);
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{version});
    server->stop(true);
}

TEST(ReplyStatus, GoneReplierSendsNothing)
{
    std::weak_ptr<IHuxReplier> gone;
    {
        auto server = std::make_shared<HuxServer>();
        gone = server;
    }
    auto request = std::make_shared<HuxRequest>();
    request->uuid = RequestId;
    EXPECT_NO_THROW(replyStatus(gone, request, HuxStatus::NOT_FOUND));
}

TEST(IQuibelController, EntityContextIsEmptyUntilInjectedAndSharedByCopies)
{
    StatusController controller;
    EXPECT_EQ(controller.entityContext(), nullptr);
    const auto first = std::make_shared<EntityContext>();
    const auto second = std::make_shared<EntityContext>();
    controller.inject(first);
    EXPECT_EQ(controller.entityContext(), first);
    controller.inject(second);
    EXPECT_EQ(controller.entityContext(), second);
    const StatusController copy(controller);
    EXPECT_EQ(copy.entityContext(), second);
    EXPECT_EQ(copy.resourceName(), "status");
}
