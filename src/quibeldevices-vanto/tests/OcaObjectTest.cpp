/*
 * Runs the wrapper objects against a simulated device over a loopback connection. The tests
 * compare three places: the wrapper's cached value, the simulator's property and the commands the
 * simulator recorded. Synchronous calls return with their result, while asynchronous ones and
 * notifications complete when the controller runs, so those tests pump it through runUntil. A
 * notification passes from the controller to a handler on the root block, then to EventTable, and
 * on to the callback that the wrapper registered under session and emitter.
 */
#include <quibeldevices-vanto/OcaObjects.h>

#include <aes70-simulator/Ocp1DeviceSimulator.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono_literals;
using namespace quibel::devices::vanto;
using aes70::sim::Ocp1DeviceSimulator;
namespace common = quibel::devices::common;

namespace {
// The numbers count up from 30001, so kMute is 30002 and kSwitch 30015. kGain has to keep its
// value, because the golden PDU test spells it out in bytes.
enum : OcaONo {
    kGain = 30001,
    kMute,
    kBoolean,
    kBitstring,
    kLevel,
    kPolarity,
    kDynamics,
    kGenerator,
    kUint32,
    kDelay,
    kFloatActuator,
    kTemperature,
    kTemperatureSensor,
    kInt16,
    kSwitch,
};

// Pumps the controller until done holds or the timeout passes. The condition is checked before the
// first pass, so one that already holds costs no pass. The deadline is looked at between passes,
// so the wait can overrun it by one pass. The steady clock keeps changes of the system time out of
// the measurement.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        OcaCommandHandlerController::GetInstance().Run(20);
    }
    return true;
}

// The event table of the network service, with its local handlers on the root block.
class EventTable : public IVantoService {
public:
    // The wrappers use the event table only.
    void setConfigFileWidthFullPathName(const std::string&) override {}
    bool start() override { return true; }
    bool stop() override { return true; }
    ServiceInformation getServiceInformation(std::string) override { return {}; }
    std::list<ServiceInformation> getServiceInformationList() override { return {}; }
    bool isRunning() const override { return true; }
    std::shared_ptr<OcaServiceInformation> getOcaServiceInformation(std::string) override { return nullptr; }
    void AddSessionHandlerObject(std::uint16_t, IOcaDevice*) override {}
    void RemoveSessionHandlerObject(std::uint16_t) override {}
    bool AddOcaObject(OcaRoot&) override { return true; }
    void RemoveOcaObject(std::uint32_t) override {}
    // A second registration under the same key replaces the first, so a key has one callback at
    // most.
    void AddEventObject(const EventObjectKey& key, boost::any callback) override { callbacks[key] = std::move(callback); }
    void RemoveEventObject(const EventObjectKey& key) override { callbacks.erase(key); }
    bool EventObject(const EventObjectKey& key, boost::any& callback) override
    {
        auto it = callbacks.find(key);
        if (it == callbacks.end())
            return false;
        // Hands out a copy, so the caller can still call it after the entry has been erased.
        callback = it->second;
        return true;
    }
    template <typename T>
    void dispatch(OcaSessionID session, OcaONo emitter, const T& value)
    {
        // Counted before the lookup, so events without a matching callback count too. A test can
        // therefore wait for a notification that is expected to change nothing.
        ++delivered;
        boost::any callback;
        if (!EventObject(EventObjectKey(session, emitter), callback))
            return;
        // The pointer form of any_cast gives null unless the stored type is exactly
        // std::function<void(T)>. A float callback is thus skipped when T is OcaMuteState, without
        // an exception.
        if (auto* f = boost::any_cast<std::function<void(T)>>(&callback))
            (*f)(value);
    }
    std::map<EventObjectKey, boost::any> callbacks;
    int delivered = 0;
};

// Passes session and emitter on with the value, so one handler can serve several gain objects: the
// table's key tells them apart.
struct GainHandler : OcaGainProxy::EventHandler {
    explicit GainHandler(EventTable& t) : EventHandler(GAIN_EVENT_HANDLER_ONO, false, "GainEventHandler"), table(t) {}
    void OnGainChanged(OcaSessionID s, const OcaBlob&, OcaONo emitter, OcaDB v) override { table.dispatch(s, emitter, v); }
    EventTable& table;
};
struct MuteHandler : OcaMuteProxy::EventHandler {
    explicit MuteHandler(EventTable& t) : EventHandler(MUTE_EVENT_HANDLER_ONO, false, "MuteEventHandler"), table(t) {}
    void OnStateChanged(OcaSessionID s, const OcaBlob&, OcaONo emitter, OcaMuteState v) override
    {
        table.dispatch(s, emitter, v);
    }
    EventTable& table;
};

// Makes a wrapper with a cached float and reads its cached float back.
struct FloatOps {
    // Hides the concrete wrapper class, so that wrappers of different types fit into one list of
    // cases.
    std::function<std::unique_ptr<common::IObject>(const std::uint16_t&, OcaONo, float)> make;
    std::function<float(common::IObject&)> fetch;
};
// The second function casts back to T without a check, so it may be used only on an object that
// came from the make function of the same pair.
template <typename T>
FloatOps floatOps()
{
    return {[](const std::uint16_t& s, OcaONo o, float v) -> std::unique_ptr<common::IObject> {
                auto object = std::make_unique<T>(s, o, 0, 0);
                object->updateValue(v);
                return object;
            },
            [](common::IObject& o) { return static_cast<T&>(o).fetchValue(); }};
}

// One float wrapper over the simulator's property of one object.
struct FloatCase {
    const char* what;
    FloatOps ops;
    OcaONo ono;
    OcaPropertyID property;
};

// Keeps the sessions in the order of the reports, so a test can see both which session was lost
// and that it was reported once.
struct LostDelegate : IConnectionLostDelegate {
    std::vector<OcaSessionID> lost;
    void ConnectionLost(OcaSessionID s) override { lost.push_back(s); }
};

// The controller and the root block are shared by the whole process and outlive the fixture, so
// TearDown has to take back what SetUp registered with them.
class OcaObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::pair<const char*, OcaONo>> objects = {
            {"Gain", kGain},
            {"Mute", kMute},
            {"BooleanActuator", kBoolean},
            {"BitstringActuator", kBitstring},
            {"AudioLevelSensor", kLevel},
            {"Polarity", kPolarity},
            {"Dynamics", kDynamics},
            {"SignalGenerator", kGenerator},
            {"Uint32Sensor", kUint32},
            {"Delay", kDelay},
            {"Float32Actuator", kFloatActuator},
            {"TemperatureActuator", kTemperature},
            {"TemperatureSensor", kTemperatureSensor},
            {"Int16Sensor", kInt16},
            {"Switch", kSwitch},
        };
        for (const auto& [cls, ono] : objects)
            ASSERT_TRUE(sim.addObject(cls, ono));
        ASSERT_TRUE(sim.start());
        auto& c = OcaCommandHandlerController::GetInstance();
        ASSERT_TRUE(c.Initialize(2048));
        c.SetHeartbeatTime(0);
        c.RegisterConnectionLostDelegate(&lostDelegate);
        // Both handlers are added before Connect, so they are in place before a notification of
        // this session can arrive.
        ASSERT_TRUE(OcaBlock::GetRootBlock().AddObject(gainHandler));
        ASSERT_TRUE(OcaBlock::GetRootBlock().AddObject(muteHandler));
        session = c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "sim", false, ""));
        // Session number 0 means no connection; a later test uses it on purpose for a wrapper
        // without one.
        ASSERT_NE(session, 0);
    }
    void TearDown() override
    {
        auto& c = OcaCommandHandlerController::GetInstance();
        c.Disconnect(session);
        // This pass runs before the delegate and the handlers are withdrawn, so whatever it still
        // delivers finds them in place.
        c.Run(0);
        c.UnregisterConnectionLostDelegate(&lostDelegate);
        // The handlers are members of the fixture and end with it, so the root block must let go
        // of them first.
        OcaBlock::GetRootBlock().RemoveObject(GAIN_EVENT_HANDLER_ONO);
        OcaBlock::GetRootBlock().RemoveObject(MUTE_EVENT_HANDLER_ONO);
    }
    // The parameter bytes of the last command the device received.
    std::vector<OcaUint8> lastParameters() const { return sim.receivedCommands().back().parameters.bytes; }

    Ocp1DeviceSimulator sim;
    // Declared before the handlers, which keep a reference to it. Members are destroyed in reverse
    // order, so the table outlives both.
    EventTable table;
    GainHandler gainHandler{table};
    MuteHandler muteHandler{table};
    LostDelegate lostDelegate;
    std::uint16_t session = 0;
};
} // namespace

TEST_F(OcaObjects, SynchronousGetAndSetOfAGain)
{
    GainObject gain(session, kGain, common::DSP_QUEUE, 2);
    EXPECT_EQ(gain.objectId(), kGain);
    EXPECT_EQ(gain.index, 2);
    EXPECT_EQ(gain.flags, common::DSP_QUEUE);
    gain.updateValue(-6.0f);
    EXPECT_EQ(gain.SendSync(), common::OK);
    EXPECT_EQ(sim.value<float>(kGain, OcaMethods::GainGainProperty), -6.0f);
    // The device gets a value other than the cached -6, so a read that left the cache alone would
    // be noticed.
    sim.setValue(kGain, OcaMethods::GainGainProperty, -9.5f);
    EXPECT_EQ(gain.ReadSync(), common::OK);
    EXPECT_EQ(gain.fetchValue(), -9.5f);
    EXPECT_EQ(gain.minimum(), -144.0f);
    EXPECT_EQ(gain.maximum(), 20.0f);
}

TEST_F(OcaObjects, FailedRequestsKeepTheDeviceStatus)
{
    GainObject gain(session, kGain, 0, 0);
    // 30 is above the gain's maximum of 20, so the device answers with an error status.
    gain.updateValue(30.0f);
    EXPECT_EQ(gain.SendSync(), common::REQUEST_FAILED);
    EXPECT_EQ(gain.objectStatus(), static_cast<std::uint32_t>(OcaStatus::ParameterOutOfRange));
    // A refused synchronous write is over. If the flag stayed set, the ReadSync below would be
    // turned away as WRITE_PENDING and would not bring back the device's own error.
    EXPECT_FALSE(gain.writePending);
    sim.setMethodStatus(kGain, OcaMethods::GainGetGain, OcaStatus::DeviceError);
    EXPECT_EQ(gain.ReadSync(), common::REQUEST_FAILED);
    EXPECT_EQ(gain.objectStatus(), static_cast<std::uint32_t>(OcaStatus::DeviceError));
    EXPECT_EQ(gain.fetchValue(), 30.0f) << "a failed read keeps the cached value";

    std::uint16_t noSession = 0;
    GainObject unconnected(noSession, kGain, 0, 0);
    EXPECT_EQ(unconnected.ReadSync(), common::REQUEST_FAILED);
    // The two flags part here: writePending marks a value that is not confirmed yet,
    // waitingForWriteResult a command that is under way. Without a session no command leaves, so
    // only the first is set.
    EXPECT_EQ(unconnected.SendAsync(), common::SEND_NOT_STARTED);
    EXPECT_TRUE(unconnected.writePending) << "the flag stays set when the write could not start";
    EXPECT_FALSE(unconnected.waitingForWriteResult());
}

TEST_F(OcaObjects, AsynchronousSetCompletesInTheProcessingPass)
{
    GainObject gain(session, kGain, 0, 0);
    gain.updateValue(-12.0f);
    EXPECT_EQ(gain.SendAsync(), common::OK);
    // The result is taken in during a controller pass and none has run since the send, so both
    // flags are still set even if the device has already answered.
    EXPECT_TRUE(gain.writePending);
    EXPECT_TRUE(gain.waitingForWriteResult());
    ASSERT_TRUE(runUntil([&] { return !gain.waitingForWriteResult(); }));
    EXPECT_FALSE(gain.writePending);
    EXPECT_EQ(gain.asyncResult(), common::OK);
    EXPECT_EQ(sim.value<float>(kGain, OcaMethods::GainGainProperty), -12.0f);

    sim.setValue(kGain, OcaMethods::GainGainProperty, 3.0f);
    EXPECT_EQ(gain.ReadAsync(), common::OK);
    EXPECT_TRUE(gain.waitingForReadResult());
    ASSERT_TRUE(runUntil([&] { return !gain.waitingForReadResult(); }));
    EXPECT_EQ(gain.fetchValue(), 3.0f);

    gain.updateValue(99.0f);
    // OK says only that the command was started. The refusal of 99, above the maximum of 20,
    // arrives later through asyncResult.
    EXPECT_EQ(gain.SendAsync(), common::OK);
    ASSERT_TRUE(runUntil([&] { return !gain.waitingForWriteResult(); }));
    EXPECT_EQ(gain.asyncResult(), common::SEND_FAILED);
    EXPECT_FALSE(gain.writePending) << "a refused write is confirmed, not left pending";
}

TEST_F(OcaObjects, ReadDuringAnUnconfirmedWriteIsRefusedWithoutTraffic)
{
    GainObject gain(session, kGain, 0, 0);
    gain.updateValue(-1.0f);
    ASSERT_EQ(gain.SendAsync(), common::OK);
    // The device has answered, but no processing pass has confirmed the write yet.
    ASSERT_TRUE(sim.waitFor([&] { return sim.receivedCommands().size() == 1; }, 5s));
    // Until a pass confirms the write, a read could replace the cached -1 with a value from the
    // device. Both kinds of read are therefore turned away before a command leaves, which the
    // unchanged count of 1 shows.
    EXPECT_EQ(gain.ReadSync(), common::WRITE_PENDING);
    EXPECT_EQ(gain.ReadAsync(), common::WRITE_PENDING);
    EXPECT_EQ(sim.receivedCommands().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return !gain.writePending; }));
    EXPECT_EQ(gain.ReadSync(), common::OK);
}

TEST_F(OcaObjects, ForeignCompletionHandleChangesNothing)
{
    GainObject gain(session, kGain, 0, 0);
    // Set by hand, so that a callback wrongly taken for the wrapper's own would be seen to clear
    // it. Neither 0 nor 424242 is the handle of a command this wrapper has sent.
    gain.writePending = true;
    gain.CommandCallback(0, nullptr);
    gain.CommandCallback(424242, nullptr);
    EXPECT_TRUE(gain.writePending);
    EXPECT_EQ(gain.asyncResult(), common::OK);
    EXPECT_EQ(gain.objectStatus(), 0u);
}

TEST_F(OcaObjects, PropertyChangedNotificationReachesTheWrapper)
{
    GainObject gain(session, kGain, 0, 0);
    int changes = 0;
    gain.changed.connect([&] { ++changes; });
    ASSERT_EQ(gain.Subscribe(&table), common::OK);
    EXPECT_TRUE(gain.isSubscribed());
    EXPECT_EQ(sim.subscriptionCount(), 1u);
    // Subscribing is itself a command, addressed to the device's subscription manager and not to
    // the gain object.
    const auto add = sim.receivedCommands().back();
    EXPECT_EQ(add.targetONo, OCA_SUBSCRIPTION_MANAGER_ONO);
    EXPECT_EQ(add.methodId, OcaMethods::SubscriptionManagerAddSubscription);

    sim.setValue(kGain, OcaMethods::GainGainProperty, -3.0f);
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));
    EXPECT_EQ(gain.fetchValue(), -3.0f);

    // While a write waits for confirmation the device's value is not taken.
    gain.writePending = true;
    sim.setValue(kGain, OcaMethods::GainGainProperty, -4.0f);
    // Waits on the delivery count because changes is expected to stay at 1. A count of 2 proves
    // that the second notification did arrive and was dropped, and is not merely still on its way.
    ASSERT_TRUE(runUntil([&] { return table.delivered == 2; }));
    EXPECT_EQ(gain.fetchValue(), -3.0f);
    EXPECT_EQ(changes, 1);

    // A float callback is not for the mute handler.
    sim.setValue(kMute, OcaMethods::MuteStateProperty, OcaMuteState::Muted);
    EXPECT_EQ(gain.Unsubscribe(&table), common::OK);
    EXPECT_FALSE(gain.isSubscribed());
    // The entry is erased together with the subscription, so a late notification finds no callback
    // to run.
    EXPECT_TRUE(table.callbacks.empty());
}

TEST_F(OcaObjects, SubscriptionRefusals)
{
    GainObject gain(session, kGain, 0, 0);
    EXPECT_EQ(gain.Unsubscribe(&table), common::OK) << "never subscribed";
    EXPECT_EQ(gain.Subscribe(nullptr), common::SUBSCRIBE_FAILED);
    sim.setMethodStatus(OCA_SUBSCRIPTION_MANAGER_ONO, OcaMethods::SubscriptionManagerAddSubscription,
                        OcaStatus::ProcessingFailed);
    // The device refuses the subscription here. The table has to be empty afterwards, since an
    // entry left behind would stand for a subscription that does not exist.
    EXPECT_EQ(gain.Subscribe(&table), common::SUBSCRIBE_FAILED);
    EXPECT_FALSE(gain.isSubscribed());
    EXPECT_TRUE(table.callbacks.empty());

    Uint32SensorObject sensor(session, kUint32, 0, 0);
    EXPECT_EQ(sensor.Subscribe(&table), common::OK) << "a wrapper without events keeps the base";
    // OK together with false means that the return code alone does not tell a caller whether
    // notifications will come.
    EXPECT_FALSE(sensor.isSubscribed());
}

TEST_F(OcaObjects, DestroyedWrapperUnsubscribesAndGetsNoCallback)
{
    auto mute = std::make_unique<MuteObject>(session, kMute, 0, 0);
    ASSERT_EQ(mute->Subscribe(&table), common::OK);
    ASSERT_EQ(table.callbacks.size(), 1u);
    boost::any kept = table.callbacks.begin()->second; // a copy the worker may still hold
    // The function in kept outlives the wrapper, so it has to find out for itself that the wrapper
    // is gone. Through a bare pointer, the call below would touch freed memory.
    mute.reset();
    EXPECT_TRUE(table.callbacks.empty());
    // The reference form of any_cast throws on another type, so this line also checks the exact
    // type under which the wrapper registered its callback.
    boost::any_cast<std::function<void(OcaMuteState)>>(kept)(OcaMuteState::Muted); // reaches nothing
}

TEST_F(OcaObjects, MuteTravelsAsItsStateNumber)
{
    MuteObject mute(session, kMute, 0, 0);
    // The device knows 1 for muted and 2 for unmuted, while the wrapper's value is a bool. A new
    // wrapper holds 0, which is neither of the two.
    EXPECT_FALSE(mute.fetchValue()) << "state 0 reads as unmuted";
    mute.updateValue(true);
    EXPECT_EQ(mute.SendSync(), common::OK);
    EXPECT_EQ(lastParameters(), std::vector<OcaUint8>{1});
    sim.setValue(kMute, OcaMethods::MuteStateProperty, OcaMuteState::Unmuted);
    EXPECT_EQ(mute.ReadSync(), common::OK);
    EXPECT_FALSE(mute.fetchValue());
    EXPECT_EQ(mute.state(), 2u);
    // A plain conversion of false would give 0; the wrapper has to hold 2, the number for unmuted.
    mute.updateValue(false);
    EXPECT_EQ(mute.state(), 2u);

    ASSERT_EQ(mute.Subscribe(&table), common::OK);
    sim.setValue(kMute, OcaMethods::MuteStateProperty, OcaMuteState::Muted);
    // No read is made here, so the value turns true through the notification alone.
    ASSERT_TRUE(runUntil([&] { return mute.fetchValue(); }));
}

TEST_F(OcaObjects, PolarityTravelsAsItsStateNumber)
{
    PolarityObject polarity(session, kPolarity, 0, 0);
    // For polarity true is 2 and false is 1, the reverse of mute, where true is 1. One conversion
    // shared by both would turn one of them round.
    polarity.updateValue(true);
    EXPECT_EQ(polarity.SendSync(), common::OK);
    EXPECT_EQ(lastParameters(), std::vector<OcaUint8>{2});
    polarity.updateValue(false);
    EXPECT_EQ(polarity.SendSync(), common::OK);
    EXPECT_EQ(lastParameters(), std::vector<OcaUint8>{1});
    sim.setValue(kPolarity, OcaMethods::PolarityStateProperty, OcaPolarityState::Inverted);
    EXPECT_EQ(polarity.ReadSync(), common::OK);
    EXPECT_TRUE(polarity.fetchValue());
}

TEST_F(OcaObjects, BoolsTravelAsABitstring)
{
    BitstringActuatorObject bits(session, kBitstring, 0, 0);
    const std::vector<bool> nine = {true, false, false, false, false, false, false, false, true};
    bits.updateValue(nine);
    EXPECT_EQ(bits.SendSync(), common::OK);
    // The first two bytes hold the bit count, 9. The bits follow from the highest one down: index
    // 0 gives 0x80 in the first data byte, and index 8 opens a second byte, again as 0x80, with
    // seven unused bits left at zero.
    EXPECT_EQ(lastParameters(), (std::vector<OcaUint8>{0x00, 0x09, 0x80, 0x80}));
    // Three other bits replace the nine in the cache, so what ReadSync brings back, its length
    // included, has to come from the device.
    const std::vector<bool> other = {false, true, true};
    bits.updateValue(other);
    EXPECT_EQ(bits.fetchValue(), other);
    EXPECT_EQ(bits.ReadSync(), common::OK);
    EXPECT_EQ(bits.fetchValue(), nine);
}

TEST_F(OcaObjects, FloatWrappersMoveTheirProperty)
{
    // Attack and release time share one object number, as do the generator's frequency and level.
    // Their cases differ in the property, so a wrapper that used its neighbour's methods would
    // fail.
    const std::vector<FloatCase> cases = {
        {"gain", floatOps<GainObject>(), kGain, OcaMethods::GainGainProperty},
        {"delay time", floatOps<DelayObject>(), kDelay, OcaMethods::DelayDelayTimeProperty},
        {"attack time", floatOps<DynamicsAttackTimeObject>(), kDynamics, OcaMethods::DynamicsAttackTimeProperty},
        {"release time", floatOps<DynamicsReleaseTimeObject>(), kDynamics, OcaMethods::DynamicsReleaseTimeProperty},
        {"float actuator", floatOps<Float32ActuatorObject>(), kFloatActuator, OcaMethods::Float32ActuatorSettingProperty},
        {"generator frequency", floatOps<OcaSignalGeneratorStartFrequency1Object>(), kGenerator,
         OcaMethods::SignalGeneratorFrequency1Property},
        {"generator level", floatOps<OcaSignalGeneratorLevelObject>(), kGenerator,
         OcaMethods::SignalGeneratorLevelProperty},
        {"temperature actuator", floatOps<TemperatureActuatorObject>(), kTemperature,
         OcaMethods::TemperatureActuatorTemperatureProperty},
    };
    for (const auto& c : cases) {
        // 12.5 and -7.25 have exact binary forms, so the values can be compared for equality after
        // the trip. They differ, so the read cannot pass on what the send left in the cache.
        auto object = c.ops.make(session, c.ono, 12.5f);
        EXPECT_EQ(object->SendSync(), common::OK) << c.what;
        EXPECT_EQ(sim.value<float>(c.ono, c.property), 12.5f) << c.what;
        sim.setValue(c.ono, c.property, -7.25f);
        EXPECT_EQ(object->ReadSync(), common::OK) << c.what;
        EXPECT_EQ(c.ops.fetch(*object), -7.25f) << c.what;
    }
}

TEST_F(OcaObjects, SensorsOnlyRead)
{
    const std::vector<FloatCase> cases = {
        {"audio level", floatOps<AudioLevelSensorObject>(), kLevel, OcaMethods::LevelSensorReadingProperty},
        {"temperature", floatOps<TemperatureSensorObject>(), kTemperatureSensor,
         OcaMethods::TemperatureSensorReadingProperty},
    };
    for (const auto& c : cases) {
        auto object = c.ops.make(session, c.ono, 1.0f);
        sim.setValue(c.ono, c.property, -20.5f);
        const auto before = sim.receivedCommands().size();
        // For a sensor OK does not mean that a command went out; the unchanged count below shows
        // that none did.
        EXPECT_EQ(object->SendSync(), common::OK) << c.what;
        EXPECT_EQ(object->SendAsync(), common::OK) << c.what;
        EXPECT_EQ(sim.receivedCommands().size(), before) << c.what << ": a sensor sends nothing";
        // A read is refused while this flag is set, so it is cleared by hand whatever the two
        // sends left in it.
        object->writePending = false;
        EXPECT_EQ(object->ReadSync(), common::OK) << c.what;
        EXPECT_EQ(c.ops.fetch(*object), -20.5f) << c.what;
    }
    Uint32SensorObject counter(session, kUint32, 0, 0);
    sim.setValue(kUint32, OcaMethods::Uint32SensorReadingProperty, OcaUint32(123456));
    EXPECT_EQ(counter.ReadSync(), common::OK);
    EXPECT_EQ(counter.fetchValue(), 123456u);
    EXPECT_EQ(counter.maximum(), 0xFFFFFFFFu);
    Int16SensorObject level(session, kInt16, 0, 0);
    // A negative value beyond one byte checks both width and sign: read as unsigned, -300 would
    // come back as 65236.
    sim.setValue(kInt16, OcaMethods::Int16SensorReadingProperty, OcaInt16(-300));
    EXPECT_EQ(level.ReadSync(), common::OK);
    EXPECT_EQ(level.fetchValue(), -300);
}

TEST_F(OcaObjects, ThresholdTravelsAsDBrWithReferenceZero)
{
    DynamicsThresholdObject threshold(session, kDynamics, 0, 0);
    threshold.updateValue(-10.0f);
    EXPECT_EQ(threshold.SendSync(), common::OK);
    EXPECT_EQ(lastParameters(), ocp1::encode(OcaDBr(-10.0f, 0.0f)));
    // A threshold travels as a value and a reference, but the wrapper holds one float. Sending
    // fills in 0 as the reference and reading drops it, so -18 with reference 4 reads as -18, not
    // as -14.
    sim.setValue(kDynamics, OcaMethods::DynamicsThresholdProperty, OcaDBr(-18.0f, 4.0f));
    EXPECT_EQ(threshold.ReadSync(), common::OK);
    EXPECT_EQ(threshold.fetchValue(), -18.0f);
}

TEST_F(OcaObjects, SignalGeneratorStartsAndStops)
{
    OcaSignalGeneratorEnableObject enable(session, kGenerator, 0, 0);
    // The value chooses the method here: true sends Start and false sends Stop, and neither
    // carries the bool as a parameter.
    enable.updateValue(true);
    EXPECT_EQ(enable.SendSync(), common::OK);
    EXPECT_EQ(sim.receivedCommands().back().methodId, OcaMethods::SignalGeneratorStart);
    EXPECT_EQ(sim.value<bool>(kGenerator, OcaMethods::SignalGeneratorGeneratingProperty), true);
    enable.updateValue(false);
    EXPECT_EQ(enable.SendAsync(), common::OK);
    ASSERT_TRUE(runUntil([&] { return !enable.writePending; }));
    EXPECT_EQ(enable.asyncResult(), common::OK);
    EXPECT_EQ(sim.receivedCommands().back().methodId, OcaMethods::SignalGeneratorStop);
    // The generator is stopped while the cache says true, so the false that follows has to come
    // from the device.
    enable.updateValue(true);
    EXPECT_EQ(enable.ReadSync(), common::OK);
    EXPECT_FALSE(enable.fetchValue()) << "reads the Generating property";

    OcaSignalGeneratorStartObject start(session, kGenerator, 0, 0);
    OcaSignalGeneratorStopObject stop(session, kGenerator, 0, 0);
    // Start and stop are sent without an updateValue before them, because the class itself decides
    // which method is called.
    EXPECT_EQ(start.SendSync(), common::OK);
    EXPECT_EQ(sim.value<bool>(kGenerator, OcaMethods::SignalGeneratorGeneratingProperty), true);
    EXPECT_EQ(stop.SendSync(), common::OK);
    EXPECT_EQ(sim.value<bool>(kGenerator, OcaMethods::SignalGeneratorGeneratingProperty), false);

    OcaSignalGeneratorWaveformObject waveform(session, kGenerator, 0, 0);
    waveform.updateValue(OcaWaveformType::NoisePink);
    EXPECT_EQ(waveform.SendSync(), common::OK);
    EXPECT_EQ(sim.value<OcaWaveformType>(kGenerator, OcaMethods::SignalGeneratorWaveformProperty),
              OcaWaveformType::NoisePink);
}

TEST_F(OcaObjects, DeviceManagerWrappersUseItsFixedObjectNumber)
{
    // The wrapper keeps 777 as its own id, yet its command goes to the device manager's fixed
    // number. The number given to these wrappers therefore does not choose the target.
    DeviceManagerDeviceNameObject name(session, 777, 0, 0);
    name.updateValue("Amp 3");
    EXPECT_EQ(name.SendSync(), common::OK);
    EXPECT_EQ(sim.receivedCommands().back().targetONo, OCA_DEVICE_MANAGER_ONO);
    EXPECT_EQ(name.objectId(), 777u);
    DeviceManagerRoleObject role(session, 0, 0, 0);
    role.updateValue("Left");
    EXPECT_EQ(role.SendSync(), common::OK);
    DeviceManagerSerialNumberObject serial(session, 0, 0, 0);
    EXPECT_EQ(serial.ReadSync(), common::OK);
    EXPECT_EQ(serial.fetchValue(), "SIM-0001");
    DeviceManagerGetStateObject state(session, 0, 0, 0);
    EXPECT_EQ(state.ReadSync(), common::OK);
    EXPECT_EQ(state.fetchValue(), 1);
    EXPECT_EQ(name.ReadSync(), common::OK);
    EXPECT_EQ(name.fetchValue(), "Amp 3");
    EXPECT_EQ(sim.value<OcaString>(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerDeviceRoleProperty)->GetString(),
              "Left");

    sim.setValue(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerResetCauseProperty, OcaResetCause::Upgrade);
    DeviceManagerGetResetCauseObject cause(session, 0, 0, 0);
    EXPECT_EQ(cause.ReadSync(), common::OK);
    EXPECT_EQ(cause.fetchValue(), 2);
    DeviceManagerClearResetCauseObject clear(session, 0, 0, 0);
    EXPECT_EQ(clear.SendSync(), common::OK);
    // Read again after the clear, because the command of another wrapper does not touch the 2
    // cached in this one.
    EXPECT_EQ(cause.ReadSync(), common::OK);
    EXPECT_EQ(cause.fetchValue(), 0);
}

TEST_F(OcaObjects, EmptyResetKeyIsRefusedWithoutTraffic)
{
    DeviceManagerSetResetKeyObject reset(session, 0, 0, 0);
    // Updating the value does not supply a key. Until setResetKey has been called both sends are
    // refused before a command leaves, the synchronous one as REQUEST_FAILED and the asynchronous
    // one as SEND_NOT_STARTED.
    reset.updateValue(5);
    EXPECT_EQ(reset.fetchValue(), 5);
    const auto before = sim.receivedCommands().size();
    EXPECT_EQ(reset.SendSync(), common::REQUEST_FAILED);
    EXPECT_EQ(reset.SendAsync(), common::SEND_NOT_STARTED);
    EXPECT_EQ(sim.receivedCommands().size(), before);
    OcaBlobFixedLen<16> key;
    key.GetBytes()[15] = 0x5A;
    reset.setResetKey(key, Ocp1NetworkAddress("127.0.0.1", 65000).ToNetworkAddress());
    EXPECT_EQ(reset.SendSync(), common::OK);
    EXPECT_EQ(sim.receivedCommands().back().methodId, OcaMethods::DeviceManagerSetResetKey);
}

TEST_F(OcaObjects, FirmwareVersionsAreNamedByPosition)
{
    FirmwareManagerGetComponentObject firmware(session, 0, 0, 0);
    sim.setValue(OCA_FIRMWARE_MANAGER_ONO, OcaMethods::FirmwareManagerComponentVersionsProperty,
                 std::vector<OcaVersion>{{1, 2, 3, 0}, {4, 5, 6, 1}, {7, 8, 9, 2}});
    EXPECT_EQ(firmware.ReadSync(), common::OK);
    // The fourth number of a version is not printed: {4, 5, 6, 1} at index 1 becomes 4.5.6 under
    // the name Fpga.
    EXPECT_EQ(firmware.fetchValue(), "Bootloader:  1.2.3\r\nFpga:  4.5.6\r\nMicroBlaze:  7.8.9\r\n");

    // All twelve carry 0 as their fourth number, so the names must come from the position. Index 7
    // is Hostprocessor, and from 8 on the index itself stands in for a name.
    std::vector<OcaVersion> twelve(12, OcaVersion(1, 0, 0, 0));
    const std::string text = FirmwareVersionsText(twelve);
    EXPECT_NE(text.find("Hostprocessor:  1.0.0\r\n8:  1.0.0\r\n9:  1.0.0\r\n10:  1.0.0\r\n11:  1.0.0\r\n"),
              std::string::npos)
        << text;

    // An asynchronous read refreshes the list only.
    sim.setValue(OCA_FIRMWARE_MANAGER_ONO, OcaMethods::FirmwareManagerComponentVersionsProperty,
                 std::vector<OcaVersion>{{9, 9, 9, 0}});
    EXPECT_EQ(firmware.ReadAsync(), common::OK);
    ASSERT_TRUE(runUntil([&] { return !firmware.waitingForReadResult(); }));
    // The two texts part after an asynchronous read: getVersions is built from the refreshed list,
    // while fetchValue still returns the text of the last synchronous read.
    EXPECT_EQ(firmware.getVersions(), "Bootloader:  9.9.9\r\n");
    EXPECT_EQ(firmware.fetchValue(), "Bootloader:  1.2.3\r\nFpga:  4.5.6\r\nMicroBlaze:  7.8.9\r\n");
    firmware.updateValue("none");
    // Setting a text by hand empties the list, so versions from an earlier read do not stay behind
    // next to it.
    EXPECT_TRUE(firmware.versions().empty());
}

TEST_F(OcaObjects, WorkerPropertiesOfAnyWorker)
{
    WorkerLabelObject label(session, kGain, 0, 0);
    // The dash takes three bytes in UTF-8, so this label has 16 characters but 18 bytes. Mixing up
    // the two counts on either side would cut or spoil the text.
    label.updateValue("Channel A \xE2\x80\x93 left");
    EXPECT_EQ(label.SendSync(), common::OK);
    EXPECT_EQ(label.ReadSync(), common::OK);
    EXPECT_EQ(label.fetchValue(), "Channel A \xE2\x80\x93 left");
    WorkerEnableObject enabled(session, kMute, 0, 0);
    enabled.updateValue(true);
    EXPECT_EQ(enabled.SendSync(), common::OK);
    EXPECT_EQ(sim.value<bool>(kMute, OcaMethods::WorkerEnabledProperty), true);
    SwitchObject position(session, kSwitch, 0, 0);
    position.updateValue(3);
    EXPECT_EQ(position.SendSync(), common::OK);
    EXPECT_EQ(position.ReadSync(), common::OK);
    EXPECT_EQ(position.fetchValue(), 3);
}

TEST_F(OcaObjects, DanteMediaPortsFailAsTheyCannotBeSpoken)
{
    NetworkMediaPortDanteConnectionObject connection(session, 9510, 0, 0);
    connection.updateValue({0, "amp-3@rx"});
    const auto before = sim.receivedCommands().size();
    EXPECT_EQ(connection.SendSync(), common::REQUEST_FAILED);
    // The status is set locally: no command leaves for these ports, as the count at the end of the
    // test shows.
    EXPECT_EQ(connection.objectStatus(), static_cast<std::uint32_t>(OcaStatus::NotImplemented));
    EXPECT_EQ(connection.ReadSync(), common::REQUEST_FAILED);
    NetworkMediaPortDanteAddConnectionObject add(session, 9510, 0, 0);
    EXPECT_EQ(add.SendAsync(), common::SEND_NOT_STARTED);
    // The send that could not start leaves the flag set, and the read would then stop at
    // WRITE_PENDING and not reach READ_NOT_STARTED.
    add.writePending = false;
    EXPECT_EQ(add.ReadAsync(), common::READ_NOT_STARTED);
    NetworkMediaPortDanteDeleteConnectionObject remove(session, 9510, 0, 0);
    remove.updateValue({7, "x"});
    EXPECT_EQ(remove.SendSync(), common::REQUEST_FAILED);
    EXPECT_EQ(remove.fetchValue().connectionId, 7) << "kept when the delete failed";
    EXPECT_EQ(sim.receivedCommands().size(), before);
}

TEST_F(OcaObjects, DroppedConnectionIsReportedLost)
{
    BooleanActuatorObject actuator(session, kBoolean, 0, 0);
    // A silent simulator records the command but does not answer it, which keeps the write open
    // until the connection drops.
    sim.setSilent(true);
    actuator.updateValue(true);
    ASSERT_EQ(actuator.SendAsync(), common::OK);
    // The command has to arrive first, so that the drop meets a write that is waiting for its
    // answer and not one still being sent.
    ASSERT_TRUE(sim.waitFor([&] { return sim.receivedCommands().size() == 1; }, 5s));
    sim.dropConnections();
    ASSERT_TRUE(runUntil([&] { return !lostDelegate.lost.empty(); }));
    EXPECT_EQ(lostDelegate.lost, std::vector<OcaSessionID>{session});
    EXPECT_FALSE(actuator.writePending) << "the open write ends with the session";
    EXPECT_EQ(actuator.asyncResult(), common::SEND_FAILED);
    // The failure is REQUEST_FAILED and not WRITE_PENDING, because the loss of the session has
    // already closed the open write.
    EXPECT_EQ(actuator.ReadSync(), common::REQUEST_FAILED);
}

TEST_F(OcaObjects, GetGainLeavesAsTheGoldenPdu)
{
    // 30001 is 0x7531, the bytes 0x75 and 0x31 of the target in the PDU below. If the enum moves,
    // the build stops here with a clear reason and not with a mismatch of bytes.
    static_assert(kGain == 0x7531);
    GainObject gain(session, kGain, 0, 0);
    ASSERT_EQ(gain.ReadSync(), common::OK);
    auto pdu = sim.receivedPdus().back();
    // 27 bytes are a sync byte, a header of 9 and a command of 17. The header's size field holds
    // 0x1A, 26, as it leaves out the sync byte, and the command's own size field holds 0x11, 17.
    ASSERT_EQ(pdu.size(), 27u);
    // The handle (bytes 14 to 17) is the session's running number; the rest is fixed.
    std::fill(pdu.begin() + 14, pdu.begin() + 18, 0);
    // Sets the lowest byte of the big-endian handle, so it reads as 1 whatever number the session
    // had reached.
    pdu[17] = 1;
    EXPECT_EQ(pdu, (std::vector<OcaUint8>{0x3B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11,
                                          0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x75, 0x31, 0x00, 0x04, 0x00, 0x01, 0x00}));
}
