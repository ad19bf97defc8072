// The real driver on the pty amplifier simulator: the real probe makes the discovered device, a
// requested gain crosses the link as one parameter write, and a value the amplifier holds comes
// back as a device value without being written again.

#include "../driver/DriverFixture.h"
#include "InjectedPorts.h"

#include "TestPeer.h"

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/GroupServices.h>

#include <quibelserver-application/HistoryController.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-hux/HuxServer.h>

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <quibelcommon-common/ZipFixture.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelko::server::test {
namespace {

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

// The object id that write frames carry for channel 0's level, also used to ask the simulator for
// the stored value.
constexpr std::uint32_t kLevelOfChannel0 = 0x30090;

// Write frames the simulator received for that object.
std::size_t writesOf(const PtyAmplifierSimulator& simulator, std::uint32_t objectId)
{
    std::size_t count = 0;
    for (const auto& frame : simulator.receivedFrames()) {
        // The length is tested first, so the bytes read here and below, up to index 15, exist.
        if (frame.size() < 21 || frame[4] != 0x02)
            continue;
        // The id is stored with its highest byte first: 00 03 00 90 gives 0x30090. The bytes are
        // widened to unsigned 32 bits before the shift, since a high byte shifted by 24 as an int
        // could reach the sign bit.
        const std::uint32_t id = (std::uint32_t(frame[12]) << 24) | (std::uint32_t(frame[13]) << 16) |
                                 (std::uint32_t(frame[14]) << 8) | frame[15];
        count += id == objectId ? 1 : 0;
    }
    return count;
}

// A Hux server with the controllers and the history resource, undo reading the wire forms.
class HistoryOverHux {
public:
    HistoryOverHux(DriverTest& test, std::vector<std::shared_ptr<quibel::server::IQuibelController>> controllers)
        : m_controllers(std::move(controllers))
    {
        // The history service is in place before the history controller is mounted, and each
        // controller receives the context before the server can route a request to it. Serializers
        // and service are registered on the worker, where the tests also do their other work on
        // entities.
        m_hux->start();
        const auto& context = test.context;
        test.onWorker([&] {
            registerAllSerializers(context->db());
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            context->services()->add(std::make_shared<quibel::server::HistoryService>(
                context->db(), context->zg(), loop, context->services().get()));
        });
        m_controllers.push_back(
            std::make_shared<quibel::server::HistoryController>(quibel::server::HistoryController::RESOURCE_NAME));
        for (const auto& controller : m_controllers) {
            controller->inject(context);
            m_hux->mount(controller);
        }
    }
    ~HistoryOverHux()
    {
        // Takes the controllers off the server before stopping it, the reverse of the constructor.
        for (const auto& controller : m_controllers)
            m_hux->unmount(controller);
        m_hux->stop(true);
    }
    // A copy would share the server and controllers, and both destructors would then unmount and
    // stop them.
    HistoryOverHux(const HistoryOverHux&) = delete;
    HistoryOverHux& operator=(const HistoryOverHux&) = delete;

    std::string endpoint() const { return m_hux->getEndpoint(); }

private:
    std::shared_ptr<quibel::server::HuxServer> m_hux = std::make_shared<quibel::server::HuxServer>();
    std::vector<std::shared_ptr<quibel::server::IQuibelController>> m_controllers;
};

// The level as the amplifier stores it: a little-endian float.
std::optional<PtyAmplifierSimulator::Bytes> levelBytes(float value)
{
    // Returned as an optional so it compares directly with the simulator's parameter(): an empty
    // answer never equals it. -9.0f gives the bytes 00 00 10 C1.
    PtyAmplifierSimulator::Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Runs the services against a simulated amplifier instead of fake drivers. A test finds the device
// with discover(), brings an amplifier online, or gets both from liveAtLevel(), and finishes with
// stop(). Entities are touched only inside onWorker, and what a test needs outside is copied out
// through captured variables, which works because onWorker returns after the function has run.
class LiveBindingTest : public DriverTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so that the base sees it while preparing the drivers.
        fakeDrivers = false;
        DriverTest::SetUp();
    }

    // The discovery over the simulator's link, with the services that make discovered devices;
    // returns once the simulator is listed.
    std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discover(const std::string& link)
    {
        // The discovery is started last, once the services that turn its findings into entities
        // exist and the amplifier types are loaded; a discovered device refers to its type. The
        // caller keeps the returned pointer and hands it to stop() at the end.
        auto discovery = discoveryOver({link});
        onWorker([&] {
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            const auto resolver = context->services();
            resolver->add(std::make_shared<AmplifierTypeService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<DiscoveredDeviceService>(context->db(), context->zg(), loop, resolver.get()));
            service<DriverService>().setDiscoveryService(discovery);
            service<AmplifierTypeService>().load(project);
            service<DiscoveredDeviceService>().loaded();
        });
        discovery->start();
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(eventually([&] { return onWorkerTrue([&] { return db().first<DiscoveredDevice>() != nullptr; }); }));
        return discovery;
    }

    // Lets eventually() poll a condition on entities: the condition is evaluated on the worker and
    // its result carried back to the polling thread.
    bool onWorkerTrue(const std::function<bool()>& test)
    {
        bool result = false;
        onWorker([&] { result = test(); });
        return result;
    }

    // An amplifier of the simulator's serial number, online; the simulator holds the driver's
    // presets, changed by `prepare`.
    Amplifier* online(PtyAmplifierSimulator& simulator, const AmplifierIdentity& identity,
                      const std::function<void(ServerPelkoDriver&)>& prepare = {})
    {
        // Copies what the driver holds into the simulator before going online, so both sides start
        // out equal and only what prepare changes can differ. That is what lets a test count
        // writes from zero. The serial number is set before the driver is looked up.
        Amplifier* amplifier = nullptr;
        onWorker([&] {
            auto& amplifiers = service<AmplifierService>();
            amplifier = amplifiers.createAmplifier("", USB_TBX);
            amplifiers.setSerialNumber(amplifier, identity.serial);
            const auto driver = std::dynamic_pointer_cast<ServerPelkoDriver>(amplifiers.findDriver(amplifier));
            // A failure leaves only this lambda, so the project does not go online and the wait
            // below reports as well.
            ASSERT_TRUE(driver);
            // Stored before prepare is called, so that prepare can replace this record with a
            // changed one.
            simulator.setRecord(7, 0, driver->audiblepreset());
            if (prepare)
                prepare(*driver);
            for (unsigned int i = 0; i < 50; ++i)
                simulator.setRecord(13, i, driver->userpreset(i));
            for (unsigned int j = 0; j < 18; ++j)
                simulator.setRecord(14, j, driver->factorypreset(j));
            amplifiers.goOnline(true);
        });
        EXPECT_TRUE(eventually([&] { return onWorkerTrue([&] { return amplifier && amplifier->getOnline(); }); }));
        return amplifier;
    }

    // Online with channel 0's level in the amplifier at level; its fader once it shows that.
    RelativeFader* onlineAtLevel(PtyAmplifierSimulator& simulator, const AmplifierIdentity& identity, float level,
                                 Amplifier*& amplifier)
    {
        // The preset is changed in a copy, so the driver keeps its own level and only the
        // simulator holds the new one. The fader can show it only after it has been read over the
        // link.
        amplifier = online(simulator, identity, [&](ServerPelkoDriver& driver) {
            auto audible = driver.audiblepreset();
            audible.channel[0].level = level;
            simulator.setRecord(7, 0, audible);
        });
        RelativeFader* fader = nullptr;
        if (amplifier)
            onWorker([&] { fader = amplifier->channels()[0]->getFader(); });
        // The exact comparison works for levels such as -9 or -6, which float and double both
        // represent without rounding. A null fader fails here before anything is read from it.
        EXPECT_TRUE(fader && eventually([&] { return onWorkerTrue([&] { return fader->getGain() == double(level); }); }));
        return fader;
    }

    // What a live test holds on to. The discovery is declared after the simulator and so is
    // released before it. The two raw pointers are borrowed and are not to be used once stop() has
    // removed the amplifier; both stay null when no simulator could be made, and level() needs a
    // simulator.
    struct LiveAmplifier {
        std::shared_ptr<PtyAmplifierSimulator> simulator;
        std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discovery;
        Amplifier* amplifier = nullptr;
        RelativeFader* fader = nullptr;
        // Channel 0's level in the amplifier.
        std::optional<PtyAmplifierSimulator::Bytes> level() const { return simulator->parameter(kLevelOfChannel0, 0); }
    };

    // Undoes over Hux: the amplifier and the fader hold the level again, past the polls that
    // could bring another value back.
    void undoBackTo(apptest::Peer& peer, const LiveAmplifier& live, float level)
    {
        EXPECT_EQ(peer.respond(2, "history", "/undo").status, 200);
        // Reads the simulator's own store, so it passes only once the value has crossed the link;
        // the fader checked at the end shows that the server agrees.
        EXPECT_TRUE(eventually([&] { return live.level() == levelBytes(level); })) << "the undo never reached the amplifier";
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(live.level(), levelBytes(level));
        onWorker([&] { EXPECT_DOUBLE_EQ(live.fader->getGain(), double(level)); });
    }
    // A simulated TA-120 of that serial number found and online, channel 0 at the level.
    LiveAmplifier liveAtLevel(const std::string& serial, float level)
    {
        AmplifierIdentity identity;
        identity.serial = serial;
        identity.device = "Helvanor TA-120";
        LiveAmplifier live;
        const std::string link = dir.file("ttyAMP");
        live.simulator = PtyAmplifierSimulator::atLink(link, identity);
        if (!live.simulator) {
            // Reports without aborting and returns with a null fader, which the callers assert on
            // before using anything else.
            ADD_FAILURE() << "no simulator";
            return live;
        }
        live.discovery = discover(link);
        live.fader = onlineAtLevel(*live.simulator, identity, level, live.amplifier);
        return live;
    }

    // A workflow request as the client sends it: its texts, then a flag; the answer's status.
    static int workflowStatus(apptest::Peer& peer, const std::string& target, const std::vector<std::string>& texts,
                              bool flag)
    {
        // Builds the table without the generated classes: text i becomes field i and the flag the
        // field after the last text. {group, channel} with true gives offsets 4, 6 and 8, matching
        // the group id, channel id and selected fields of setControlGroupChannel.
        flatbuffers::FlatBufferBuilder b;
        // All strings are made before StartTable, since FlatBuffers does not allow one to be
        // created inside an open table.
        std::vector<flatbuffers::Offset<flatbuffers::String>> made;
        for (const std::string& text : texts)
            made.push_back(b.CreateString(text));
        const auto start = b.StartTable();
        for (std::size_t i = 0; i < made.size(); ++i)
            b.AddOffset(flatbuffers::voffset_t(4 + 2 * i), made[i]);
        // The last argument is the default. A false flag equals it and is left out, so a request
        // with no flag, such as createControlGroup, gets a table of texts alone.
        b.AddElement<std::uint8_t>(flatbuffers::voffset_t(4 + 2 * made.size()), flag ? 1 : 0, 0);
        b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start)));
        // The size is passed along because the buffer contains zero bytes, at which a plain C
        // string would end.
        return peer.respond(2, WorkflowController::RESOURCE_NAME, target,
                            std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()))
            .status;
    }

    // Goes offline first, then drops the discovered devices and removes the amplifier, and stops
    // the discovery last, outside the worker. A null amplifier is allowed, so a test can call this
    // when it has none.
    void stop(Amplifier* amplifier, quibel::devices::SerialDeviceDiscoveryService& discovery)
    {
        onWorker([&] {
            service<AmplifierService>().goOffline();
            service<DiscoveredDeviceService>().unload();
            if (amplifier)
                service<AmplifierService>().removeAmplifier(amplifier->id());
        });
        discovery.stop();
    }
};

TEST_F(LiveBindingTest, SimulatorValuesRoundTripThroughTheBindings)
{
    AmplifierIdentity identity;
    identity.serial = "SIM00042";
    identity.device = "Helvanor TA-120";
    const std::string link = dir.file("ttyAMP");
    const auto simulator = PtyAmplifierSimulator::atLink(link, identity);
    ASSERT_TRUE(simulator);
    const auto discovery = discover(link);
    onWorker([&] {
        // Shows that the device came from probing the simulator: the serial number matches the
        // identity given above, and the model was resolved to a loaded type.
        DiscoveredDevice* device = db().first<DiscoveredDevice>();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getSerialNumber(), "SIM00042");
        ASSERT_TRUE(device->getType());
        EXPECT_EQ(device->getType()->getModel(), "TA-120");
    });

    // The amplifier's own level differs from the driver's; nothing else does.
    Amplifier* amplifier = nullptr;
    RelativeFader* fader = onlineAtLevel(*simulator, identity, -9.0f, amplifier);
    ASSERT_TRUE(fader);
    // The fader has just changed from the driver's level to -9. Had that change been treated like
    // a user's, it would already have been written back.
    EXPECT_EQ(writesOf(*simulator, kLevelOfChannel0), 0u);

    onWorker([&] { service<RelativeFaderService>().setGain(fader, -6.0, false); });
    // Polling can only establish that at least one write came. The exact count is taken after the
    // pause, when a second write caused by the echo would have had time to arrive.
    EXPECT_TRUE(eventually([&] { return writesOf(*simulator, kLevelOfChannel0) >= 1; }));
    // The echo confirms the value as a device value, which travels no further.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(writesOf(*simulator, kLevelOfChannel0), 1u);
    onWorker([&] { EXPECT_DOUBLE_EQ(fader->getGain(), -6.0); });

    stop(amplifier, *discovery);
}

// A delay set online reaches the amplifier, and its confirmation, in the amplifier's own float
// form, leaves the value as it was set.
TEST_F(LiveBindingTest, ADelaySetOnlineStaysAsSet)
{
    const LiveAmplifier live = liveAtLevel("SIM00046", -9.0f);
    ASSERT_TRUE(live.fader);
    // The values are chosen because float cannot hold them exactly: 2.1 becomes about 2.0999999
    // and 0.7 about 0.69999999. A confirmation stored as it came back would therefore fail the
    // exact comparison below.
    const struct Case {
        const char* what;
        std::function<Delay*(AmplifierChannel*)> delay;
        std::uint32_t objectId; // channel 0's
        double ms;
    } cases[] = {
        {"channel", [](AmplifierChannel* c) { return c->getDelay(); }, 0x30004, 2.1},
        {"crossover", [](AmplifierChannel* c) { return c->getXover()->getDelay(); }, 0x30002, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Delay* delay = nullptr;
        onWorker([&] { delay = c.delay(live.amplifier->channels()[0]); });
        ASSERT_TRUE(delay);
        // Earlier steps may have written this object already, so the test waits for growth over
        // this count rather than for a fixed number.
        const std::size_t before = writesOf(*live.simulator, c.objectId);
        onWorker([&] {
            service<DelayService>().setBypass(delay, false, false);
            service<DelayService>().setDelay(delay, c.ms, false);
        });
        EXPECT_TRUE(eventually([&] { return writesOf(*live.simulator, c.objectId) > before; }));
        // Gives the amplifier's confirmation time to come back; checking at once would only see
        // the value just set.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        onWorker([&] {
            EXPECT_FALSE(delay->getBypass());
            EXPECT_EQ(delay->getDelay(), c.ms) << "as set, not in the amplifier's float form";
        });
    }
    stop(live.amplifier, *live.discovery);
}

// Undo while online writes the level from before to the amplifier, as any change does.
TEST_F(LiveBindingTest, UndoOnlineTakesTheAmplifiersLevelBack)
{
    // The level to return to, -9, was never set by a user: it came from the device. The undo
    // therefore has to restore a value that the server learned over the link.
    const LiveAmplifier live = liveAtLevel("SIM00043", -9.0f);
    ASSERT_TRUE(live.fader);
    const auto level = [&] { return live.level(); };
    RelativeFader* fader = live.fader;

    // The update and the undo come over Hux, as the client sends them.
    const HistoryOverHux rig(*this, createEntityControllers());
    {
        // The inner scope closes the client's connection before the amplifier is stopped and the
        // server is taken down.
        apptest::Peer peer(rig.endpoint());
        std::string id;
        onWorker([&] { id = fader->strId(); });
        flatbuffers::FlatBufferBuilder b;
        // Carries just the id and the new gain; the other fields stay absent, as in a client's
        // partial update.
        b.Finish(fbs::CreateRelativeFaderDirect(b, id.c_str(), -6.0));
        peer.request(2, RelativeFader::CLASS_NAME, id,
                     std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()));
        EXPECT_TRUE(eventually([&] { return level() == levelBytes(-6.0f); })) << "the change never reached the amplifier";
        undoBackTo(peer, live, -9.0f);
    }
    stop(live.amplifier, *live.discovery);
}

// A workflow edit undone online writes what it changed back to the amplifier: joining a control
// group at 0 dB set the channel's level, the undo gives the device its level from before.
TEST_F(LiveBindingTest, UndoOnlineOfAGroupEditTakesTheAmplifiersLevelBack)
{
    const LiveAmplifier live = liveAtLevel("SIM00044", -9.0f);
    ASSERT_TRUE(live.fader);
    const auto level = [&] { return live.level(); };
    Amplifier* amplifier = live.amplifier;
    onWorker([&] {
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        const auto resolver = context->services();
        // These services are added only here because the workflow requests need them; the rig
        // below mounts just the workflow controller and adds history by itself.
        resolver->add(std::make_shared<ControlGroupService>(context->db(), context->zg(), loop, resolver.get()));
        resolver->add(std::make_shared<WorkflowService>(context->db(), context->zg(), loop, resolver.get()));
    });

    const HistoryOverHux rig(*this, {std::make_shared<WorkflowController>(WorkflowController::RESOURCE_NAME)});
    {
        apptest::Peer peer(rig.endpoint());
        // The client picks the new group's id, so the later requests can name the group without
        // reading anything back.
        std::string group = boost::uuids::to_string(quibel::server::random_uuid()), channel;
        onWorker([&] { channel = amplifier->channels()[0]->strId(); });
        const auto workflow = [&](const std::string& target, const std::vector<std::string>& texts, bool flag) {
            return workflowStatus(peer, target, texts, flag);
        };
        ASSERT_EQ(workflow("/createControlGroup", {group, "Fills"}, false), 200);
        // Creating an empty group must leave the level alone, so the change seen after the next
        // request comes from joining.
        ASSERT_EQ(level(), levelBytes(-9.0f));
        ASSERT_EQ(workflow("/setControlGroupChannel", {group, channel}, true), 200);
        EXPECT_TRUE(eventually([&] { return level() == levelBytes(0.0f); })) << "joining never reached the amplifier";
        // One undo takes back only the latest request, the joining; the group itself was created
        // by a request of its own.
        undoBackTo(peer, live, -9.0f);
    }
    stop(live.amplifier, *live.discovery);
}

// A speaker setting loaded online lives in the amplifier (name, FIR, thermal limiter, its id),
// where an undo cannot take it back: the unit waits for the project to be offline, says why, and
// leaves amplifier and project as they are. Offline it puts the driver's setting back.
TEST_F(LiveBindingTest, ASpeakerSettingLoadedOnlineIsTakenBackOnlyOffline)
{
    const LiveAmplifier live = liveAtLevel("SIM00045", -9.0f);
    ASSERT_TRUE(live.fader);
    Amplifier* amplifier = live.amplifier;
    onWorker([&] {
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        const auto resolver = context->services();
        resolver->add(std::make_shared<ConfigGroupService>(context->db(), context->zg(), loop, resolver.get()));
        resolver->add(std::make_shared<WorkflowService>(context->db(), context->zg(), loop, resolver.get()));
        service<SpeakerSettingService>().load(project);
    });
    constexpr std::uint32_t kSpeakerSettingOfChannel0 = 0x2007;
    const auto inAmplifier = [&] { return live.simulator->parameter(kSpeakerSettingOfChannel0, 0); };
    // Returns the driver's setting as raw bytes so that it can be compared with the simulator's
    // stored parameter. The struct starts zeroed, so a byte the driver does not fill does not
    // differ by chance between two calls.
    const auto inDriver = [&] {
        std::string bytes;
        onWorker([&] {
            quibel::devices::pelko::SPEAKER_SETTING setting{};
            std::dynamic_pointer_cast<ServerPelkoDriver>(service<AmplifierService>().findDriver(amplifier))
                ->outputspeakersetting(0, setting);
            bytes.assign(reinterpret_cast<const char*>(&setting), sizeof setting);
        });
        return bytes;
    };
    std::string group = boost::uuids::to_string(quibel::server::random_uuid()), channel;
    onWorker([&] { channel = amplifier->channels()[0]->strId(); });
    // Looks the group up by id at each call instead of keeping a pointer across the requests.
    const auto groupShows = [&] {
        std::string name;
        onWorker([&] { name = db().get<ConfigGroup>(quibel::server::UuidFromS(group))->getSpeakerSettingsName(); });
        return name;
    };
    // An archive with a single text entry, written into the test's directory; the request below
    // sends its path, not its content.
    const std::string file = dir.write("Cabinet.sps", zipfixture::archive({zipfixture::stored(
                                                          "cab.sps", "Eq1=0,PEQ,6 dB,100 Hz,-3 dB,1.4\r\n"
                                                                     "Limiter2=0,30 dB,200 ms,5 ms\r\n"
                                                                     "Description=Cabinet\r\n")}));

    const HistoryOverHux rig(*this, {std::make_shared<WorkflowController>(WorkflowController::RESOURCE_NAME)});
    {
        apptest::Peer peer(rig.endpoint());
        const auto workflow = [&](const std::string& target, const std::vector<std::string>& texts, bool flag) {
            return workflowStatus(peer, target, texts, flag);
        };
        ASSERT_EQ(workflow("/createConfigGroup", {group, "Mains"}, false), 200);
        ASSERT_EQ(workflow("/setConfigGroupChannel", {group, channel}, true), 200);
        const std::string driverBefore = inDriver();
        // False as long as the simulator holds no such parameter, so it can be polled from the
        // start.
        const auto same = [&](const std::string& bytes) {
            const auto shown = inAmplifier();
            return shown && std::string(shown->begin(), shown->end()) == bytes;
        };
        // Joining the group already sends a setting. Waiting for it here keeps that write from
        // being mistaken for the one the loading causes.
        ASSERT_TRUE(eventually([&] { return same(driverBefore); })) << "the amplifier never took the group's setting";
        const auto before = inAmplifier();
        ASSERT_EQ(workflow("/setConfigGroupSpeakerSetting", {group, file}, false), 200);
        ASSERT_EQ(groupShows(), "Cabinet");
        const std::string driverLoaded = inDriver();
        // If both settings were equal, the next wait would pass at once without anything having
        // been sent.
        ASSERT_NE(driverLoaded, driverBefore);
        ASSERT_TRUE(eventually([&] { return same(driverLoaded); })) << "the setting never reached the amplifier";
        const auto loaded = inAmplifier();

        // Declared before the connection, so the list outlives the handler that appends to it. The
        // handler is connected and disconnected on the worker, around the one request whose notice
        // matters.
        std::vector<std::string> notices;
        boost::signals2::scoped_connection heard;
        onWorker([&] {
            heard = db().onAdd<quibel::server::Notification>(
                [&](quibel::server::Notification* notice) { notices.push_back(notice->getMessage()); });
        });
        EXPECT_EQ(peer.respond(2, "history", "/undo").status, 403);
        onWorker([&] { heard.disconnect(); });
        EXPECT_NE(std::find(notices.begin(), notices.end(),
                            "Speaker settings loaded into amplifiers can be changed back only offline"),
                  notices.end());
        // Refused before anything was applied: nothing is on its way to the amplifier.
        EXPECT_EQ(inAmplifier(), loaded);
        EXPECT_EQ(groupShows(), "Cabinet");

        onWorker([&] { service<AmplifierService>().goOffline(); });
        // The same undo now succeeds, so the refusal above did not use up the history entry. The
        // group's name returns to "linear" and the driver's bytes to those from before loading.
        EXPECT_EQ(peer.respond(2, "history", "/undo").status, 200);
        EXPECT_EQ(groupShows(), "linear");
        EXPECT_EQ(inDriver(), driverBefore);
    }
    stop(live.amplifier, *live.discovery);
}

// The name field of the amplifier's device setting holds any bytes; what the server keeps of it
// is valid UTF-8, a replacement character for each byte that is not.
TEST_F(LiveBindingTest, ADeviceNameThatIsNotUtf8IsKeptAsValidUtf8)
{
    AmplifierIdentity identity;
    identity.serial = "SIM00043";
    identity.device = "Helvanor TA-120";
    const auto simulator = PtyAmplifierSimulator::atLink(dir.file("ttyAMP"), identity);
    ASSERT_TRUE(simulator);
    quibel::devices::pelko::DEVICE_SETTING setting{};
    // FC cannot begin a UTF-8 character, and C3 begins a two-byte one that the end of the text
    // cuts off, so the name covers a bad byte inside and a broken sequence at the end. A hex
    // escape runs on over hex digits; the h after FC ends it.
    std::strcpy(setting.name.text, "B\xFChne links \xC3");
    // Stored before discovery starts, so that the probe already reads this name.
    simulator->setRecord(6, 0, setting);
    // EF BF BD is the UTF-8 form of the replacement character U+FFFD; each of the two bad bytes
    // becomes one, and the rest of the text is kept.
    const std::string repaired = "B\xEF\xBF\xBDhne links \xEF\xBF\xBD";

    const auto discovery = discover(dir.file("ttyAMP"));
    onWorker([&] {
        const DiscoveredDevice* device = db().first<DiscoveredDevice>();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getName(), repaired);
    });
    Amplifier* amplifier = online(*simulator, identity, [&](ServerPelkoDriver& driver) {
        // Takes the driver's own device setting and changes only the name, so no other field
        // differs when the amplifier goes online.
        auto own = driver.devicesetting();
        own.name = setting.name;
        simulator->setRecord(6, 0, own);
    });
    ASSERT_TRUE(amplifier);
    // The name reaches the server a second time here, through the online amplifier rather than the
    // probe, and must be repaired in the same way.
    EXPECT_TRUE(eventually([&] { return onWorkerTrue([&] { return amplifier->getName() == repaired; }); }));
    stop(amplifier, *discovery);
}

} // namespace
} // namespace pelko::server::test
