// The fault journal kept by the server: bounded to its newest entries, written into the project
// folder as a file of its own and read back from it; a project without the file, or with a
// damaged one, still loads.

#include "DriverFixture.h"

#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/FaultJournalService.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace pelko::server::test {
namespace {

// Drives the fault journal on the entity worker and checks three views of it against each other:
// the entries the service lists, the entities in the database, and the file in the project folder.
// SetUp adds the service to the fixture's context and gives it a counting clock, so each expected
// time can be worked out from the number of records made before it. Tests record events, save, and
// often empty and load the journal again to prove that values come from the file. A load has two
// steps, load and then resolveReferences, and entries are looked at only after both.
class FaultJournalTest : public DriverTest {
protected:
    // The base SetUp has to come first, since everything after it uses the context. The rest runs
    // as one job on the entity worker, like the other calls into the service in these tests.
    void SetUp() override
    {
        DriverTest::SetUp();
        onWorker([this] {
            registerAllSerializers(context->db());
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            const auto resolver = context->services();
            resolver->add(std::make_shared<FaultJournalService>(context->db(), context->zg(), loop, resolver.get()));
            // The counter is raised before it is returned, so the first event gets 1700000000001
            // and the nth gets the start value plus n.
            service<FaultJournalService>().setClock([this] { return ++clock; });
            amplifier = service<AmplifierService>().createAmplifier("J0000001", USB_TBX);
            service<AmplifierService>().setName(amplifier, "Stage L", true);
        });
    }

    // The list is fetched on the worker but holds pointers to the live entities, which the caller
    // then reads on the test thread. Use them before the next record, deletion or reload, which
    // may remove what they point to.
    std::vector<FaultJournalEntry*> entries()
    {
        std::vector<FaultJournalEntry*> list;
        onWorker([&] { list = service<FaultJournalService>().entries(); });
        return list;
    }

    // Into an empty journal, as a load does it.
    void reloadFromProject()
    {
        onWorker([&] {
            // The id is copied into a temporary, so the call holds no reference into the entity it
            // is deleting.
            for (FaultJournalEntry* entry : service<FaultJournalService>().entries())
                db().deleteEntity(boost::uuids::uuid(entry->id()));
            service<FaultJournalService>().unload();
            EXPECT_TRUE(service<FaultJournalService>().load(project));
            // Second step of a load, run before anyone reads the entries.
            service<FaultJournalService>().resolveReferences();
        });
    }

    std::uint64_t clock = 1700000000000;
    Amplifier* amplifier = nullptr;
};

// Events get the times start+1 to start+20000. With room for 10000, the first 10000 go, so the
// oldest one left is number 10001 and the newest is number 20000.
TEST_F(FaultJournalTest, TwentyThousandEventsKeepTheNewestTenThousand)
{
    onWorker([&] {
        for (int i = 0; i < 20000; ++i)
            service<FaultJournalService>().record(amplifier, i % 2 ? "B" : "A", "clip", i % 2 ? "fell" : "rose");
    });
    const auto kept = entries();
    // Fatal on a mismatch, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(kept.size(), FaultJournalService::MAXIMUM_ENTRIES);
    EXPECT_EQ(kept.front()->getTime(), 1700000000000u + 10001u);
    EXPECT_EQ(kept.back()->getTime(), 1700000000000u + 20000u);
    std::size_t inDatabase = 0;
    // Counted in the database as well: a trimmed entry has to be deleted as an entity, not merely
    // dropped from the service's list.
    onWorker([&] { inDatabase = db().all<FaultJournalEntry>().size(); });
    EXPECT_EQ(inDatabase, 10000u);
}

TEST_F(FaultJournalTest, SavedAsItsOwnFileAndReadBackInOrder)
{
    onWorker([&] {
        auto& journal = service<FaultJournalService>();
        journal.record(amplifier, "", "protect", "rose");
        journal.record(amplifier, "B", "clip", "rose");
        // An event without an amplifier is allowed; it comes back below with an empty serial
        // number.
        journal.record(nullptr, "", "project", "offline");
        journal.save(project);
    });
    ASSERT_TRUE(project->exists(FaultJournalService::FILENAME));
    const nlohmann::json saved = project->load(FaultJournalService::FILENAME);
    EXPECT_EQ(saved["maximumEntries"], 10000);
    EXPECT_NE(saved["note"].get<std::string>().find("newest 10000"), std::string::npos);
    ASSERT_EQ(saved["entries"].size(), 3u);
    // Entries are saved oldest first, so index 1 is the second record, the clip on channel B, with
    // time start+2.
    const nlohmann::json& clip = saved["entries"][1];
    EXPECT_EQ(clip["time"], 1700000000002u);
    EXPECT_EQ(clip["amplifierName"], "Stage L");
    EXPECT_EQ(clip["serialNumber"], "J0000001");
    EXPECT_EQ(clip["channel"], "B");
    EXPECT_EQ(clip["event"], "clip");
    EXPECT_EQ(clip["change"], "rose");

    // The entities are deleted before the load, so what is compared below can only come from the
    // file.
    reloadFromProject();
    const auto loaded = entries();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]->getEvent(), "protect");
    EXPECT_EQ(loaded[1]->getChannel(), "B");
    EXPECT_EQ(loaded[1]->getTime(), 1700000000002u);
    EXPECT_EQ(loaded[2]->getSerialNumber(), "");
}

// Each entry's text is kept once written: the file follows the journal as entries are trimmed,
// added after a save, taken out of the database by other means and loaded again, and it reads as
// the JSON library writes it.
TEST_F(FaultJournalTest, TheFileFollowsTheJournalThroughTrimsRemovalsAndLoads)
{
    // Saves the journal and returns the times found in the file. On the way it checks that the
    // bytes on disk are the service's text, and that this text is exactly what the JSON library
    // would write.
    const auto saved = [&] {
        std::string text;
        onWorker([&] {
            service<FaultJournalService>().save(project);
            // Taken in the same worker job as the save, so no other job can change the journal
            // between the two.
            text = service<FaultJournalService>().text();
        });
        const auto bytes = project->loadBinary(FaultJournalService::FILENAME);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        const nlohmann::json document = nlohmann::json::parse(text);
        // Parsing and dumping gives one-space indentation and keys in alphabetical order, so any
        // difference in layout, key order or escaping in the kept text shows up here.
        EXPECT_EQ(document.dump(1), text);
        std::vector<std::uint64_t> times;
        for (const auto& entry : document["entries"])
            times.push_back(entry["time"].get<std::uint64_t>());
        return times;
    };
    // The same times taken from the live journal, for comparison with what saved() found in the
    // file.
    const auto kept = [&] {
        std::vector<std::uint64_t> times;
        for (const FaultJournalEntry* entry : entries())
            times.push_back(entry->getTime());
        return times;
    };
    const auto record = [&](int n) {
        onWorker([&] {
            for (int i = 0; i < n; ++i)
                service<FaultJournalService>().record(amplifier, "A", "clip", i % 2 ? "fell" : "rose");
        });
    };

    // An empty journal must also give a complete document, with an empty list.
    EXPECT_EQ(saved(), std::vector<std::uint64_t>{});
    record(3);
    EXPECT_EQ(saved(), kept());
    // 3 + 10002 makes 10005 events, so the five oldest are trimmed, among them the three that were
    // already written by the save before.
    record(FaultJournalService::MAXIMUM_ENTRIES + 2);
    auto times = saved();
    EXPECT_EQ(times.size(), FaultJournalService::MAXIMUM_ENTRIES);
    EXPECT_EQ(times, kept());
    record(7000);
    EXPECT_EQ(saved(), kept());
    // 17005 events so far; the newest 10000 start at number 17005 - 10000 + 1 = 7006, which is the
    // sum written here.
    EXPECT_EQ(kept().front(), 1700000000000u + 3 + 2 + 7000 + 1);

    onWorker([&] {
        const auto list = service<FaultJournalService>().entries();
        // Deleted through the database and not through the service, from the middle of the list,
        // so the journal has to notice a removal it did not make itself.
        db().deleteEntity(list[5]);
    });
    times = saved();
    EXPECT_EQ(times.size(), FaultJournalService::MAXIMUM_ENTRIES - 1);
    EXPECT_EQ(times, kept());

    reloadFromProject();
    EXPECT_EQ(kept(), times);
    // 9999 entries plus 2 is one over the limit, so exactly one old entry is trimmed.
    record(2);
    const auto again = saved();
    ASSERT_EQ(again.size(), FaultJournalService::MAXIMUM_ENTRIES);
    EXPECT_EQ(again, kept());
    // Without its two new entries at the end, the saved list must equal the earlier one without
    // its oldest: 9998 times on each side. The size check above keeps end() - 2 within the list.
    EXPECT_EQ(std::vector<std::uint64_t>(again.begin(), again.end() - 2),
              std::vector<std::uint64_t>(times.begin() + 1, times.end()));
}

// A journal file as another writer may have laid it out is saved again with the same entries, and
// the file saved is JSON the library reads (a repaired byte is written as U+FFFD).
TEST_F(FaultJournalTest, AFileLaidOutOtherwiseIsSavedWithTheSameEntries)
{
    using Fields = std::vector<std::string>;
    // Flattens an entry to strings so that a whole list compares with one ==. The order here must
    // match the expected values in the cases: id, time, amplifier name, serial number, channel,
    // event, change.
    const auto fieldsOf = [](const FaultJournalEntry& e) {
        return Fields{e.strId(), std::to_string(e.getTime()), e.getAmplifierName(), e.getSerialNumber(),
                      e.getChannel(), e.getEvent(), e.getChange()};
    };
    // Each case pairs the raw file with the entries expected from it. A key missing from an entry
    // reads as time 0 or an empty text, as the second entry of the second case shows.
    const struct Case {
        const char* what;
        std::string file;
        std::vector<Fields> entries;
    } cases[] = {
        {"compact, keys in another order",
         R"({"entries":[{"time":5,"id":"0b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f","change":"rose","event":"clip","channel":"A","serialNumber":"S1","amplifierName":"L"}],"note":"","maximumEntries":1})",
         {{"0b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f", "5", "L", "S1", "A", "clip", "rose"}}},
        {"a key the journal does not read, and escapes",
         "{\"entries\": [ {\"id\": \"1b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f\", \"time\": 7, \"later\": [1, {}],\n"
         "  \"amplifierName\": \"B\\u00fchne \\\"1\\\"\", \"event\": \"open load\"}, {\"id\": \"2b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f\"}]}",
         {{"1b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f", "7", "B\xC3\xBChne \"1\"", "", "", "open load", ""},
          {"2b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f", "0", "", "", "", "", ""}}},
        {"a byte that is no UTF-8",
         "{\"entries\": [{\"id\": \"3b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f\", \"amplifierName\": \"B\xFChne\"},"
         " {\"id\": \"4b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f\", \"time\": 9}]}",
         {{"3b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f", "0", "B\xEF\xBF\xBDhne", "", "", "", ""},
          {"4b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f", "9", "", "", "", "", ""}}},
    };
    const auto loaded = [&] {
        std::vector<Fields> list;
        for (const FaultJournalEntry* entry : entries())
            list.push_back(fieldsOf(*entry));
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored as raw bytes, so that the odd layout and the invalid byte reach the load
        // unchanged.
        project->storeBinary(FaultJournalService::FILENAME, c.file.data(), c.file.size());
        reloadFromProject();
        EXPECT_EQ(loaded(), c.entries);
        onWorker([&] { service<FaultJournalService>().save(project); });
        const auto bytes = project->loadBinary(FaultJournalService::FILENAME);
        const std::string saved(bytes.begin(), bytes.end());
        nlohmann::json document;
        // The parser throws on invalid UTF-8, so a bad byte copied unchanged from the loaded file
        // into the saved one would fail here.
        ASSERT_NO_THROW(document = nlohmann::json::parse(saved)) << saved;
        ASSERT_EQ(document["entries"].size(), c.entries.size()) << saved;
        // The limit written is the service's own; the 1 in the first case's file is not carried
        // over.
        EXPECT_EQ(document["maximumEntries"], FaultJournalService::MAXIMUM_ENTRIES);
        // The second load reads the file the service has just written, which proves that saving
        // lost nothing.
        reloadFromProject();
        EXPECT_EQ(loaded(), c.entries);
    }
}

// The file read ahead of a load serves the load of its own folder only; dropped, or read for
// another folder, the load reads its folder itself.
TEST_F(FaultJournalTest, AFileReadAheadServesOnlyTheLoadOfItsOwnFolder)
{
    ScratchDir scratch;
    // Makes a project folder whose journal holds one entry. Both folders use the same entry id, so
    // the event text alone tells which file was read. The padding of 131072 spaces sits before the
    // closing brace, where JSON permits whitespace.
    const auto folderWith = [&](const char* name, const std::string& event) {
        const auto folder = std::make_shared<quibel::server::FileContainer>(
            std::make_shared<quibel::server::HostInterface>(), scratch.file(name), true);
        // Long enough to be read ahead: padded with whitespace.
        const std::string text = R"({"entries":[{"id":"5b7e0e9a-6f5e-4d5a-9d0e-1a2b3c4d5e6f","event":")" + event +
                                 R"("}])" + std::string(std::size_t(1) << 17, ' ') + "}";
        folder->storeBinary(FaultJournalService::FILENAME, text.data(), text.size());
        return folder;
    };
    const auto first = folderWith("first", "clip");
    const auto second = folderWith("second", "protect");
    // The second case tells the two sources apart: "clip" is read ahead from the first folder
    // while the second is loaded, so only "protect" is right. The third shows that a load still
    // finds its file after a drop.
    const struct Case {
        const char* what;
        std::shared_ptr<quibel::server::FileContainer> readAhead;
        bool dropped;
        std::shared_ptr<quibel::server::FileContainer> loaded;
        const char* event;
    } cases[] = {
        {"read ahead and loaded", first, false, first, "clip"},
        {"read for another folder", first, false, second, "protect"},
        {"read and dropped", second, true, second, "protect"},
        {"nothing read ahead", nullptr, false, first, "clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> events;
        // Emptying, reading ahead, dropping and loading happen in one worker job, so no other job
        // on the worker can come between them.
        onWorker([&] {
            auto& journal = service<FaultJournalService>();
            for (FaultJournalEntry* entry : journal.entries())
                db().deleteEntity(boost::uuids::uuid(entry->id()));
            journal.unload();
            if (c.readAhead)
                journal.readAhead(c.readAhead);
            if (c.dropped)
                journal.dropStaged();
            EXPECT_TRUE(journal.load(c.loaded));
            journal.resolveReferences();
            for (const FaultJournalEntry* entry : journal.entries())
                events.push_back(entry->getEvent());
        });
        // Exactly one entry, so nothing from the previous case or from the other folder is left in
        // the journal.
        EXPECT_EQ(events, std::vector<std::string>{c.event});
    }
}

// A load succeeds whatever state the journal file is in. A missing file leaves the journal empty,
// a damaged one leaves a single entry that reports the damage.
TEST_F(FaultJournalTest, AProjectWithoutTheFileOrWithADamagedOneLoadsWithNoEntryOfIt)
{
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
    };
    const Case cases[] = {
        {"older project", nullptr},
        {"not JSON", "{\"entries\": [ {"},
        {"no list", "{\"entries\": 5}"},
        {"an entry of the wrong shape", "{\"entries\": [ {\"id\": \"x\", \"time\": \"soon\"} ]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no case sees the file of another.
        ScratchDir folder;
        const auto other = std::make_shared<quibel::server::FileContainer>(
            std::make_shared<quibel::server::HostInterface>(), folder.file("project"), true);
        // The first case has no content, and strlen must not be given a null pointer.
        if (c.content)
            other->storeBinary(FaultJournalService::FILENAME, c.content, std::strlen(c.content));
        bool loaded = false;
        onWorker([&] {
            loaded = service<FaultJournalService>().load(other);
            service<FaultJournalService>().resolveReferences();
        });
        EXPECT_TRUE(loaded);
        // Nothing but, for a damaged file, the line that says so.
        const auto all = entries();
        if (!c.content) {
            EXPECT_TRUE(all.empty());
        } else {
            // The journal is not emptied between cases, so a count of one also requires that the
            // line from the case before is gone.
            ASSERT_EQ(all.size(), 1u);
            // rfind with position 0 matches only at the start of the text; what follows the prefix
            // depends on the damage and is left open.
            EXPECT_EQ(all[0]->getChange().rfind("journal file damaged, ", 0), 0u) << all[0]->getChange();
        }
    }
}

} // namespace
} // namespace pelko::server::test
