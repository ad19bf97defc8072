// The driver's object queues and the generic device bases.
#include <quibeldevices-pelko/Device.h>
#include <quibeldevices-pelko/ObjectMessageQueue.h>

#include <boost/uuid/string_generator.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace quibel::devices;
using common::IObject;

namespace {

struct Plain : IObject {
    explicit Plain(int index) : IObject(0, index) {}
    bool test() override { return false; }
    bool fetch() override { return false; }
    void update() override {}
};

std::vector<int> drain(common::ObjectMessageQeue<IObject>& queue)
{
    std::vector<int> order;
    while (auto object = queue.tryPop())
        order.push_back(object->index);
    return order;
}

const boost::uuids::uuid kId = boost::uuids::string_generator()("0b7e2f36-1c55-4b8e-9b2a-6a1f0c9d4e21");

} // namespace

TEST(ObjectMessageQueue, KeepsArrivalOrderWithoutDuplicates)
{
    common::ObjectMessageQeue<IObject> queue;
    std::vector<std::shared_ptr<IObject>> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(std::make_shared<Plain>(i));

    for (int i : {2, 0, 2, 3, 0, 1})
        queue.push(objects[i]);
    EXPECT_EQ(queue.size(), 4u);
    queue.remove(objects[3]);
    queue.remove(objects[3]); // not queued any more: nothing happens
    EXPECT_EQ(drain(queue), (std::vector<int>{2, 0, 1}));

    // A popped object may be queued again and goes to the back.
    queue.push(objects[0]);
    queue.push(objects[1]);
    EXPECT_EQ(queue.pop()->index, 0);
    queue.push(objects[0]);
    EXPECT_EQ(drain(queue), (std::vector<int>{1, 0}));

    EXPECT_EQ(queue.tryPop(), nullptr);
    EXPECT_EQ(queue.pop(), nullptr);
}

TEST(ObjectMessageQueue, ClearDropsThePendingWrites)
{
    auto queued = std::make_shared<Plain>(0);
    auto other = std::make_shared<Plain>(1);
    queued->writePending = true;
    other->writePending = true;
    {
        common::ObjectMessageQeue<IObject> queue;
        queue.push(queued);
        queue.clear();
        EXPECT_EQ(queue.size(), 0u);
        // Destroying a queue releases its objects as they are.
        queue.push(other);
    }
    EXPECT_FALSE(queued->writePending);
    EXPECT_TRUE(other->writePending);
    EXPECT_EQ(other.use_count(), 1);
}

namespace {

struct CountingDevice : common::Device {
    CountingDevice() : Device(kId) {}
    ~CountingDevice() override { goOffline(); }
    void RunLoop(bool readConfiguration) override
    {
        lastFlag = readConfiguration;
        ++runs;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> lastFlag{false};
};

} // namespace

TEST(Device, StartsOfflineWithEmptyQueues)
{
    CountingDevice device;
    EXPECT_EQ(device.state, common::OFFLINE);
    EXPECT_EQ(device.getId(), kId);
    EXPECT_TRUE(device.connection.empty());
    EXPECT_FALSE(device.running);
    EXPECT_FALSE(device.goingOffline);
    EXPECT_FALSE(device.stopAfterSleep);
    EXPECT_TRUE(device.objects.empty());
    EXPECT_EQ(device.readQueue.size() + device.writeQueue.size(), 0u);

    AmplifierDevice amplifier;
    EXPECT_EQ(amplifier.dspQueue.size() + amplifier.deviceSettingQueue.size() + amplifier.parameterPollQueue.size(),
              0u);
    EXPECT_EQ(amplifier.lastDspWrite + amplifier.lastDeviceSettingWrite + amplifier.lastParameterPoll, 0);
    EXPECT_FALSE(amplifier.processDSPQueue());
    EXPECT_FALSE(amplifier.processDeviceSettingQueue());
    EXPECT_FALSE(amplifier.processParameterPollQueue(std::chrono::steady_clock::now()));
}

TEST(Device, BaseThreadRunsTheLoopUntilOffline)
{
    CountingDevice device;
    device.setConnection("SN-1");
    EXPECT_EQ(device.connection, "SN-1");

    EXPECT_TRUE(device.goOnline(true));
    EXPECT_TRUE(device.running);
    device.goOffline();
    EXPECT_EQ(device.runs, 1);
    EXPECT_TRUE(device.lastFlag);
    EXPECT_FALSE(device.running);
    EXPECT_TRUE(device.goingOffline);
    EXPECT_TRUE(device.stopAfterSleep);

    // Connected devices are left alone; a sleeping one starts again.
    device.stateChanged(common::CONNECTING, "", 0.0f);
    EXPECT_TRUE(device.goOnline(false));
    EXPECT_FALSE(device.running);
    device.stateChanged(common::GOTO_SLEEP, "", 0.0f);
    EXPECT_TRUE(device.goOnline(false));
    device.goOffline();
    EXPECT_EQ(device.runs, 2);
    EXPECT_FALSE(device.lastFlag);
}
