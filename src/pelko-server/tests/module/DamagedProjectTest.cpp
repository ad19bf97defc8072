// Project files changed by hand the way a damaged copy, a buggy tool or a hostile sender could
// change them, loaded over Hux into the running product server: each is refused whole with the
// reason (403, the open project kept), or loads in a state the product itself could have made
// (what it leaves out said in the log) and is then edited, taken online, saved and opened again.

#include "../driver/DriverFixture.h"
#include "../service/FailingLoad.h"
#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/Propagation.h>
#include <pelko-server/serializer/ProjectRules.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/workflow/WorkflowService.h>

#include <pelko-server/DamagedProjects.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/UserWords.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>
#include <quibelserver-model/ServiceResolver.h>


#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pelko::server::test {
namespace {

using apptest::Bytes;
using apptest::LogCapture;
using damagedproject::Edit;
using damagedproject::endsWith;
using damagedproject::idOf;
using damagedproject::TextEdit;
using damagedproject::throughJson;
using nlohmann::json;

// What a log line says after told; the whole line when it does not hold told.
std::string reasonIn(const std::string& line, const std::string& told)
{
    const auto at = line.find(told);
    return at == std::string::npos ? line : line.substr(at + told.size());
}

Bytes projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// A show as the product makes it, saved: two amplifiers in the rack, a configuration group with
// a channel, a control group of two channels, a stored preset.
class SavedShow : public ::testing::Test {
protected:
    explicit SavedShow(bool fakeDrivers)
        : server(fakeDrivers)
    {
    }

    void SetUp() override
    {
        std::string typeId;
        server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
        for (std::uint32_t slot : {1u, 2u})
            ASSERT_EQ(workflow("/createAmplifierTypeInRack", {{0, slot}, {1, typeId}}), 200);
        std::vector<std::string> channels;
        server.onWorker([&] {
            for (const Amplifier* amplifier : server.db().all<Amplifier>())
                for (const AmplifierChannel* channel : amplifier->channels())
                    channels.push_back(channel->strId());
        });
        ASSERT_EQ(channels.size(), 4u);
        const std::string config = damagedproject::freshId(), control = damagedproject::freshId();
        ASSERT_EQ(workflow("/createConfigGroup", {{0, config}}), 200);
        ASSERT_EQ(workflow("/setConfigGroupChannel", {{0, config}, {1, channels[0]}, {2, true}}), 200);
        ASSERT_EQ(workflow("/createControlGroup", {{0, control}, {1, std::string("Front")}}), 200);
        ASSERT_EQ(workflow("/setControlGroupChannel", {{0, control}, {1, channels[0]}, {2, true}}), 200);
        ASSERT_EQ(workflow("/setControlGroupChannel", {{0, control}, {1, channels[2]}, {2, true}}), 200);
        std::string preset;
        server.onWorker([&] {
            preset = server.db().first<SystemPreset>()->strId();
            for (int i = 0; i < 3; ++i)
                server.service<FaultJournalService>().record(nullptr, "", "project", "offline");
        });
        ASSERT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, std::string("d")}, {2, std::uint32_t(0)}}), 200);
        ASSERT_EQ(put("/projectSave", saved), 200);
        server.onWorker([&] { openState = server.db().first<quibel::server::ApplicationState>()->strId(); });
    }

    int put(const std::string& target, const std::string& file)
    {
        return server.peer->respond(PUT, "application", target, projectPayload(file)).status;
    }
    int workflow(const std::string& path, const std::vector<Field>& fields)
    {
        return server.peer->respond(PUT, WorkflowController::RESOURCE_NAME, path, table(fields)).status;
    }

    // The archive's file of that name, parsed.
    json savedDocument(const std::string& name, const std::string& archive = {}) const
    {
        const std::string file = archive.empty() ? saved : archive;
        for (const std::string& entry : host.zipls(file))
            if (endsWith(entry, "/" + name)) {
                const std::vector<char> bytes = host.zipread(file, entry);
                return json::parse(bytes.begin(), bytes.end());
            }
        ADD_FAILURE() << "no " << name;
        return {};
    }

    // The saved archive as the edits make it, where the test loads it from.
    std::string changedText(const TextEdit& entities, const TextEdit& journal = {}) const
    {
        const std::string file = dir.file("changed.vesk");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damagedproject::changed(saved, entities, journal);
        return file;
    }
    std::string changed(const Edit& entities, const Edit& journal = {}) const
    {
        return changedText(throughJson(entities), throughJson(journal));
    }

    // The open project is the one saved: its state entity, its amplifiers.
    void expectTheOpenProjectKept()
    {
        std::string state;
        std::size_t amplifiers = 0;
        server.onWorker([&] {
            state = server.db().first<quibel::server::ApplicationState>()->strId();
            amplifiers = server.db().all<Amplifier>().size();
        });
        EXPECT_EQ(state, openState);
        EXPECT_EQ(amplifiers, 2u);
    }

    // The open project as the user has it: its entities as a save writes them, its unsaved mark,
    // where it is saved, and each amplifier's driver's files.
    struct OpenProject {
        std::string entities;
        bool unsaved = false;
        std::string savePath;
        std::map<std::string, std::map<std::string, std::string>> drivers;
    };
    void expectTheOpenProjectIs(const OpenProject& before)
    {
        const OpenProject now = openProject();
        EXPECT_EQ(now.unsaved, before.unsaved);
        EXPECT_EQ(now.savePath, before.savePath);
        EXPECT_TRUE(now.drivers == before.drivers);
        // Line by line, so that a difference shows where it is.
        std::istringstream was(before.entities), is(now.entities);
        std::string wasLine, isLine;
        for (int line = 1; std::getline(was, wasLine); ++line) {
            std::getline(is, isLine);
            ASSERT_EQ(isLine, wasLine) << "entities.json line " << line;
        }
        EXPECT_FALSE(std::getline(is, isLine)) << isLine;
    }
    OpenProject openProject()
    {
        OpenProject project;
        server.onWorker([&] {
            project.entities = server.service<quibel::server::SerializeService>().serializeText();
            const auto* state = server.db().first<quibel::server::ApplicationState>();
            project.unsaved = state && state->getUnsaved();
            project.savePath = state ? state->getProjectSavePath() : std::string();
            for (const Amplifier* amplifier : server.db().all<Amplifier>()) {
                const DriverPtr driver = server.service<DriverService>().getDriver(amplifier->getDriver());
                auto files = driver ? driver->savedFiles() : std::nullopt;
                project.drivers[amplifier->strId()] = files ? *files : std::map<std::string, std::string>{};
            }
        });
        return project;
    }

    // An edit the user has not saved: the first amplifier renamed, which undo takes back.
    void renameTheFirstAmplifier(const std::string& name)
    {
        std::string id;
        server.onWorker([&] { id = server.db().first<Amplifier>()->strId(); });
        // Field 8 of the amplifier table is its name.
        server.peer->request(PUT, Amplifier::CLASS_NAME, "", table({{0, id}, {8, name}}));
        server.settle();
    }
    std::string firstAmplifierName()
    {
        std::string name;
        server.onWorker([&] { name = server.db().first<Amplifier>()->getName(); });
        return name;
    }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = dir.file(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }

    ProductServer server;
    ScratchDir dir;
    const quibel::server::HostInterface host;
    const std::string saved = dir.file("show.vesk");
    std::string openState;
};

class DamagedProjectTest : public SavedShow {
protected:
    DamagedProjectTest()
        : SavedShow(true)
    {
    }
};

// The same show with the product's own drivers, whose files are read as a show's are.
class DamagedDriverFilesTest : public SavedShow {
protected:
    DamagedDriverFilesTest()
        : SavedShow(false)
    {
    }
};

// Relation graphs the product cannot make: each refuses the file with its class and key, the
// project that was open stays, and the file as saved still loads.
TEST_F(DamagedProjectTest, RelationsTheProductCannotMakeRefuseTheFile)
{
    for (const damagedproject::Damage& damage : damagedproject::refusingEdits()) {
        SCOPED_TRACE(damage.name);
        LogCapture log;
        EXPECT_EQ(put("/projectLoad", changed(damage.entities)), 403);
        // The notification's line: the file and why, in the user's words.
        const std::string told = "Couldn't load project " + dir.file("changed.vesk") + ": ";
        const std::string line = log.waitFor(told + "damaged: ");
        EXPECT_NE(line.find(damage.reason), std::string::npos) << line;
        EXPECT_EQ(userwords::notForTheUser(reasonIn(line, told)), "") << line;
        expectTheOpenProjectKept();
    }
    EXPECT_EQ(put("/projectLoad", saved), 200);
}

// A journal entry under an amplifier's id is left out with a log line (a meter under one refuses
// the file, above), and a full journal trimming its oldest entries deletes its own entries only.
TEST_F(DamagedProjectTest, AJournalEntryUnderAnAmplifiersIdIsLeftOut)
{
    LogCapture log;
    const std::string amplifierId = idOf(savedDocument("entities.json").at(Amplifier::CLASS_NAME)[0]);
    const std::string file =
        changed({}, damagedproject::journalWithTakenId(amplifierId, FaultJournalService::MAXIMUM_ENTRIES));
    ASSERT_EQ(put("/projectLoad", file), 200);
    EXPECT_NE(log.waitFor("journal.json: 1 entries left out, their ids already name other parts of the project"), "");
    const auto amplifier = quibel::server::UuidFromS(amplifierId);
    const auto amplifierThere = [&] {
        bool there = false;
        server.onWorker([&] {
            const Amplifier* found = server.db().get<Amplifier>(amplifier);
            there = found && found->channels().size() == 2 && found->channels()[0]->getAmplifier() == found;
        });
        return there;
    };
    EXPECT_TRUE(amplifierThere());
    // The journal says so itself, in the place of the entry it left out.
    std::size_t entries = 0;
    std::string last;
    server.onWorker([&] {
        const auto all = server.service<FaultJournalService>().entries();
        entries = all.size();
        last = all.back()->getChange();
    });
    EXPECT_EQ(entries, FaultJournalService::MAXIMUM_ENTRIES);
    EXPECT_EQ(last, "journal file damaged, 1 entry left out");

    // Online the journal is full and trims; the amplifier, edited, stays and saves.
    ASSERT_EQ(put("/projectGoOnlineWriting", ""), 200);
    ASSERT_EQ(put("/projectGoOffline", ""), 200);
    server.onWorker([&] {
        auto& journal = server.service<FaultJournalService>();
        for (int i = 0; i < 3; ++i)
            journal.record(nullptr, "", "project", "offline");
        EXPECT_EQ(journal.entries().size(), FaultJournalService::MAXIMUM_ENTRIES);
    });
    EXPECT_TRUE(amplifierThere());
    // Field 8 of the amplifier table is its name.
    server.peer->request(PUT, Amplifier::CLASS_NAME, "", table({{0, amplifierId}, {8, std::string("Stage L")}}));
    server.settle();
    EXPECT_TRUE(amplifierThere());
    const std::string again = dir.file("again.vesk");
    ASSERT_EQ(put("/projectSave", again), 200);
    ASSERT_EQ(put("/projectLoad", again), 200);
    EXPECT_TRUE(amplifierThere());
}

// A text past the longest a field holds is refused as it is read, also one that starts with a
// byte that is no UTF-8; in the journal it costs the journal only.
TEST_F(DamagedProjectTest, ATextPastTheLongestFieldIsRefusedWhileRead)
{
    const std::string longText(std::size_t(20) << 20, 't');
    for (const std::string& start : {std::string(), std::string("\xFF")}) {
        SCOPED_TRACE(start.empty() ? "plain" : "after a byte that is no UTF-8");
        LogCapture log;
        EXPECT_EQ(put("/projectLoad", changedText(damagedproject::longLabel(longText.size(), start))), 403);
        EXPECT_NE(log.waitFor("damaged: entities.json: the document holds a text longer than 16777216 bytes"), "") << log.text();
        expectTheOpenProjectKept();
    }

}

// A journal entry damaged costs that entry only, and the user is told in the journal and in a
// notice that stays; a journal that cannot be read (cut, or past the reader's bounds) starts
// empty, said the same way.
TEST_F(DamagedProjectTest, ADamagedJournalEntryCostsThatEntryAndIsTold)
{
    const std::size_t savedEntries = savedDocument("journal.json").at("entries").size();
    const struct Case {
        const char* what;
        TextEdit journal;
        std::size_t kept;
        const char* told;
    } cases[] = {
        {"a text past the longest a field holds",
         throughJson([](json& journal) { journal["entries"][0]["amplifierName"] = std::string(std::size_t(20) << 20, 't'); }),
         0, "its entries left out"},
        {"an entry of the wrong kind", throughJson([](json& journal) { journal["entries"][1] = "cut"; }), savedEntries - 1,
         "1 entry left out"},
        {"the file cut short", [](const std::string& text) { return text.substr(0, text.size() / 2); }, 0,
         "its entries left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings, which stay until the user dismisses them.
        std::vector<std::string> notices;
        boost::signals2::scoped_connection heard;
        server.onWorker([&] {
            heard = server.db().onAdd<quibel::server::Notification>([&](quibel::server::Notification* notice) {
                if (notice->getType() == quibel::server::NOTIFICATION_WARNING)
                    notices.push_back(notice->getMessage());
            });
        });
        ASSERT_EQ(put("/projectLoad", changedText({}, c.journal)), 200);
        std::vector<std::string> changes;
        server.onWorker([&] {
            heard.disconnect();
            for (const FaultJournalEntry* entry : server.service<FaultJournalService>().entries())
                changes.push_back(entry->getChange());
        });
        ASSERT_EQ(changes.size(), c.kept + 1);
        EXPECT_EQ(changes.back(), std::string("journal file damaged, ") + c.told);
        EXPECT_NE(std::find(notices.begin(), notices.end(), std::string("The project's fault journal was damaged: ") + c.told),
                  notices.end())
            << ::testing::PrintToString(notices);
    }
}

// Repeats and a show past the rack refuse the file, naming the list or the limit.
TEST_F(DamagedProjectTest, RepeatedListsAndAShowPastTheRackAreRefused)
{
    const struct Case {
        const char* what;
        TextEdit edit;
        std::string reason;
    } cases[] = {
        {"a channel repeated 10,000 times", throughJson(damagedproject::repeatedChannel(10000)), "lists "},
        {"a class key twice, the second with an empty list", damagedproject::classKeyTwice,
         "damaged: entities.json: the key \"pelko::server::Amplifier\" appears twice in one object"},
        {"forty amplifiers", throughJson(damagedproject::clonedAmplifiers(38)),
         "pelko::server::Amplifier: 40 amplifiers, more than the 8 the rack takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(put("/projectLoad", changedText(c.edit)), 403);
        EXPECT_NE(log.waitFor(c.reason), "") << log.text();
        expectTheOpenProjectKept();
    }
    // At the rack's bound the file loads.
    EXPECT_EQ(put("/projectLoad", changed(damagedproject::clonedAmplifiers(WorkflowService::kMaxAmplifiers - 2))), 200);
}

// Objects that no relation of the project reaches are left out, with a log line that counts
// them; the project is then edited, taken online, saved and opened again.
TEST_F(DamagedProjectTest, ObjectsNothingReachesAreLeftOutAndTheSaveOpensAgain)
{
    constexpr std::size_t kExtra = 20000;
    LogCapture log;
    ASSERT_EQ(put("/projectLoad", changed(damagedproject::unreachedMeters(kExtra))), 200);
    EXPECT_NE(log.waitFor("entities.json: " + std::to_string(kExtra) +
                          " objects of pelko::server::Vu left out, nothing in the project reaches them"),
              "");
    std::size_t meters = 0;
    std::string fader;
    server.onWorker([&] {
        meters = server.db().all<Vu>().size();
        fader = server.db().first<AmplifierChannel>()->getFader()->strId();
    });
    EXPECT_EQ(meters, savedDocument("entities.json").at(Vu::CLASS_NAME).size());

    server.peer->request(PUT, RelativeFader::CLASS_NAME, "", table({{0, fader}, at(fbs::RelativeFader::VT_GAIN, -12.0)}));
    server.settle();
    ASSERT_EQ(put("/projectGoOnlineWriting", ""), 200);
    ASSERT_EQ(put("/projectGoOffline", ""), 200);
    const std::string again = dir.file("again.vesk");
    ASSERT_EQ(put("/projectSave", again), 200);
    const json written = savedDocument("entities.json", again);
    bool edited = false;
    for (const json& object : written.at(RelativeFader::CLASS_NAME))
        edited = edited || (object["id"] == fader && object["uigain"] == -12.0);
    EXPECT_TRUE(edited);
    ASSERT_EQ(put("/projectLoad", again), 200);
}

// Entries no part of the project reads (junk anywhere in the archive, a speaker-setting file that
// no configuration group reads) are not carried into the next save; the show's own files are.
TEST_F(DamagedProjectTest, EntriesNoPartReadsAreLeftOutOfTheNextSave)
{
    const std::string module = "39d94a34-246a-4f4a-a9ec-997ca69e0e96/";
    damagedproject::Entries entries = damagedproject::entriesOf(saved);
    const std::string driver = damagedproject::firstDriver(entries);
    const std::vector<std::string> strays = {
        "junk/0001.txt",
        "notes.txt",
        module + "notes.txt",
        module + "SpsStore/" + damagedproject::freshId() + ".sps",
        module + "driver/" + driver + "/extra.bin",
        module + "driver/" + driver + "/deeper/U01.bin",
    };
    const std::string file = write("stray.vesk", damagedproject::changedArchive(saved, [&](damagedproject::Entries& e) {
        for (const std::string& name : strays)
            e.emplace_back(name, std::string(100, 's'));
    }));
    LogCapture log;
    ASSERT_EQ(put("/projectLoad", file), 200);
    // The speaker file is the configuration groups' to leave out.
    EXPECT_NE(log.waitFor("5 entries that no part of the project reads left out"), "");
    EXPECT_NE(log.waitFor("SpsStore: 1 files that no configuration group reads left out"), "");
    const std::string again = dir.file("again.vesk");
    ASSERT_EQ(put("/projectSave", again), 200);
    std::set<std::string> written;
    for (const std::string& entry : host.zipls(again))
        written.insert(entry);
    for (const std::string& name : strays)
        EXPECT_EQ(written.count(name), 0u) << name;
    // What the show itself holds is all there.
    for (const std::string& entry : host.zipls(saved)) {
        if (entry.back() != '/') {
            EXPECT_EQ(written.count(entry), 1u) << entry;
        }
    }
}

// The show as the product saved it passes the loader's judgement whole: read into a context of the
// product's serializers and rules and written again, its entities are the same bytes. (Over Hux a
// load also reads the amplifiers' values back from their drivers.)
TEST_F(DamagedProjectTest, TheShowAsSavedLoadsEntityForEntity)
{
    std::string text;
    for (const std::string& entry : host.zipls(saved))
        if (endsWith(entry, "/entities.json")) {
            const std::vector<char> bytes = host.zipread(saved, entry);
            text.assign(bytes.begin(), bytes.end());
        }
    ASSERT_FALSE(text.empty());
    const std::string folder = dir.file("unpacked");
    dir.write("unpacked/entities.json", text);
    const auto context = std::make_shared<quibel::server::EntityContext>();
    pelko::server::registerAllSerializers(context->db());
    quibel::server::registerAllSerializers(context->db());
    quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
    const auto resolver = context->services();
    const auto serializer =
        std::make_shared<quibel::server::SerializeService>(context->db(), context->zg(), loop, resolver.get());
    resolver->add(serializer);
    resolver->add(std::make_shared<ProjectRulesService>(context->db(), context->zg(), loop, resolver.get()));
    LogCapture log;
    ASSERT_TRUE(serializer->load(std::make_shared<quibel::server::FileContainer>(
        std::make_shared<quibel::server::HostInterface>(), folder, true)));
    EXPECT_TRUE(serializer->serializeText() == text);
    EXPECT_EQ(log.recordsWith("left out").size(), 0u) << log.text();
}

// What the loader refuses a save does not write: a link the product never makes, put there behind
// its back, fails the save with the reason (403), and the file on disk stays as it was.
TEST_F(DamagedProjectTest, ASaveNeverWritesAFileTheLoaderRefuses)
{
    const std::string before = dir.file("before.vesk");
    std::filesystem::copy_file(saved, before);
    server.onWorker([&] {
        const auto faders = server.db().all<RelativeFader>();
        propagation::link(faders[0], faders[0]);
    });
    LogCapture log;
    EXPECT_EQ(put("/projectSave", saved), 403);
    EXPECT_NE(log.waitFor("Saving entities.json failed: pelko::server::RelativeFader children: "), "") << log.text();
    std::ifstream was(before, std::ios::binary), is(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(was), {}), std::string(std::istreambuf_iterator<char>(is), {}));
}

// Files refused for what lies beyond entities.json (a driver's folder or files, the drivers'
// index, a content file, an id the program gives its own entities): the reason names the part and
// what is wrong with it, and the open project stays as the user had it, unsaved edit, undo and all.
TEST_F(DamagedDriverFilesTest, ARefusedFileLeavesTheOpenProjectAsItWas)
{
    // The amplifier whose driver the damage hits, by its name in the file.
    damagedproject::Entries entries = damagedproject::entriesOf(saved);
    const std::string driver = damagedproject::firstDriver(entries);
    const json document = damagedproject::documentOf(entries, "entities.json");
    std::string owner;
    for (const json& amplifier : document.at(Amplifier::CLASS_NAME))
        if (amplifier.at("driver") == driver)
            owner = amplifier.at("name").get<std::string>();
    ASSERT_FALSE(owner.empty());
    const std::string original = firstAmplifierName();
    renameTheFirstAmplifier("Stage L");
    const OpenProject before = openProject();
    ASSERT_TRUE(before.unsaved);

    const auto expectRefused = [&](const std::string& bytes, const std::string& reason) {
        const std::string file = write("changed.vesk", bytes);
        LogCapture log;
        EXPECT_EQ(put("/projectLoad", file), 403);
        const std::string told = "Couldn't load project " + file + ": ";
        const std::string line = log.waitFor(told);
        EXPECT_NE(line.find(reason), std::string::npos) << line;
        // Nothing of the working folder, a library's wording or the loaded-back path.
        EXPECT_EQ(userwords::notForTheUser(reasonIn(line, told)), "") << line;
        EXPECT_EQ(line.find("loaded back"), std::string::npos) << line;
        expectTheOpenProjectIs(before);
    };
    for (const damagedproject::ArchiveDamage& damage : damagedproject::refusingArchiveEdits()) {
        SCOPED_TRACE(damage.name);
        std::string reason = damage.reason;
        if (const auto at = reason.find("{driver}"); at != std::string::npos)
            reason.replace(at, 8, "driver of " + owner);
        expectRefused(damagedproject::changedArchive(saved, damage.edit), reason);
    }
    {
        SCOPED_TRACE("an entry packed by a method the zip library does not know");
        std::string bytes = zipfixture::storedZip(damagedproject::entriesOf(saved));
        // The first entry's method, in its local header and in the central directory: bzip2.
        bytes[8] = 12;
        bytes[bytes.find("PK\x01\x02") + 10] = 12;
        expectRefused(bytes, "damaged: an entry of the zip archive is packed by a method VESK does not read");
    }

    // The edit is still the one to undo, and the file as saved still opens.
    EXPECT_EQ(server.peer->respond(PUT, "history", "/undo", "").status, 200);
    EXPECT_EQ(firstAmplifierName(), original);
    EXPECT_EQ(put("/projectLoad", saved), 200);
}

// An older file (no format version) whose class key is given twice is refused for it, not
// migrated into a show with one of its two lists gone.
TEST_F(DamagedDriverFilesTest, AnOlderFileWithAClassKeyTwiceIsRefused)
{
    const std::string file = write("older.vesk", damagedproject::changedArchive(saved, [](damagedproject::Entries& e) {
        for (auto& [name, bytes] : e)
            if (damagedproject::endsWith(name, "content.json") && name.find("driver/") == std::string::npos) {
                json content = json::parse(bytes);
                content.erase("schemaVersion");
                bytes = content.dump(1);
            }
        std::string& entities = damagedproject::entry(e, "entities.json");
        entities = damagedproject::classKeyTwice(entities);
    }));
    LogCapture log;
    EXPECT_EQ(put("/projectLoad", file), 403);
    const std::string line = log.waitFor("Couldn't load project " + file + ": ");
    EXPECT_NE(line.find("the key \"pelko::server::Amplifier\" appears twice in one object"), std::string::npos) << line;
    expectTheOpenProjectKept();
}

using pelko::server::test::FailingLoad;

// A load that fails after the open project was given up loads that project back, with its
// unsaved edit, where it is saved and its drivers' files, and says so; it never leaves an empty
// project behind the old rack.
TEST_F(DamagedDriverFilesTest, ALoadFailingLateLoadsTheOpenProjectBack)
{
    renameTheFirstAmplifier("Stage L");
    const OpenProject before = openProject();
    server.onWorker([&] {
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = server.context.get();
        server.context->services()->add(
            std::make_shared<FailingLoad>(server.context->db(), server.context->zg(), loop, server.context->services().get()));
    });
    LogCapture log;
    EXPECT_EQ(put("/projectLoad", saved), 403);
    const std::string line = log.waitFor("Couldn't load project " + saved + ": ");
    EXPECT_NE(line.find("the test's part cannot be taken. The project that was open is loaded back"), std::string::npos)
        << log.text();
    expectTheOpenProjectIs(before);
    EXPECT_EQ(firstAmplifierName(), "Stage L");

    // It goes on as the user's project: saved, opened again.
    const std::string again = dir.file("again.vesk");
    ASSERT_EQ(put("/projectSave", again), 200);
    ASSERT_EQ(put("/projectLoad", again), 200);
    EXPECT_EQ(firstAmplifierName(), "Stage L");
}

// The open project's content file made a list behind the program's back: the save fails with
// 403, and loads, saves and going online go on working.
TEST_F(DamagedDriverFilesTest, ASaveThatCannotWriteItsContentLeavesTheProgramUsable)
{
    const auto root = server.app->getRoot();
    const std::string content = root->getWorkingDirectory()->path() + "/content.json";
    std::ofstream(content, std::ios::trunc) << "[]";
    EXPECT_EQ(put("/projectSave", dir.file("broken.vesk")), 403);
    EXPECT_EQ(root->getCurrentState(), quibel::server::Module::OPERATING_OFFLINE);
    EXPECT_EQ(put("/projectLoad", saved), 200);
    EXPECT_EQ(put("/projectSave", dir.file("again.vesk")), 200);
    EXPECT_EQ(put("/projectGoOnlineWriting", ""), 200);
    EXPECT_EQ(put("/projectGoOffline", ""), 200);
}

} // namespace
} // namespace pelko::server::test
