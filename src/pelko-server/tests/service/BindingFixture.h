#pragma once
// The driver rig with drivers that have the live-binding side, the type and discovery services,
// and one amplifier made the way a client's edit makes it.

#include "../driver/DriverFixture.h"
#include "LinkedFakeDriver.h"

#include <pelko-server/service/DiscoveryServices.h>

#include <quibelserver-application/Notification.h>

#include <future>

namespace pelko::server::test {

class BindingTest : public DriverTest {
protected:
    void SetUp() override
    {
        fakeDrivers = false;
        DriverTest::SetUp();
        onWorker([this] {
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            const auto resolver = context->services();
            resolver->add(std::make_shared<AmplifierTypeService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<DiscoveredDeviceService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<FirmwareUpdateService>(context->db(), context->zg(), loop, resolver.get()));
            service<DriverService>().setFactory([this](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) {
                auto fake = std::make_shared<LinkedFakeDriver>(id, protocol);
                linked.push_back(fake);
                return fake;
            });
            service<AmplifierTypeService>().load(project);
            service<SystemSettingService>().getOrCreateSystemSetting();
            amplifier = service<AmplifierService>().createAmplifier("SN1", USB_TBX);
            fake = linked.back();
            for (AmplifierChannel* channel : amplifier->channels())
                channels[channel->getIndex()] = channel;
            notices = db().onAdd<quibel::server::Notification>(
                [this](quibel::server::Notification* notice) { notifications.push_back(notice->getMessage()); });
        });
        fake->clearSets();
    }

    void TearDown() override
    {
        notices.disconnect();
        fake.reset();
        linked.clear();
        DriverTest::TearDown();
    }

    // Waits until every job posted before has run.
    void drain()
    {
        onWorker([] {});
    }

    // Raises on the driver's own thread, then lets the worker apply what it posted.
    void fromDevice(const std::function<void(LinkedFakeDriver&)>& raise)
    {
        fake->fromDevice([this, &raise] { raise(*fake); });
        drain();
    }

    // Holds the worker until release(): what is posted meanwhile waits in the queue.
    void hold()
    {
        m_release = std::promise<void>();
        std::promise<void> running;
        auto started = running.get_future();
        context->post([this, &running](quibel::server::EntityContext&) {
            auto released = m_release.get_future();
            running.set_value();
            released.wait();
        });
        started.wait();
    }
    void release()
    {
        m_release.set_value();
        drain();
    }

    Amplifier* amplifier = nullptr;
    AmplifierChannel* channels[2] = {nullptr, nullptr};
    std::shared_ptr<LinkedFakeDriver> fake;
    std::vector<std::shared_ptr<LinkedFakeDriver>> linked;
    std::vector<std::string> notifications;
    boost::signals2::connection notices;

private:
    std::promise<void> m_release;
};

} // namespace pelko::server::test
