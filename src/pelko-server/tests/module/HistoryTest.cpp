// Undo and redo at the Hux boundary of the running product server: a run of mixed updates is
// taken back one unit at a time to the very file saved before it and applied again to the file
// saved after it; the steps of a drag are one unit.

#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/driver/AmplifierDriver.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/workflow/WorkflowService.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <quibelcommon-common/ZipFixture.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

namespace pelko::server::test {
namespace {

namespace fs = boost::filesystem;
using apptest::Bytes;

struct Update {
    std::string resource;
    std::string id;
    std::vector<Field> fields;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / fs::unique_path("vesk-history-%%%%-%%%%");
        fs::create_directories(folder);
        project = (folder / "stage.vesk").string();
    }
    void TearDown() override
    {
        server.teardown();
        fs::remove_all(folder);
    }

    int put(const std::string& resource, const std::string& target, const Bytes& payload = {})
    {
        return server.peer->respond(PUT, resource, target, payload).status;
    }
    // Sent as the client sends it; applied once the worker has run what the server queued.
    void send(const Update& update)
    {
        server.peer->request(PUT, update.resource, update.id, table(update.fields));
        server.peer->sync();
        server.onWorker([] {});
    }
    // Every entry of a save of the project, with its bytes.
    std::map<std::string, std::string> saved()
    {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, project.c_str()));
        EXPECT_EQ(put("application", "/projectSave",
                      Bytes(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize())),
                  200);
        std::map<std::string, std::string> entries;
        const quibel::server::HostInterface host;
        for (const std::string& name : host.zipls(project)) {
            const std::vector<char> bytes = host.zipread(project, name);
            entries[name] = std::string(bytes.begin(), bytes.end());
        }
        return entries;
    }
    std::string labels(const std::string& step, int& status)
    {
        const auto response = server.peer->respond(PUT, "history", step);
        status = response.status;
        if (response.payload.empty())
            return "<none>";
        const auto* history = flatbuffers::GetRoot<quibel::server::fbs::History>(response.payload.data());
        return (history->undoLabel() ? history->undoLabel()->str() : "") + "|"
               + (history->redoLabel() ? history->redoLabel()->str() : "");
    }
    // An amplifier of the first type in slot 1: faders, EQ bands and delays to change.
    int placeAmplifier(std::int32_t slot = 1)
    {
        std::string typeId;
        server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
        return put(WorkflowController::RESOURCE_NAME, "/createAmplifierTypeInRack",
                   table({{0, slot}, {1, typeId}}));
    }
    int step(const std::string& which)
    {
        int status = 0;
        labels(which, status);
        return status;
    }
    template <typename E>
    std::vector<std::string> ids()
    {
        std::vector<std::string> found;
        server.onWorker([&] {
            for (const E* entity : server.db().all<E>())
                found.push_back(entity->strId());
        });
        return found;
    }

    // A workflow request as the client sends it, answered 200 unless the path answers nothing.
    void work(const std::string& target, const std::vector<Field>& fields)
    {
        if (target == "/setAmplifierBridged" || target == "/flattenPeq") {
            server.peer->request(PUT, WorkflowController::RESOURCE_NAME, target, table(fields));
            server.settle();
            return;
        }
        ASSERT_EQ(put(WorkflowController::RESOURCE_NAME, target, table(fields)), 200) << target;
    }
    static std::string newId() { return boost::uuids::to_string(quibel::server::random_uuid()); }
    // What the title's mark shows.
    bool unsaved()
    {
        bool on = false;
        server.onWorker([&] { on = server.db().first<quibel::server::ApplicationState>()->getUnsaved(); });
        return on;
    }
    std::string amplifierIn(std::uint32_t slot)
    {
        std::string id;
        server.onWorker([&] {
            for (const Amplifier* amplifier : server.db().all<Amplifier>())
                if (amplifier->getIndex() == slot)
                    id = amplifier->strId();
        });
        return id;
    }
    struct Channels {
        std::vector<std::string> channel, fader, delay;
        std::string band, peq;
    };
    // By channel index; the band and the PEQ bank are the first channel's.
    Channels channelsOf(const std::string& amplifierId)
    {
        Channels found;
        server.onWorker([&] {
            const Amplifier* amplifier = server.db().get<Amplifier>(quibel::server::UuidFromS(amplifierId));
            if (!amplifier)
                return;
            std::vector<const AmplifierChannel*> sorted(amplifier->channels().begin(), amplifier->channels().end());
            std::sort(sorted.begin(), sorted.end(), [](auto* x, auto* y) { return x->getIndex() < y->getIndex(); });
            for (const AmplifierChannel* c : sorted) {
                found.channel.push_back(c->strId());
                found.fader.push_back(c->getFader()->strId());
                found.delay.push_back(c->getDelay()->strId());
            }
            found.peq = sorted.front()->getPeq()->strId();
            found.band = sorted.front()->getPeq()->eqs().front()->strId();
        });
        return found;
    }
    std::string presetNamed(const std::string& name)
    {
        std::string id;
        server.onWorker([&] {
            for (const SystemPreset* preset : server.db().all<SystemPreset>())
                if (preset->getName() == name)
                    id = preset->strId();
        });
        EXPECT_FALSE(id.empty()) << name;
        return id;
    }
    std::string faderOf(const std::string& controlGroupId)
    {
        std::string id;
        server.onWorker(
            [&] { id = server.db().get<ControlGroup>(quibel::server::UuidFromS(controlGroupId))->getFader()->strId(); });
        return id;
    }
    // The design software's archive of one speaker setting.
    static std::string speakerSettingArchive()
    {
        return zipfixture::archive({zipfixture::stored("cab.sps", "Eq1=0,PEQ,6 dB,100 Hz,-3 dB,1.4\r\n"
                                                                   "XOver=BUTTER12,80 Hz,LINKWZ24,5000 Hz\r\n"
                                                                   "Delay=0,2.5 ms\r\n"
                                                                   "Limiter2=0,30 dB,200 ms,5 ms\r\n"
                                                                   "Description=Cabinet\r\n")});
    }
    // Names the entries that differ and, in the entities, the first line that does.
    static void expectSame(const std::map<std::string, std::string>& actual,
                           const std::map<std::string, std::string>& expected)
    {
        if (actual == expected)
            return;
        std::string differing;
        for (const auto& [name, bytes] : expected) {
            const auto it = actual.find(name);
            if (it == actual.end()) {
                differing += " missing " + name;
            } else if (it->second != bytes) {
                std::istringstream x(it->second), y(bytes);
                std::string lx, ly;
                int line = 1;
                while (std::getline(x, lx) && std::getline(y, ly) && lx == ly)
                    ++line;
                differing += " " + name + " at line " + std::to_string(line) + ": [" + lx + "] instead of [" + ly + "]";
            }
        }
        for (const auto& entry : actual)
            if (!expected.count(entry.first))
                differing += " extra " + entry.first;
        ADD_FAILURE() << "the saved file differs:" << differing;
    }

    // Amplifiers placed from now on get the drivers the product makes, in place of the fakes.
    void useTheProductsDrivers()
    {
        server.onWorker([&] {
            server.service<DriverService>().setFactory([](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) {
                return std::make_shared<ServerPelkoDriver>(id, protocol, 0);
            });
        });
    }

    // Thirty gestures of every kind, each one unit, undone one by one to the file saved before
    // them and redone to the file saved after them.
    void undoAndRedoMixedChanges();

    ProductServer server;
    fs::path folder;
    std::string project;
};

TEST_F(HistoryTest, MixedChangesUndoToTheFileBeforeAndRedoToTheFileAfter)
{
    undoAndRedoMixedChanges();
}

// The same with the drivers the product makes: their saved files are in the project too.
TEST_F(HistoryTest, MixedChangesWithTheProductsDriversUndoToTheFileBeforeAndRedoToTheFileAfter)
{
    useTheProductsDrivers();
    undoAndRedoMixedChanges();
}

void HistoryTest::undoAndRedoMixedChanges()
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string first = amplifierIn(1);
    const auto a = channelsOf(first);
    const std::string settingFile = (folder / "Cabinet.sps").string();
    std::ofstream(settingFile, std::ios::binary) << speakerSettingArchive();
    const std::string group = newId(), group2 = newId(), config = newId();
    const std::vector<std::string> presets = {presetNamed("U1"), presetNamed("U2")};
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "add Untitled|");
    const auto before = saved();

    // Thirty gestures of every kind, each one unit; later ones name what earlier ones made.
    std::string second;
    std::map<int, std::string> b;
    const std::vector<std::pair<std::string, std::function<void()>>> gestures = {
        {"level Untitled A", [&] { send({RelativeFader::CLASS_NAME, a.fader[0], {{0, a.fader[0]}, {1, -6.0}}}); }},
        {"add Untitled",
         [&] {
             ASSERT_EQ(placeAmplifier(2), 200);
             second = amplifierIn(2);
             const auto made = channelsOf(second);
             b = {{0, made.channel[0]}, {1, made.channel[1]}, {2, made.fader[1]}};
         }},
        {"rename Untitled", [&] { send({Amplifier::CLASS_NAME, second, {{0, second}, {8, std::string("Stage Right")}}}); }},
        {"create Front Fill", [&] { work("/createControlGroup", {{0, group}, {1, std::string("Front Fill")}}); }},
        {"add Untitled A to Front Fill", [&] { work("/setControlGroupChannel", {{0, group}, {1, a.channel[0]}, {2, true}}); }},
        {"add Stage Right A to Front Fill", [&] { work("/setControlGroupChannel", {{0, group}, {1, b[0]}, {2, true}}); }},
        {"level Front Fill", [&] { send({RelativeFader::CLASS_NAME, faderOf(group), {{0, faderOf(group)}, {1, -4.0}}}); }},
        {"PEQ of Front Fill", [&] { work("/setControlGroupPEQ", {{0, group}, {1, true}}); }},
        {"create Config Group 2", [&] { work("/createConfigGroup", {{0, config}}); }},
        {"add Untitled B to Config Group 2", [&] { work("/setConfigGroupChannel", {{0, config}, {1, a.channel[1]}, {2, true}}); }},
        {"speaker setting Config Group 2", [&] { work("/setConfigGroupSpeakerSetting", {{0, config}, {1, settingFile}}); }},
        {"EQ band Untitled A", [&] { send({PEQFilterPoint::CLASS_NAME, a.band, {{0, a.band}, {3, 1200.0}, {4, 2.5}}}); }},
        {"store U1", [&] { work("/storeSystemPreset", {{0, presets[0]}, {1, std::string("verse")}, {2, std::uint32_t(0)}}); }},
        {"mute Stage Right B", [&] { send({RelativeFader::CLASS_NAME, b[2], {{0, b[2]}, {4, false}}}); }},
        {"store U2", [&] { work("/storeSystemPreset", {{0, presets[1]}, {1, std::string("chorus")}, {2, std::uint32_t(1)}}); }},
        {"remove Untitled A from Front Fill", [&] { work("/setControlGroupChannel", {{0, group}, {1, a.channel[0]}, {2, false}}); }},
        {"clear U1", [&] { work("/clearSystemPreset", {{0, presets[0]}}); }},
        {"create Config Group 2", [&] { work("/createControlGroupFromConfigGroup", {{0, config}, {1, group2}}); }},
        {"delete Front Fill", [&] { work("/deleteControlGroup", {{0, group}}); }},
        {"clear speaker setting Config Group 2", [&] { work("/clearConfigGroupSpeakerSetting", {{0, config}}); }},
        {"delete Config Group 2", [&] { work("/deleteConfigGroup", {{0, config}}); }},
        {"delay Untitled B", [&] { send({Delay::CLASS_NAME, a.delay[1], {{0, a.delay[1]}, {3, 0.004}}}); }},
        {"bridge Stage Right", [&] { work("/setAmplifierBridged", {{0, second}, {1, true}}); }},
        {"recall U2", [&] { work("/recallSystemPreset", {{0, presets[1]}}); }},
        {"remove Stage Right", [&] { work("/deleteAmplifierFromRack", {{0, second}}); }},
        {"flatten PEQ", [&] { work("/flattenPeq", {{0, a.peq}}); }},
        {"rename Untitled", [&] { send({Amplifier::CLASS_NAME, first, {{0, first}, {8, std::string("Stage Left")}}}); }},
        {"add Untitled", [&] { ASSERT_EQ(placeAmplifier(3), 200); }},
        {"rename Stage Left B", [&] { send({AmplifierChannel::CLASS_NAME, a.channel[1], {{0, a.channel[1]}, {8, std::string("B")}}}); }},
        {"remove Untitled", [&] { work("/deleteAmplifierFromRack", {{0, amplifierIn(3)}}); }},
    };
    ASSERT_EQ(gestures.size(), 30u);
    for (const auto& [label, gesture] : gestures) {
        gesture();
        ASSERT_EQ(labels("/labels", status), label + "|") << "each gesture is one unit of its own";
    }
    const auto after = saved();
    EXPECT_NE(after, before);

    for (std::size_t n = gestures.size(); n-- > 0;) {
        ASSERT_EQ(step("/undo"), 200) << gestures[n].first;
        ASSERT_EQ(labels("/labels", status), (n ? gestures[n - 1].first : std::string("add Untitled")) + "|" + gestures[n].first);
    }
    expectSame(saved(), before);
    for (std::size_t n = 0; n < gestures.size(); ++n)
        ASSERT_EQ(step("/redo"), 200) << gestures[n].first;
    EXPECT_EQ(step("/redo"), 404);
    expectSame(saved(), after);
}

// Storing and clearing a system preset rewrites a stored preset in every amplifier's driver: an
// undo puts back, byte for byte, just the driver files the edit changed, into the drivers there
// are; none is made again.
TEST_F(HistoryTest, AStoredOrClearedPresetUndoesToTheDriversFilesBefore)
{
    useTheProductsDrivers();
    ASSERT_EQ(placeAmplifier(1), 200);
    ASSERT_EQ(placeAmplifier(2), 200);
    const auto fader = channelsOf(amplifierIn(1)).fader[0];
    send({RelativeFader::CLASS_NAME, fader, {{0, fader}, {1, -9.0}}});
    const std::string preset = presetNamed("U3");
    const auto drivers = [&] {
        std::map<std::string, const void*> found;
        server.onWorker([&] {
            for (const Amplifier* amplifier : server.db().all<Amplifier>())
                found[amplifier->strId()] = server.service<DriverService>().getDriver(amplifier->getDriver()).get();
        });
        return found;
    };
    const auto made = drivers();
    // The names of the driver files that differ, without their folder.
    const auto driverFilesBetween = [](const std::map<std::string, std::string>& x,
                                       const std::map<std::string, std::string>& y) {
        std::multiset<std::string> names;
        for (const auto& [name, bytes] : x) {
            const auto other = y.find(name);
            const bool driverFile = name.size() > 4 && (name.compare(name.size() - 4, 4, ".bin") == 0 ||
                                                        fs::path(name).filename() == "device.json");
            if (driverFile && (other == y.end() || other->second != bytes))
                names.insert(fs::path(name).filename().string());
        }
        return names;
    };
    // The preset itself, its title in the audible one, its mark to write and its number.
    const std::multiset<std::string> stored = {"U03.bin",     "U03.bin",     "audible.bin",       "audible.bin",
                                               "device.json", "device.json", "devicesetting.bin", "devicesetting.bin"};
    struct Case {
        const char* edit;
        std::function<void()> run;
        std::multiset<std::string> changed;
    };
    const std::vector<Case> cases = {
        {"store U3", [&] { work("/storeSystemPreset", {{0, preset}, {1, std::string("verse")}, {2, std::uint32_t(0)}}); },
         stored},
        {"store U3", [&] { work("/storeSystemPreset", {{0, preset}, {1, std::string("chorus")}, {2, std::uint32_t(0)}}); },
         {"U03.bin", "U03.bin", "audible.bin", "audible.bin"}},
        {"clear U3", [&] { work("/clearSystemPreset", {{0, preset}}); }, {"U03.bin", "U03.bin", "device.json", "device.json"}},
    };
    int status = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const auto before = saved();
        c.run();
        ASSERT_EQ(labels("/labels", status), std::string(c.edit) + "|");
        const auto after = saved();
        EXPECT_EQ(driverFilesBetween(after, before), c.changed);
        ASSERT_EQ(step("/undo"), 200);
        expectSame(saved(), before);
        EXPECT_EQ(drivers(), made) << "the files go back into the drivers there are";
        ASSERT_EQ(step("/redo"), 200);
        expectSame(saved(), after);
        EXPECT_EQ(drivers(), made);
    }
}

// An amplifier's driver files go with it: its addition undone, or it removed, after a save, the
// next save holds no folder of its driver.
TEST_F(HistoryTest, AnAmplifierTakenAwayAfterASaveLeavesNoDriverFolder)
{
    useTheProductsDrivers();
    const auto folders = [](const std::map<std::string, std::string>& files) {
        std::set<std::string> found;
        for (const auto& entry : files)
            if (const auto at = entry.first.find("/driver/"); at != std::string::npos) {
                const std::string rest = entry.first.substr(at + 8);
                if (rest.find('/') != std::string::npos)
                    found.insert(rest.substr(0, rest.find('/')));
            }
        return found;
    };
    ASSERT_EQ(placeAmplifier(1), 200);
    const auto before = saved();
    ASSERT_EQ(placeAmplifier(2), 200);
    const auto with = saved();
    ASSERT_EQ(folders(with).size(), 2u);
    ASSERT_EQ(step("/undo"), 200);
    expectSame(saved(), before);
    ASSERT_EQ(step("/redo"), 200);
    expectSame(saved(), with);
    work("/deleteAmplifierFromRack", {{0, amplifierIn(2)}});
    EXPECT_EQ(folders(saved()), folders(before));
    ASSERT_EQ(step("/undo"), 200);
    expectSame(saved(), with);
}

// A driver given its files back reports the values in them, as floats: a band brought back by
// undo or redo keeps each value as the user typed it (a quality of 0.707 stays 0.707).
TEST_F(HistoryTest, ABandBroughtBackKeepsTheValuesAsTyped)
{
    useTheProductsDrivers();
    ASSERT_EQ(placeAmplifier(1), 200);
    const auto a = channelsOf(amplifierIn(1));
    const auto band = [&] {
        std::vector<double> values;
        server.onWorker([&] {
            const auto* point = server.db().get<PEQFilterPoint>(quibel::server::UuidFromS(a.band));
            values = {point->getFrequency(), point->getGain(), point->getQuality()};
        });
        return values;
    };
    send({PEQFilterPoint::CLASS_NAME, a.band, {{0, a.band}, {3, 1234.5678}, {4, -2.1}, {5, 0.707}}});
    const std::vector<double> typed = {1234.5678, -2.1, 0.707};
    ASSERT_EQ(band(), typed);
    const auto after = saved();
    send({PEQFilterPoint::CLASS_NAME, a.band, {{0, a.band}, {3, 2000.3}, {4, 1.3}, {5, 1.1}}});
    ASSERT_EQ(step("/undo"), 200);
    server.settle();
    EXPECT_EQ(band(), typed) << "undone";
    expectSame(saved(), after);
    ASSERT_EQ(step("/undo"), 200);
    ASSERT_EQ(step("/redo"), 200);
    server.settle();
    EXPECT_EQ(band(), typed) << "redone";
    expectSame(saved(), after);
}

// A group's PEQ bypasses its members' own bands, and the drivers report them bypassed: taking the
// group's PEQ and the group away again gives each band back its own bypass, as it was.
TEST_F(HistoryTest, AGroupsPeqTakenBackLeavesTheMembersBandsAsTheyWere)
{
    useTheProductsDrivers();
    ASSERT_EQ(placeAmplifier(1), 200);
    const auto a = channelsOf(amplifierIn(1));
    const std::string group = newId();
    work("/createControlGroup", {{0, group}, {1, std::string("Front Fill")}});
    work("/setControlGroupChannel", {{0, group}, {1, a.channel[0]}, {2, true}});
    const auto before = saved();
    work("/setControlGroupPEQ", {{0, group}, {1, true}});
    server.settle();
    const auto peq = saved();
    work("/deleteControlGroup", {{0, group}});
    server.settle();
    const auto deleted = saved();
    const std::vector<std::map<std::string, std::string>> files = {before, peq, deleted};
    for (std::size_t n = files.size() - 1; n-- > 0;) {
        ASSERT_EQ(step("/undo"), 200);
        server.settle();
        expectSame(saved(), files[n]);
    }
    for (std::size_t n = 1; n < files.size(); ++n) {
        ASSERT_EQ(step("/redo"), 200);
        server.settle();
        expectSame(saved(), files[n]);
    }
}

// A channel joining a configuration group takes the group's speaker EQ and crossover; its joining
// undone, its amplifier's files and the channel's blocks are as they were: a new amplifier's
// speaker EQ and load limits are its driver's from the start, so the driver's files put back
// agree with the channel's blocks put back.
TEST_F(HistoryTest, AChannelsJoiningAConfigGroupUndoesToTheFileBefore)
{
    useTheProductsDrivers();
    ASSERT_EQ(placeAmplifier(1), 200);
    const auto a = channelsOf(amplifierIn(1));
    const std::string config = newId();
    work("/createConfigGroup", {{0, config}});
    const auto before = saved();
    work("/setConfigGroupChannel", {{0, config}, {1, a.channel[1]}, {2, true}});
    server.settle();
    const auto joined = saved();
    ASSERT_EQ(step("/undo"), 200);
    server.settle();
    expectSame(saved(), before);
    ASSERT_EQ(step("/redo"), 200);
    server.settle();
    expectSame(saved(), joined);
}

// A new amplifier's speaker EQ and load limits are its driver's; a file saved before they were
// (its channels' load limits 0 to 0 ohms) opens with the file's values, as it did.
TEST_F(HistoryTest, ANewAmplifierAgreesWithItsDriverAndAnOlderFileKeepsItsValues)
{
    useTheProductsDrivers();
    ASSERT_EQ(placeAmplifier(1), 200);
    const auto a = channelsOf(amplifierIn(1));
    // Each channel's load limits, entity and driver, and whether every speaker EQ band agrees.
    struct Seen {
        std::vector<double> limits, driverLimits;
        bool bandsAgree = true;
    };
    const auto seen = [&] {
        Seen found;
        server.onWorker([&] {
            for (const std::string& id : a.channel) {
                const auto* channel = server.db().get<AmplifierChannel>(quibel::server::UuidFromS(id));
                const DriverPtr driver =
                    server.service<DriverService>().getDriver(channel->getAmplifier()->getDriver());
                const unsigned int ch = channel->getIndex();
                const auto limits = driver->loadLimits(ch);
                ASSERT_TRUE(limits);
                found.limits.insert(found.limits.end(), {channel->getLoadLimitLow(), channel->getLoadLimitHigh()});
                found.driverLimits.insert(found.driverLimits.end(), {double(limits->first), double(limits->second)});
                for (const PEQFilterPoint* point : channel->getSpeakerPeq()->eqs()) {
                    const auto band = driver->speakerEqBand(ch, point->getIndex());
                    found.bandsAgree = found.bandsAgree && band && float(point->getFrequency()) == float(band->frequency)
                                       && float(point->getGain()) == float(band->gain);
                }
            }
        });
        return found;
    };
    const Seen made = seen();
    EXPECT_EQ(made.limits, made.driverLimits);
    EXPECT_NE(made.limits, std::vector<double>(4, 0.0));
    EXPECT_TRUE(made.bandsAgree);

    saved();
    const fs::path unpacked = folder / "unpacked";
    const quibel::server::HostInterface host;
    host.unzip(project, unpacked.string());
    bool older = false;
    for (fs::recursive_directory_iterator it(unpacked), end; it != end; ++it) {
        if (it->path().filename() != "entities.json")
            continue;
        std::ifstream in(it->path().string());
        nlohmann::json document = nlohmann::json::parse(in);
        in.close();
        for (auto& channel : document.at(AmplifierChannel::CLASS_NAME)) {
            channel[AmplifierChannel::FIELD_LOADLIMITLOW] = 0.0;
            channel[AmplifierChannel::FIELD_LOADLIMITHIGH] = 0.0;
        }
        std::ofstream(it->path().string(), std::ios::trunc) << document.dump(1);
        older = true;
    }
    ASSERT_TRUE(older);
    fs::remove(project);
    host.zip(unpacked.string(), project);
    flatbuffers::FlatBufferBuilder b;
    b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, project.c_str()));
    ASSERT_EQ(put("application", "/projectLoad", Bytes(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize())),
              200);
    const Seen opened = seen();
    EXPECT_EQ(opened.limits, std::vector<double>(4, 0.0));
    EXPECT_EQ(opened.driverLimits, made.driverLimits);
}

// An amplifier removed and brought back is the same amplifier: a unit made before the removal
// still applies to it, after the removal was undone and redone as well.
TEST_F(HistoryTest, UnitsBeforeARemovalStillApplyToTheAmplifierBroughtBack)
{
    ASSERT_EQ(placeAmplifier(1), 200);
    ASSERT_EQ(placeAmplifier(2), 200);
    const std::string second = amplifierIn(2);
    const auto channels = channelsOf(second);
    const std::string group = newId();
    work("/createControlGroup", {{0, group}, {1, std::string("Delays")}});
    work("/setControlGroupChannel", {{0, group}, {1, channels.channel[0]}, {2, true}});
    const auto before = saved();
    send({RelativeFader::CLASS_NAME, channels.fader[1], {{0, channels.fader[1]}, {1, -12.0}}});
    const auto changed = saved();
    work("/deleteAmplifierFromRack", {{0, second}});
    const auto removed = saved();
    EXPECT_TRUE(ids<Amplifier>().size() == 1u);

    int status = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(step("/undo"), 200);
        expectSame(saved(), changed);
        EXPECT_EQ(channelsOf(second).fader, channels.fader) << "the same ids come back";
        std::vector<std::string> members;
        server.onWorker([&] {
            for (const AmplifierChannel* c : server.db().get<ControlGroup>(quibel::server::UuidFromS(group))->selecteds())
                members.push_back(c->strId());
        });
        EXPECT_EQ(members, std::vector<std::string>{channels.channel[0]}) << "its group membership comes back";
        ASSERT_EQ(step("/undo"), 200);
        expectSame(saved(), before);
        EXPECT_EQ(labels("/labels", status), "add Untitled A to Delays|level Untitled B");
        ASSERT_EQ(step("/redo"), 200);
        expectSame(saved(), changed);
        ASSERT_EQ(step("/redo"), 200);
        expectSame(saved(), removed);
    }
}

// Online, an amplifier cannot be brought back (its driver would start offline) and a device keeps
// the presets stored in it: those units wait for the project to be offline, and say why.
TEST_F(HistoryTest, OnlineAddingAndPresetsAreNotUndone)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string preset = presetNamed("U1");
    work("/storeSystemPreset", {{0, preset}, {1, std::string("verse")}, {2, std::uint32_t(0)}});
    const auto stored = [&] {
        bool empty = true;
        server.onWorker([&] { empty = server.db().get<SystemPreset>(quibel::server::UuidFromS(preset))->getEmpty(); });
        return !empty;
    };
    ASSERT_TRUE(stored());
    ASSERT_EQ(put("application", "/projectGoOnlineWriting"), 200);
    int status = 0;
    std::vector<std::string> notices;
    boost::signals2::scoped_connection heard;
    server.onWorker([&] {
        heard = server.db().onAdd<quibel::server::Notification>(
            [&](quibel::server::Notification* notice) { notices.push_back(notice->getMessage()); });
    });
    EXPECT_EQ(labels("/undo", status), "store U1|");
    EXPECT_EQ(status, 403);
    EXPECT_TRUE(stored());
    server.onWorker([&] { heard.disconnect(); });
    EXPECT_NE(std::find(notices.begin(), notices.end(),
                        "Amplifiers and the presets stored in them can be changed back only offline"),
              notices.end());
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_FALSE(stored());
    EXPECT_EQ(labels("/labels", status), "add Untitled|store U1");
    ASSERT_EQ(put("application", "/projectGoOnlineWriting"), 200);
    EXPECT_EQ(labels("/undo", status), "add Untitled|store U1");
    EXPECT_EQ(status, 403);
    EXPECT_EQ(ids<Amplifier>().size(), 1u);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_TRUE(ids<Amplifier>().empty());
}

// A workflow unit puts back what its edit changed and nothing else: what changed since by other
// ways (the front panels unlocked by going offline) stays as it is.
TEST_F(HistoryTest, AWorkflowUndoLeavesOtherChangesAlone)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string amplifier = amplifierIn(1);
    const auto locked = [&] {
        bool on = false;
        server.onWorker(
            [&] { on = server.db().get<Amplifier>(quibel::server::UuidFromS(amplifier))->getFrontPanelLocked(); });
        return on;
    };
    const bool before = locked();
    const std::string group = newId();
    work("/createControlGroup", {{0, group}, {1, std::string("Subs")}});
    ASSERT_EQ(put("application", "/projectGoOnlineWriting"), 200);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
    const bool now = locked();
    ASSERT_NE(now, before) << "going online and offline no longer changes the lock";
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(ids<ControlGroup>().size(), 1u) << "only the first project's group is left";
    EXPECT_EQ(locked(), now);
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_EQ(ids<ControlGroup>().size(), 2u);
    EXPECT_EQ(locked(), now);
}

TEST_F(HistoryTest, ADragIsOneStepAndANewChangeEndsTheRedo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = channelsOf(amplifierIn(1)).fader;
    ASSERT_EQ(faders.size(), 2u);
    // Unmuted: a new amplifier starts muted.
    send({RelativeFader::CLASS_NAME, faders[1], {{0, faders[1]}, {4, false}}});
    const auto before = saved();
    for (int n = 1; n <= 50; ++n)
        send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -0.2 * n}}});
    const auto dragged = saved();
    EXPECT_NE(dragged, before);
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(saved(), before);
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_EQ(saved(), dragged);
    // The mute before the drag is the next unit, the placing the one before; a new change after
    // an undo drops the redo.
    ASSERT_EQ(step("/undo"), 200);
    ASSERT_EQ(step("/undo"), 200);
    int status = 0;
    EXPECT_EQ(labels("/labels", status).rfind("add Untitled|mute ", 0), 0u);
    send({RelativeFader::CLASS_NAME, faders[1], {{0, faders[1]}, {1, -3.0}}});
    EXPECT_EQ(step("/redo"), 404);
    ASSERT_EQ(step("/undo"), 200);
}

// A label names the field changed and what the user knows the changed thing by: a channel's
// blocks by its amplifier and its label, a group's by the group's label, a renamed thing by the
// name it had. Identifying an amplifier is no unit.
TEST_F(HistoryTest, LabelsNameTheFieldChangedAndWhatItChanges)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(put(WorkflowController::RESOURCE_NAME, "/createControlGroup",
                  table({{0, group}, {1, std::string("Control Group 1")}})),
              200);
    std::string amplifier, channel, fader, band, limiter, delay, xover, groupFader;
    server.onWorker([&] {
        const Amplifier* placed = server.db().first<Amplifier>();
        amplifier = placed->strId();
        for (const AmplifierChannel* c : placed->channels()) {
            if (c->getIndex() == 0) {
                channel = c->strId();
                fader = c->getFader()->strId();
                band = c->getPeq()->eqs().front()->strId();
                limiter = c->getPeakLimiter()->strId();
                delay = c->getDelay()->strId();
                xover = c->getXover()->strId();
            }
        }
        groupFader = server.db().get<ControlGroup>(quibel::server::UuidFromS(group))->getFader()->strId();
    });
    ASSERT_FALSE(channel.empty());
    const std::string added = "create Control Group 1";
    struct Case {
        Update update;
        std::string label; // the undo label afterwards
    };
    const std::vector<Case> cases = {
        {{Amplifier::CLASS_NAME, amplifier, {{0, amplifier}, {8, std::string("Stage Left")}}}, "rename Untitled"},
        {{Amplifier::CLASS_NAME, amplifier, {{0, amplifier}, {13, true}}}, "rename Untitled"},
        {{AmplifierChannel::CLASS_NAME, channel, {{0, channel}, {8, std::string("A")}}}, "rename Stage Left A"},
        {{RelativeFader::CLASS_NAME, fader, {{0, fader}, {1, -6.0}}}, "level Stage Left A"},
        {{RelativeFader::CLASS_NAME, groupFader, {{0, groupFader}, {4, true}}}, "mute Control Group 1"},
        {{RelativeFader::CLASS_NAME, groupFader, {{0, groupFader}, {1, -2.0}}}, "level Control Group 1"},
        {{RelativeFader::CLASS_NAME, fader, {{0, fader}, {2, -60.0}, {3, 6.0}}}, "level range Stage Left A"},
        {{PEQFilterPoint::CLASS_NAME, band, {{0, band}, {4, 3.0}}}, "EQ band gain Stage Left A"},
        {{PEQFilterPoint::CLASS_NAME, band, {{0, band}, {3, 900.0}, {4, 2.0}}}, "EQ band Stage Left A"},
        {{PeakLimiter::CLASS_NAME, limiter, {{0, limiter}, {4, false}}}, "limiter bypass Stage Left A"},
        {{Delay::CLASS_NAME, delay, {{0, delay}, {3, 0.002}}}, "delay Stage Left A"},
        {{XOverFilter::CLASS_NAME, xover, {{0, xover}, {8, true}}}, "polarity Stage Left A"},
        {{ControlGroup::CLASS_NAME, group, {{0, group}, {10, std::string("Subs")}}}, "rename Control Group 1"},
    };
    for (const Case& c : cases) {
        send(c.update);
        int status = 0;
        EXPECT_EQ(labels("/labels", status), c.label + "|") << c.label;
    }
    // The identify of the second row made no unit of its own: undo goes from the channel's
    // rename to the amplifier's.
    for (std::size_t n = cases.size(); n-- > 2;)
        ASSERT_EQ(step("/undo"), 200) << cases[n].label;
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "rename Untitled|rename Stage Left A");
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(labels("/labels", status), added + "|rename Untitled");
}

// A member of two groups at -50 dB each stands at -100 dB, its gain held at its -80 dB floor.
// Its own move undone puts its position back: it agrees with both groups again, as before.
TEST_F(HistoryTest, UndoingAMembersOwnMovePutsItsPositionBack)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto a = channelsOf(amplifierIn(1));
    const std::vector<std::string> groups = {newId(), newId()};
    for (const std::string& group : groups) {
        work("/createControlGroup", {{0, group}, {1, std::string("Group")}});
        work("/setControlGroupChannel", {{0, group}, {1, a.channel[0]}, {2, true}});
        send({RelativeFader::CLASS_NAME, faderOf(group), {{0, faderOf(group)}, {1, -50.0}}});
    }
    struct Faders {
        double position, gain;
        bool consistent;
        std::vector<bool> groupsConsistent;
        std::vector<std::vector<double>> childrenGains;
    };
    const auto faders = [&] {
        Faders f{};
        server.onWorker([&] {
            const RelativeFader* member = server.db().get<RelativeFader>(quibel::server::UuidFromS(a.fader[0]));
            f.position = member->getUigain();
            f.gain = member->getGain();
            f.consistent = member->getGainConsistent();
            for (const RelativeFader* group : member->parents()) {
                f.groupsConsistent.push_back(group->getGainConsistent());
                f.childrenGains.push_back(group->getChildrenGains());
            }
        });
        return f;
    };
    const Faders before = faders();
    ASSERT_DOUBLE_EQ(before.position, -100.0);
    ASSERT_DOUBLE_EQ(before.gain, -80.0);
    ASSERT_TRUE(before.consistent);
    const auto file = saved();

    send({RelativeFader::CLASS_NAME, a.fader[0], {{0, a.fader[0]}, {1, -20.0}}});
    ASSERT_FALSE(faders().consistent);
    ASSERT_EQ(step("/undo"), 200);
    const Faders after = faders();
    EXPECT_DOUBLE_EQ(after.position, -100.0);
    EXPECT_DOUBLE_EQ(after.gain, -80.0);
    EXPECT_TRUE(after.consistent);
    EXPECT_EQ(after.groupsConsistent, (std::vector<bool>{true, true}));
    EXPECT_EQ(after.childrenGains, (std::vector<std::vector<double>>{{-100.0}, {-100.0}}));
    expectSame(saved(), file);
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_DOUBLE_EQ(faders().position, -20.0);
}

// A configuration group brought back by undo, made again by redo or read from a file is the
// group it was: a change of its blocks marks its speaker setting edited.
TEST_F(HistoryTest, AGroupBroughtBackStillMarksItsEditedSpeakerSetting)
{
    const std::string group = newId();
    const auto edited = [&] {
        bool on = false;
        server.onWorker([&] {
            if (const ConfigGroup* g = server.db().get<ConfigGroup>(quibel::server::UuidFromS(group)))
                on = g->getSpeakerSettingEdited();
        });
        return on;
    };
    const auto editBand = [&](double gain) {
        std::string band;
        server.onWorker([&] {
            if (const ConfigGroup* g = server.db().get<ConfigGroup>(quibel::server::UuidFromS(group)))
                band = g->getPeq()->eqs().front()->strId();
        });
        ASSERT_FALSE(band.empty());
        send({PEQFilterPoint::CLASS_NAME, band, {{0, band}, {4, gain}}});
    };
    struct Case {
        const char* how;
        std::function<void()> bringBack;
    };
    const std::vector<Case> cases = {
        {"undo of its deletion",
         [&] {
             work("/createConfigGroup", {{0, group}});
             work("/deleteConfigGroup", {{0, group}});
             ASSERT_EQ(step("/undo"), 200);
         }},
        {"redo of its creation",
         [&] {
             work("/createConfigGroup", {{0, group}});
             ASSERT_EQ(step("/undo"), 200);
             ASSERT_EQ(step("/redo"), 200);
         }},
        {"a project read back",
         [&] {
             work("/createConfigGroup", {{0, group}});
             saved();
             flatbuffers::FlatBufferBuilder b;
             b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, project.c_str()));
             ASSERT_EQ(put("application", "/projectLoad",
                           Bytes(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize())),
                       200);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(put("application", "/projectNew", Bytes()), 200);
        c.bringBack();
        ASSERT_FALSE(edited()) << c.how;
        editBand(4.5);
        EXPECT_TRUE(edited()) << c.how;
    }
}

// An undo and a redo publish what they change and nothing else: with a full rack, taking back
// a new control group or a level names none of the amplifiers' other blocks.
TEST_F(HistoryTest, AnUndoSendsOnlyWhatItChanges)
{
    for (std::int32_t slot = 1; slot <= std::int32_t(WorkflowService::kMaxAmplifiers); ++slot)
        ASSERT_EQ(placeAmplifier(slot), 200);
    const auto a = channelsOf(amplifierIn(1));
    std::set<boost::uuids::uuid> amplifierParts;
    server.onWorker([&] {
        for (const AmplifierChannel* channel : server.db().all<AmplifierChannel>())
            for (const quibel::server::Entity* part :
                 std::initializer_list<const quibel::server::Entity*>{channel, channel->getFader(), channel->getVu(),
                                                                      channel->getDelay(), channel->getPeq()})
                amplifierParts.insert(part->id());
    });
    const auto fader = quibel::server::UuidFromS(a.fader[0]);
    struct Case {
        const char* edit;
        std::function<void()> run;
        std::set<boost::uuids::uuid> named; // parts of the amplifiers the events may name
    };
    const std::vector<Case> cases = {
        {"a new control group", [&] { work("/createControlGroup", {{0, newId()}, {1, std::string("Fills")}}); }, {}},
        {"a level", [&] { send({RelativeFader::CLASS_NAME, a.fader[0], {{0, a.fader[0]}, {1, -7.0}}}); }, {fader}},
    };
    server.publishEvents();
    for (const Case& c : cases) {
        c.run();
        for (const char* which : {"/undo", "/redo"}) {
            server.settle();
            server.peer->events().clear();
            ASSERT_EQ(step(which), 200) << c.edit;
            server.settle();
            std::size_t others = 0;
            for (const apptest::Event& event : server.peer->events())
                others += amplifierParts.count(event.uuid) && !c.named.count(event.uuid) ? 1 : 0;
            EXPECT_EQ(others, 0u) << which << " of " << c.edit << " sent " << server.peer->events().size() << " events";
            EXPECT_FALSE(server.peer->events().empty()) << which << " of " << c.edit;
        }
    }
}

// A move in the rack is one unit: undone, the amplifier it swapped places with is back too.
TEST_F(HistoryTest, AMoveInTheRackUndoesToTheFileBefore)
{
    ASSERT_EQ(placeAmplifier(1), 200);
    ASSERT_EQ(placeAmplifier(2), 200);
    std::string moved;
    server.onWorker([&] {
        for (const Amplifier* amplifier : server.db().all<Amplifier>())
            if (amplifier->getIndex() == 1)
                moved = amplifier->strId();
    });
    ASSERT_FALSE(moved.empty());
    send({Amplifier::CLASS_NAME, moved, {{0, moved}, {8, std::string("Stage Left")}}});
    const auto before = saved();
    ASSERT_EQ(put(WorkflowController::RESOURCE_NAME, "/rearrangeAmplifierInRack",
                  table({{0, std::int32_t(2)}, {1, moved}})),
              200);
    const auto after = saved();
    EXPECT_NE(after, before);
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "move Stage Left|");
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(labels("/labels", status), "rename Untitled|move Stage Left");
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_EQ(saved(), after);
}

// The history keeps its newest units: undo stops, with nothing left (404), where the kept ones
// end; a unit that cannot be replayed now is refused instead (403, see above).
TEST_F(HistoryTest, TheHistoryKeepsItsNewestUnits)
{
    server.onWorker([&] { server.service<quibel::server::HistoryService>().setCapacity(3); });
    const std::size_t before = ids<ControlGroup>().size();
    for (const char* name : {"A", "B", "C", "D", "E"})
        work("/createControlGroup", {{0, newId()}, {1, std::string(name)}});
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "create E|");
    for (const char* expected : {"create D|create E", "create C|create D", "|create C"}) {
        EXPECT_EQ(labels("/undo", status), expected);
        EXPECT_EQ(status, 200);
    }
    EXPECT_EQ(labels("/undo", status), "|create C");
    EXPECT_EQ(status, 404);
    EXPECT_EQ(ids<ControlGroup>().size(), before + 2) << "A and B are left";
}

// Undo that stops where the kept units end is back at the file only when the file was saved
// there: past the bound, the project stays unsaved, its level unlike the file's.
TEST_F(HistoryTest, UndoToWhereTheKeptUnitsEndIsUnsavedUnlessTheFileWasSavedThere)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = channelsOf(amplifierIn(1)).fader;
    const auto levels = [&] {
        std::vector<double> gains;
        server.onWorker([&] {
            for (const std::string& fader : faders)
                gains.push_back(server.db().get<RelativeFader>(quibel::server::UuidFromS(fader))->getGain());
        });
        return gains;
    };
    // Steps on the two faders by turns, so that each is a unit of its own, each to a new level.
    int steps = 0;
    int turn = 0;
    const auto edit = [&] {
        ++steps;
        const std::string& fader = faders[turn++ % 2];
        send({RelativeFader::CLASS_NAME, fader, {{0, fader}, {1, -0.25 * steps}}});
    };
    struct Case {
        std::uint64_t capacity; // 0: the history's own
        int before;             // edits before the file is saved
        int after;              // edits after it
        bool unsavedAtTheEnd;
    };
    const std::vector<Case> cases = {
        {0, 0, 201, true},  // the file's state was let go with the oldest unit
        {3, 0, 4, true},
        {3, 1, 3, false},   // the oldest unit let go ends where the file was saved
        {3, 1, 4, true},
    };
    flatbuffers::FlatBufferBuilder b;
    b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, project.c_str()));
    const Bytes load(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.before) + "+" + std::to_string(c.after));
        saved();
        ASSERT_EQ(put("application", "/projectLoad", load), 200);
        const std::uint64_t capacity =
            c.capacity ? c.capacity : quibel::server::HistoryService::DEFAULT_CAPACITY;
        server.onWorker([&] { server.service<quibel::server::HistoryService>().setCapacity(capacity); });
        ASSERT_FALSE(unsaved());
        turn = 0;
        for (int n = 0; n < c.before; ++n)
            edit();
        const std::vector<double> file = levels();
        if (c.before)
            saved();
        for (int n = 0; n < c.after; ++n)
            edit();
        ASSERT_TRUE(unsaved());
        int undone = 0;
        while (step("/undo") == 200)
            ++undone;
        EXPECT_EQ(std::uint64_t(undone), capacity);
        EXPECT_EQ(unsaved(), c.unsavedAtTheEnd);
        if (c.unsavedAtTheEnd)
            EXPECT_NE(levels(), file);
        else
            EXPECT_EQ(levels(), file);
    }
}

// An update that gives every field the value it has changes nothing: no unit, and a saved
// project stays saved. One that changes a field is a unit again.
TEST_F(HistoryTest, AValueSetToTheValueItHasIsNoUnitAndLeavesTheProjectSaved)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string amplifier = amplifierIn(1);
    const auto a = channelsOf(amplifier);
    const std::vector<Update> updates = {
        {RelativeFader::CLASS_NAME, a.fader[0], {{0, a.fader[0]}, {1, -6.0}}},
        {PEQFilterPoint::CLASS_NAME, a.band, {{0, a.band}, {3, 1200.0}, {4, 2.5}}},
        {Amplifier::CLASS_NAME, amplifier, {{0, amplifier}, {8, std::string("Stage Left")}}},
    };
    for (const Update& update : updates)
        send(update);
    saved();
    ASSERT_FALSE(unsaved());
    int status = 0;
    const std::string before = labels("/labels", status);
    ASSERT_EQ(before, "rename Untitled|");
    for (const Update& update : updates) {
        SCOPED_TRACE(update.resource);
        send(update);
        EXPECT_EQ(labels("/labels", status), before);
        EXPECT_FALSE(unsaved());
    }
    send({RelativeFader::CLASS_NAME, a.fader[0], {{0, a.fader[0]}, {1, -7.0}}});
    EXPECT_EQ(labels("/labels", status), "level Stage Left A|");
    EXPECT_TRUE(unsaved());
}

// A load and a new project start without history.
TEST_F(HistoryTest, ANewProjectHasNothingToUndo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    ASSERT_FALSE(faders.empty());
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -4.0}}});
    int status = 0;
    EXPECT_NE(labels("/labels", status), "|");
    saved();
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -5.0}}});
    ASSERT_EQ(put("application", "/projectNew", Bytes()), 200);
    EXPECT_EQ(labels("/labels", status), "|");
    EXPECT_EQ(step("/undo"), 404);
}

// Going online with writing keeps what can be undone; with reading the devices' values replace
// the project's, and nothing before them can be undone.
TEST_F(HistoryTest, GoingOnlineWithReadingLeavesNothingToUndo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    ASSERT_FALSE(faders.empty());
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -4.0}}});
    int status = 0;
    const std::string label = labels("/labels", status);
    ASSERT_NE(label, "|");
    ASSERT_EQ(put("application", "/projectGoOnlineWriting"), 200);
    EXPECT_EQ(labels("/labels", status), label);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
    ASSERT_EQ(put("application", "/projectGoOnlineReading"), 200);
    EXPECT_EQ(labels("/labels", status), "|");
    EXPECT_EQ(step("/undo"), 404);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
}

// A recovery copy is no save: the application state keeps its status (no change signal, so no
// event) and its save path, the user's file is not written, and the copy holds every file the
// save wrote, byte for byte.
TEST_F(HistoryTest, ARecoveryCopyIsQuietAndHoldsWhatASaveWrites)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::map<std::string, std::string> file = saved();
    const auto written = fs::last_write_time(project);
    const auto size = fs::file_size(project);
    int statusChanges = 0;
    boost::signals2::scoped_connection watch;
    server.onWorker([&] {
        watch = server.db().first<quibel::server::ApplicationState>()->onStateChanged(
            [&](quibel::server::ApplicationStatus, bool) { ++statusChanges; });
    });
    const std::string copy = (folder / "copy.vesk").string();
    const quibel::server::RecoveryCopy taken = server.app->takeRecoveryCopy();
    ASSERT_TRUE(taken.write);
    taken.write(copy);
    std::string savePath;
    server.onWorker([&] {
        savePath = server.db().first<quibel::server::ApplicationState>()->getProjectSavePath();
        watch.disconnect();
    });
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(savePath, project);
    EXPECT_EQ(taken.origin.projectPath, project);
    EXPECT_EQ(fs::last_write_time(project), written);
    EXPECT_EQ(fs::file_size(project), size);
    // The files, without the folders' own entries.
    const auto filesOf = [](const std::map<std::string, std::string>& entries) {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : entries)
            if (!name.empty() && name.back() != '/')
                files[name] = bytes;
        return files;
    };
    std::map<std::string, std::string> copied;
    const quibel::server::HostInterface host;
    for (const std::string& name : host.zipls(copy)) {
        const std::vector<char> bytes = host.zipread(copy, name);
        copied[name] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(filesOf(copied), filesOf(file));
    EXPECT_TRUE(std::any_of(copied.begin(), copied.end(), [](const auto& entry) {
        return entry.first.find("journal.json") != std::string::npos;
    }));
}

} // namespace
} // namespace pelko::server::test
