// Odd input that a client sends to the running product server. Texts with bytes that are not
// UTF-8 are kept as valid UTF-8, so the project still saves and loads and a preset still stores;
// a job that fails is answered and logged; a speaker-setting path that names no regular file is
// refused at once.

#include "../driver/DriverFixture.h"
#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/HostInterface.h>

#include <quibelcommon-common/ZipFixture.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <filesystem>

namespace pelko::server::test {
namespace {

using apptest::Bytes;
using apptest::LogCapture;

// 0xFC is the u-umlaut in Latin-1 and can't occur in valid UTF-8. Repaired holds U+FFFD, the three
// bytes EF BF BD, in its place, so these 11 bytes become 13. The hex escapes end where they should
// because h is no hex digit; a following letter from a to f would be taken into the escape.
const std::string Latin1 = "B\xFChne links";
const std::string Repaired = "B\xEF\xBF\xBDhne links";

// The payload is a finished FlatBuffers table with its first field left out and the path as its
// second. The size goes along with the pointer because such a buffer holds zero bytes. The builder
// frees its memory on return, so the result has to hold bytes of its own.
Bytes projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

class OutsideInputTest : public ::testing::Test {
protected:
    // Sends one PUT and gives back the status of its answer, so it suits only requests that are
    // answered. Accepted entity updates are not; the tests send those with request() and then call
    // settle().
    int put(const std::string& resource, const std::string& target, const Bytes& payload)
    {
        return server.peer->respond(PUT, resource, target, payload).status;
    }
    // The resource is fixed and the path picks the workflow. Each field is a pair of its index in
    // the request table and its value, and the C++ type of the value matters, hence casts such as
    // std::uint32_t(0) in the callers.
    int workflow(const std::string& path, const std::vector<Field>& fields)
    {
        return put(WorkflowController::RESOURCE_NAME, path, table(fields));
    }

    // The amplifier's object in the entities file of a saved project.
    static nlohmann::json savedAmplifier(const std::string& archive, const std::string& id)
    {
        const quibel::server::HostInterface host;
        for (const std::string& name : host.zipls(archive)) {
            // The length is tested first because size() - 13 would wrap around for a shorter name,
            // and compare() throws when its start lies past the end.
            if (name.size() < 13 || name.compare(name.size() - 13, 13, "entities.json") != 0)
                continue;
            const std::vector<char> bytes = host.zipread(archive, name);
            const auto document = nlohmann::json::parse(bytes.begin(), bytes.end());
            // A document without this class yields the empty array, so the loop is skipped instead
            // of failing on a missing key.
            for (const auto& amplifier : document.value(Amplifier::CLASS_NAME, nlohmann::json::array()))
                if (amplifier["id"] == id)
                    return amplifier;
        }
        // With no match this is a JSON null. Indexing it by "name" gives null again, which equals
        // no string, so a caller's comparison fails as a plain test failure and does not crash.
        return {};
    }

    // GoogleTest builds a new fixture object for each test, so each starts with its own server and
    // scratch directory, and no entity or file carries over from another test.
    ProductServer server;
    ScratchDir dir;
};

TEST_F(OutsideInputTest, ALatin1AmplifierNameSavesAndLoadsAsReplacementCharacters)
{
    std::string id;
    // Services and the database are touched only inside onWorker() throughout these tests. What a
    // test needs later is copied out as a string id, not as an entity pointer, and the entity is
    // looked up again in the next job.
    server.onWorker([&] { id = server.service<AmplifierService>().createAmplifier("", USB_TBX)->strId(); });
    // Field 8 of the amplifier table is its name.
    server.peer->request(PUT, Amplifier::CLASS_NAME, "", table({{0, id}, {8, Latin1}}));
    // The rename above was sent without waiting for a status, so the server has to settle before
    // the name is looked at; otherwise the check could run ahead of the update.
    server.settle();
    const auto amplifierId = quibel::server::UuidFromS(id);
    server.onWorker([&] { EXPECT_EQ(server.db().get<Amplifier>(amplifierId)->getName(), Repaired); });

    const std::string file = dir.file("show.vesk");
    const Bytes project = projectPayload(file);
    // ASSERT, not EXPECT: the steps below read this file, so there is no point in going on without
    // it.
    ASSERT_EQ(put("application", "/projectSave", project), 200);
    ASSERT_EQ(put("application", "/projectSave", project), 200) << "a second save as well";
    EXPECT_EQ(savedAmplifier(file, id)["name"], Repaired);

    // On load the name is read back from the amplifier's driver; the file's entity is there.
    ASSERT_EQ(put("application", "/projectNew", Bytes()), 200);
    // The load follows /projectNew so that the amplifier looked up next has to come from the file
    // and not from the project that was open before. It is looked up by its old id, so the load
    // must keep ids.
    ASSERT_EQ(put("application", "/projectLoad", project), 200);
    server.onWorker([&] {
        EXPECT_NE(server.db().get<Amplifier>(amplifierId), nullptr);
    });
    ASSERT_EQ(put("application", "/projectSave", project), 200) << "and a save after the load";
}

TEST_F(OutsideInputTest, APresetStoresAControlGroupWithALatin1Label)
{
    // The client chooses the id of a new group. That lets the test find exactly this group in the
    // snapshot later.
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createControlGroup", {{0, group}, {1, Latin1}}), 200);
    std::string preset;
    // The test creates no preset: the server already has some, and the first one is used. Its id
    // goes in field 0 of the store request, the description in field 1.
    server.onWorker([&] { preset = server.db().first<SystemPreset>()->strId(); });
    ASSERT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, Latin1}, {2, std::uint32_t(0)}}), 200);
    server.onWorker([&] {
        const SystemPreset* stored = server.db().get<SystemPreset>(quibel::server::UuidFromS(preset));
        EXPECT_FALSE(stored->getEmpty());
        EXPECT_EQ(stored->getDescription(), Repaired);
        // The preset keeps its snapshot as JSON text, with an array of objects under each class
        // name. The group is searched by id because the array may hold other groups too.
        const auto snapshot = nlohmann::json::parse(stored->getData());
        const auto& groups = snapshot[ControlGroup::CLASS_NAME];
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g["id"] == group; });
        // An ASSERT inside a lambda leaves only the lambda, not the test. That is enough here, as
        // it keeps the end iterator from being dereferenced on the next line.
        ASSERT_NE(it, groups.end());
        EXPECT_EQ((*it)["label"], Repaired);
    });
}

TEST_F(OutsideInputTest, AWorkflowThatFailsIsAnsweredAndLogged)
{
    // A label that reached the group without passing a client's or a device's text check: the
    // snapshot cannot be written.
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createControlGroup", {{0, group}, {1, std::string("L")}}), 200);
    std::string preset;
    server.onWorker([&] {
        // The valid label "L" got the group past the request's own check. Setting the Latin-1 text
        // directly on the entity then puts the bad byte where only the later snapshot meets it.
        server.db().get<ControlGroup>(quibel::server::UuidFromS(group))->setLabel(Latin1, false);
        preset = server.db().first<SystemPreset>()->strId();
    });
    // The capture must exist before the request, or the failure could be logged before anyone
    // listens. waitFor() gives an empty string when the text does not turn up, hence the
    // comparison with "".
    LogCapture log;
    EXPECT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, std::string("d")}, {2, std::uint32_t(0)}}), 500);
    EXPECT_NE(log.waitFor("/storeSystemPreset failed: "), "");
    EXPECT_EQ(workflow("/clearSystemPreset", {{0, preset}}), 200) << "the next request is answered";
}

// Values that the amplifier must never get: a threshold of no voltage (its dBu would be minus
// infinity or NaN), an enumerator outside its table, an air temperature at or below absolute
// zero (a delay in a distance unit would divide by a speed of sound of 0 or NaN). Each update is
// refused with 400 and changes nothing; an update within the bounds still applies.
TEST_F(OutsideInputTest, UpdatesWithValuesNoConversionTakesAreRefused)
{
    std::string limiter, delay, point, xover, setting;
    // The limiter's threshold and the point's slope are remembered as created, so the check after
    // the refusals compares with real starting values and not with assumed defaults.
    double thresholdDBu = 0;
    PEQSlopeType slope = NULL_SLOPE;
    server.onWorker([&] {
        const PeakLimiter* made = server.service<PeakLimiterService>().create();
        limiter = made->strId();
        thresholdDBu = made->getThresholdDBu();
        delay = server.service<DelayService>().create(MS, 20.0)->strId();
        const PEQFilterPoint* first = server.service<PEQFilterBankService>().createPEQ()->eqs()[0];
        point = first->strId();
        slope = first->getSlope();
        xover = server.service<XOverFilterService>().create()->strId();
        setting = server.service<SystemSettingService>().getOrCreateSystemSetting()->strId();
    });
    using L = fbs::PeakLimiter;
    using D = fbs::Delay;
    using P = fbs::PEQFilterPoint;
    using X = fbs::XOverFilter;
    using S = fbs::SystemSetting;
    // The VT_ constants are FlatBuffers vtable offsets, 4 + 2 * index, so field 1 has offset 6.
    // They go through at(), while the id uses its plain index 0. Several values sit on an edge:
    // -0.0 equals 0.0 and slips past a test for less than zero, and -273.15f is about 0.000006
    // above the double -273.15, so a comparison in double precision would let it through.
    const struct Case {
        const char* what;
        const char* resource;
        const std::string& id;
        std::vector<Field> fields;
    } cases[] = {
        {"no voltage", PeakLimiter::CLASS_NAME, limiter, {at(L::VT_THRESHOLDVPK, 0.0)}},
        {"negative zero", PeakLimiter::CLASS_NAME, limiter, {at(L::VT_THRESHOLDVPK, -0.0)}},
        {"negative voltage", PeakLimiter::CLASS_NAME, limiter, {at(L::VT_THRESHOLDVPK, -1.0), at(L::VT_ATTACK, 5.0)}},
        {"delay unit 999", Delay::CLASS_NAME, delay, {at(D::VT_UNIT, std::int16_t(999))}},
        {"delay unit -1", Delay::CLASS_NAME, delay, {at(D::VT_UNIT, std::int16_t(-1))}},
        {"delay unit -32768", Delay::CLASS_NAME, delay, {at(D::VT_UNIT, std::int16_t(-32768))}},
        {"delay unit past the table", Delay::CLASS_NAME, delay, {at(D::VT_UNIT, std::int16_t(DELAYUNITTYPE_MAX))}},
        {"filter type", PEQFilterPoint::CLASS_NAME, point, {at(P::VT_EQTYPE, std::int16_t(PEQFILTERTYPE_MAX))}},
        {"slope", PEQFilterPoint::CLASS_NAME, point, {at(P::VT_SLOPE, std::int16_t(-1))}},
        {"high-pass type", XOverFilter::CLASS_NAME, xover, {at(X::VT_HPTYPE, std::int16_t(XOVERFILTERTYPE_MAX))}},
        {"low-pass type", XOverFilter::CLASS_NAME, xover, {at(X::VT_LPTYPE, std::int16_t(999))}},
        {"temperature unit", SystemSetting::CLASS_NAME, setting, {at(S::VT_TEMPERATUREUNIT, std::int16_t(TEMPERATUREUNIT_MAX))}},
        {"temperature unit -32768", SystemSetting::CLASS_NAME, setting, {at(S::VT_TEMPERATUREUNIT, std::int16_t(-32768))}},
        {"default delay unit", SystemSetting::CLASS_NAME, setting, {at(S::VT_DEFAULTDELAYUNIT, std::int16_t(999))}},
        {"absolute zero", SystemSetting::CLASS_NAME, setting, {at(S::VT_TEMPERATURE, -273.15f)}},
        {"below absolute zero in Fahrenheit", SystemSetting::CLASS_NAME, setting,
         {at(S::VT_TEMPERATUREUNIT, std::int16_t(FAHRENHEIT)), at(S::VT_TEMPERATURE, -460.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Field> fields = c.fields;
        // The cases hold only the fields under test; the id that names the entity is put in front
        // here, in a copy because the case is const.
        fields.insert(fields.begin(), Field{0, c.id});
        EXPECT_EQ(put(c.resource, "", table(fields)), 400);
    }
    server.settle();
    server.onWorker([&] {
        const auto* l = server.db().get<PeakLimiter>(quibel::server::UuidFromS(limiter));
        EXPECT_EQ(l->getThresholdDBu(), thresholdDBu);
        // The "negative voltage" case also carries a valid attack of 5.0. An attack still at 0.0
        // shows that one bad field refuses the whole update and that the good fields are not
        // applied on their own.
        EXPECT_EQ(l->getAttack(), 0.0);
        EXPECT_EQ(server.db().get<Delay>(quibel::server::UuidFromS(delay))->getUnit(), MS);
        EXPECT_EQ(server.db().get<PEQFilterPoint>(quibel::server::UuidFromS(point))->getSlope(), slope);
        const auto* x = server.db().get<XOverFilter>(quibel::server::UuidFromS(xover));
        EXPECT_TRUE(isKnown(x->getHpType()) && isKnown(x->getLpType()));
        const auto* s = server.db().get<SystemSetting>(quibel::server::UuidFromS(setting));
        // The Fahrenheit case paired a valid unit with a temperature that is too low. The unit has
        // to stay CELSIUS, since applying half of that update would leave the old number under a
        // new unit.
        EXPECT_EQ(s->getTemperatureUnit(), CELSIUS);
        EXPECT_EQ(s->getTemperature(), 20.0f);
        EXPECT_EQ(s->getDefaultDelayUnit(), MS);
    });

    // Within the bounds: applied, and not answered (the change event says it).
    server.peer->request(PUT, PeakLimiter::CLASS_NAME, "", table({{0, limiter}, at(L::VT_THRESHOLDVPK, 10.0)}));
    // Absolute zero is -459.67 in Fahrenheit, so -459 is just inside while the -460 above is not.
    // Read as Celsius, -459 would be far below -273.15, so it passes only if the temperature is
    // judged by the unit in the same update.
    server.peer->request(PUT, SystemSetting::CLASS_NAME, "",
                         table({{0, setting}, at(S::VT_TEMPERATUREUNIT, std::int16_t(FAHRENHEIT)), at(S::VT_TEMPERATURE, -459.0f)}));
    server.settle();
    server.onWorker([&] {
        EXPECT_EQ(server.db().get<PeakLimiter>(quibel::server::UuidFromS(limiter))->getThresholdVpk(), 10.0);
        EXPECT_EQ(server.db().get<SystemSetting>(quibel::server::UuidFromS(setting))->getTemperature(), -459.0f);
    });
}

// Texts from a client past what their field holds: a label or a name longer than an amplifier
// or a screen shows, a description of more than a few kilobytes. Each is refused with 400 and
// nothing changes; at the bound the text is taken.
TEST_F(OutsideInputTest, TextsPastTheirBoundsAreRefused)
{
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    // 256 bytes is the longest label that is taken; the 257 bytes of name below are the shortest
    // that must be refused.
    ASSERT_EQ(workflow("/createControlGroup", {{0, group}, {1, std::string(256, 'g')}}), 200);
    std::string amplifier, preset, state;
    std::size_t groups = 0;
    server.onWorker([&] {
        // Counted after the group above was made, so the same count at the end proves that the
        // refused /createControlGroup left nothing behind.
        groups = server.db().all<ControlGroup>().size();
        amplifier = server.service<AmplifierService>().createAmplifier("", USB_TBX)->strId();
        preset = server.db().first<SystemPreset>()->strId();
        state = server.db().first<quibel::server::ApplicationState>()->strId();
    });
    const std::string name(257, 'n');
    const std::string megabyte(std::size_t(1) << 20, 'm');
    using G = fbs::ControlGroup;
    using A = fbs::Amplifier;
    // Unlike the table in the test before, each case has its own target. An empty one updates an
    // entity, the others run a workflow, so both ways in are held to the bounds.
    const struct Case {
        const char* what;
        std::string resource;
        std::string target;
        std::vector<Field> fields;
    } cases[] = {
        {"group label", ControlGroup::CLASS_NAME, "", {{0, group}, at(G::VT_LABEL, name)}},
        {"group colour key", ControlGroup::CLASS_NAME, "", {{0, group}, at(G::VT_COLORKEY, megabyte)}},
        {"amplifier name", Amplifier::CLASS_NAME, "", {{0, amplifier}, at(A::VT_NAME, megabyte)}},
        {"project name", "quibel::server::ApplicationState", "", {{0, state}, {1, name}}},
        {"new group's label", WorkflowController::RESOURCE_NAME, "/createControlGroup",
         {{0, boost::uuids::to_string(quibel::server::random_uuid())}, {1, name}}},
        {"preset description", WorkflowController::RESOURCE_NAME, "/storeSystemPreset",
         {{0, preset}, {1, std::string(4097, 'd')}, {2, std::uint32_t(0)}}},
        {"firmware path", WorkflowController::RESOURCE_NAME, "/updateAmplifierFirmware", {{0, amplifier}, {1, megabyte}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(put(c.resource, c.target, table(c.fields)), 400);
    }
    server.settle();
    server.onWorker([&] {
        EXPECT_EQ(server.db().all<ControlGroup>().size(), groups) << "no group was made";
        const auto* g = server.db().get<ControlGroup>(quibel::server::UuidFromS(group));
        EXPECT_EQ(g->getLabel(), std::string(256, 'g'));
        // The old colour key and amplifier name were not recorded, so the checks only rule out
        // that the megabyte was stored, whole or cut to 256 bytes or more.
        EXPECT_LT(g->getColorKey().size(), 256u);
        EXPECT_LT(server.db().get<Amplifier>(quibel::server::UuidFromS(amplifier))->getName().size(), 256u);
        EXPECT_TRUE(server.db().get<SystemPreset>(quibel::server::UuidFromS(preset))->getEmpty());
        EXPECT_NE(server.db().first<quibel::server::ApplicationState>()->getProjectName(), name);
    });
    // This has to come after the check that the preset is still empty, because it fills the same
    // preset. 4096 bytes is the bound for a description, one less than the refused text.
    ASSERT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, std::string(4096, 'd')}, {2, std::uint32_t(0)}}), 200);
}

// A project file that holds what the amplifier must never get, or more than its fields hold, is
// refused whole with an error that names the class and the key; the file as saved loads.
TEST_F(OutsideInputTest, AProjectHoldingValuesPastTheirBoundsIsRefused)
{
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createControlGroup", {{0, group}, {1, std::string("Front")}}), 200);
    server.onWorker([&] {
        // Each class that a case below edits needs at least one object in the saved file, so those
        // that might be absent are created here before the save.
        server.service<PeakLimiterService>().create();
        server.service<DelayService>().create(MS, 20.0);
        server.service<SystemSettingService>().getOrCreateSystemSetting();
    });
    const std::string saved = dir.file("show.vesk");
    ASSERT_EQ(put("application", "/projectSave", projectPayload(saved)), 200);

    const quibel::server::HostInterface host;
    // The saved archive with the first object of a class changed as asked.
    const auto changed = [&](const std::string& className, const std::function<void(nlohmann::json&)>& change) {
        std::vector<std::pair<std::string, std::string>> entries;
        // Guards against a case that edits nothing. Without it an unchanged archive would go to
        // the load, and the reason for the wrong result would be hard to see.
        bool found = false;
        for (const std::string& name : host.zipls(saved)) {
            const std::vector<char> bytes = host.zipread(saved, name);
            std::string text(bytes.begin(), bytes.end());
            if (name.size() > 13 && name.compare(name.size() - 13, 13, "entities.json") == 0) {
                auto document = nlohmann::json::parse(text);
                if (document.contains(className) && !document[className].empty()) {
                    change(document[className][0]);
                    // Only the document that was edited is written out anew; the other entries go
                    // into the new archive with the bytes they had.
                    text = document.dump(1);
                    found = true;
                }
            }
            entries.emplace_back(name, text);
        }
        EXPECT_TRUE(found) << className;
        return zipfixture::storedZip(entries);
    };
    // The ids are well-formed and random, so nothing but the length of the list can be the reason
    // for a refusal.
    const auto ids = [](std::size_t n) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(boost::uuids::to_string(quibel::server::random_uuid()));
        return list;
    };
    // error is a part of the expected log line, enough to pin the class and the key. Numbers in it
    // follow from the change: 10 << 20 is 10485760 bytes. Enumerators are matched by exact name,
    // so "ms" is refused although MS exists.
    const struct Case {
        const char* what;
        std::string className;
        std::function<void(nlohmann::json&)> change;
        std::string error;
    } cases[] = {
        {"delay unit", Delay::CLASS_NAME, [](nlohmann::json& o) { o["unit"] = "DELAYUNITTYPE_MAX"; },
         "pelko::server::Delay unit: \"DELAYUNITTYPE_MAX\" is none of the enumeration's names"},
        {"temperature unit", SystemSetting::CLASS_NAME, [](nlohmann::json& o) { o["temperatureUnit"] = "KELVIN"; },
         "pelko::server::SystemSetting temperatureUnit: \"KELVIN\" is none"},
        {"default delay unit", SystemSetting::CLASS_NAME, [](nlohmann::json& o) { o["defaultDelayUnit"] = "ms"; },
         "pelko::server::SystemSetting defaultDelayUnit: \"ms\" is none"},
        {"no voltage", PeakLimiter::CLASS_NAME, [](nlohmann::json& o) { o["thresholdVpk"] = 0.0; },
         "pelko::server::PeakLimiter thresholdVpk: 0.0 is out of range"},
        {"absolute zero", SystemSetting::CLASS_NAME,
         [](nlohmann::json& o) {
             // The unit is set along with the value because the bound depends on it: -300 is below
             // absolute zero in Celsius but a possible temperature in Fahrenheit.
             o["temperatureUnit"] = "CELSIUS";
             o["temperature"] = -300.0;
         },
         "pelko::server::SystemSetting temperature: "},
        {"label", ControlGroup::CLASS_NAME, [](nlohmann::json& o) { o["label"] = std::string(10 << 20, 'l'); },
         "pelko::server::ControlGroup label: a text of 10485760 bytes, more than the 256 it may hold"},
        {"description", SystemPreset::CLASS_NAME, [](nlohmann::json& o) { o["description"] = std::string(4097, 'd'); },
         "pelko::server::SystemPreset description: a text of 4097 bytes, more than the 4096"},
        {"list", ControlGroup::CLASS_NAME, [&](nlohmann::json& o) { o["available"] = ids(100000); },
         "pelko::server::ControlGroup available: a list of 100000 ids"},
        {"project name", "quibel::server::ApplicationState",
         [](nlohmann::json& o) { o["projectName"] = std::string(257, 'p'); },
         "quibel::server::ApplicationState projectName: a text of 257 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.file(std::string("refused.vesk"));
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the load reads it. Each case overwrites the same file, and
        // truncating keeps no tail of a longer archive.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << changed(c.className, c.change);
        // A fresh capture for each case, so a message from an earlier refusal can't satisfy this
        // one.
        LogCapture log;
        EXPECT_EQ(put("application", "/projectLoad", projectPayload(file)), 403);
        EXPECT_NE(log.waitFor(c.error), "");
    }
    // The file without edits still loads after all the refusals, which shows that the edits were
    // the cause and that a refused load does not block the next one.
    EXPECT_EQ(put("application", "/projectLoad", projectPayload(saved)), 200);
}

// None of these is a file that can be read to its end: each is refused at once, and the entity
// worker is free for the next request.
TEST_F(OutsideInputTest, ASpeakerSettingPathThatNamesNoRegularFileIsRefusedAtOnce)
{
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createConfigGroup", {{0, group}}), 200);
    const std::string fifo = dir.file("pipe.sps");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A server that simply opened the path would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("zero.sps");
    // /dev/zero never reaches an end of file. Through the link the path looks like an ordinary
    // .sps name, so the check has to look at what the link points to, not at the name.
    std::filesystem::create_symlink("/dev/zero", link);
    std::filesystem::create_directory(dir.file("folder.sps"));
    for (const std::string& path : {std::string("/dev/zero"), fifo, dir.file("folder.sps"), link}) {
        SCOPED_TRACE(path);
        LogCapture log;
        // The workflow answers 200 even though the setting is not loaded. The refusal shows only
        // in the log, so the message with the path is what the test relies on.
        EXPECT_EQ(workflow("/setConfigGroupSpeakerSetting", {{0, group}, {1, path}}), 200);
        EXPECT_NE(log.waitFor("Couldn't load speaker setting " + path), "");
    }
    EXPECT_EQ(workflow("/clearConfigGroupSpeakerSetting", {{0, group}}), 200);
}

} // namespace
} // namespace pelko::server::test
