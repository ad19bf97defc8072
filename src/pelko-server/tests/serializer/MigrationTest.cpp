/*
 * Runs the crossover delay migration through the registry on real files and checks what ends up on
 * disk. Apart from the version check, the tests work through a Project: they write a text as its
 * entities.json, migrate, then read the file back and compare it as JSON or as plain bytes. One
 * group of inputs must gain delay blocks, the other must come out untouched, with or without a
 * warning in the log. A Project owns its own temporary folder, so cases share no files and their
 * order does not matter.
 */
#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Migration20170613_AddXOverDelay.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Migrations.h>
#include <quibelserver-common/Uuid.h>

#include <quibelcommon-log/LogCapture.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>

using nlohmann::json;
using pelko::server::Migration20170613_AddXOverDelay;
using quibel::common::log::test::LogCapture;
using quibel::server::FileContainer;
using quibel::server::Migrations;
using quibel::server::Version;

namespace {

// As a crossover's "delay" this id means that no block is named, so the migration has to treat it
// like a missing key; the second crossover of the block test holds it for that reason.
const std::string Nil = "00000000-0000-0000-0000-000000000000";
const std::string XOver = "pelko::server::XOverFilter";
const std::string Delay = "pelko::server::Delay";

// A project folder with the product's migration registered, as the module sets it up.
struct Project {
    std::string path;
    std::shared_ptr<FileContainer> container;
    Migrations migrations;

    // The folder has to exist before the container is built on its path. mkdtemp overwrites the
    // six X's in place, so pattern is a writable local and afterwards holds the real folder name.
    Project()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-migration-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
        container = std::make_shared<FileContainer>(std::make_shared<quibel::server::HostInterface>(), path, true);
        migrations.add(std::make_shared<Migration20170613_AddXOverDelay>());
    }
    ~Project() { std::filesystem::remove_all(path); }

    std::string file() const { return path + "/entities.json"; }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // migrate opens the file. Binary mode here and in read keeps the bytes comparable.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // By default the step from 1.0.0 to 1.0.1 is run, which takes in the registered migration.
    // Passing 1.0.1 as from leaves nothing between the two versions, and the file must then stay
    // as it is.
    void migrate(Version from = Version(1, 0, 0)) { migrations.migrate(container, from, Version(1, 0, 1)); }
};

} // namespace

TEST(CrossoverDelayMigration, TargetsVersionOneZeroOne)
{
    EXPECT_EQ(Migration20170613_AddXOverDelay().version(), Version(1, 0, 1));
}

TEST(CrossoverDelayMigration, CrossoversWithoutDelayGetANewBlock)
{
    // This id matches no entry of the delay group on purpose: the migration must keep a stored id
    // without looking up whether its block exists.
    const std::string withDelay = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string existingBlock = "bbbbbbbb-0000-4000-8000-000000000002";
    Project project;
    // The four crossovers have no delay, the nil id, a stored id and again no delay, so the first,
    // second and fourth need a block. "extra" is a key that the class does not know and must be
    // gone afterwards, while the unrelated scene keeps its "odd" key.
    project.write(json{{XOver,
                        {{{"id", "10000000-0000-4000-8000-000000000001"}, {"hpType", "XOVER_TYP_BUTTER12"},
                          {"extra", 1}},
                         {{"id", "20000000-0000-4000-8000-000000000002"}, {"delay", Nil}},
                         {{"id", "30000000-0000-4000-8000-000000000003"}, {"delay", withDelay}, {"trim", 1.5}},
                         {{"id", "40000000-0000-4000-8000-000000000004"}, {"hpType", "XOVER_TYP_BESSEL12"}}}},
                       {Delay, {{{"id", existingBlock}, {"delay", 3}}}},
                       {"pelko::server::Scene", {{{"id", "50000000-0000-4000-8000-000000000005"}, {"odd", true}}}}}
                      .dump());
    project.migrate();

    const json document = json::parse(project.read());
    const json& crossovers = document.at(XOver);
    const json& delays = document.at(Delay);
    ASSERT_EQ(crossovers.size(), 4u);
    ASSERT_EQ(delays.size(), 4u) << "the existing block and three new ones";
    EXPECT_EQ(delays[0], (json{{"id", existingBlock}, {"delay", 3}}));
    EXPECT_EQ(document.at("pelko::server::Scene")[0].at("odd"), true) << "other classes stay as they were";

    // Index into delays for each crossover. The existing block stays at 0 and new ones are
    // appended in crossover order, giving 1, 2 and 3; the 0 for the third crossover is a filler,
    // as the loop leaves that round before using it.
    const std::size_t expectedBlock[] = {1, 2, 0, 3};
    for (std::size_t i = 0; i < crossovers.size(); ++i) {
        const json& crossover = crossovers[i];
        // Twelve is the full key set of a crossover, so keys that the input lacked were filled in,
        // and "extra" was not carried along as a thirteenth.
        EXPECT_EQ(crossover.size(), 12u) << crossover;
        EXPECT_FALSE(crossover.contains("extra"));
        if (i == 2) {
            EXPECT_EQ(crossover.at("delay"), withDelay) << "a stored id stays, even naming no block";
            EXPECT_EQ(crossover.at("trim"), 1.5);
            continue;
        }
        const json& block = delays[expectedBlock[i]];
        EXPECT_EQ(crossover.at("delay"), block.at("id"));
        EXPECT_NO_THROW(quibel::server::UuidFromS(block.at("id").get<std::string>()));
        // The whole object is compared, so a missing or surplus key fails too. The id is taken
        // from the block itself because it is not known beforehand; the two checks above cover it.
        EXPECT_EQ(block, (json{{"id", block.at("id")},
                               {"bypass", false},
                               {"delay", 0.0},
                               {"maxDelay", 200.0},
                               {"maxDelayMS", 200.0},
                               {"unit", "MS"},
                               {"consistent", true},
                               {"active", false},
                               {"parent", json::array()},
                               {"children", json::array()}}));
    }
    EXPECT_EQ(crossovers[0].at("hpType"), "XOVER_TYP_BUTTER12");
    EXPECT_EQ(crossovers[3].at("hpType"), "XOVER_TYP_BESSEL12");
    EXPECT_EQ(crossovers[1].at("lpType"), "XOVER_TYP_OFF") << "absent keys hold the initial value";
}

TEST(CrossoverDelayMigration, CrossoversAsObjectMembersAreReadInKeyOrder)
{
    Project project;
    // "b" is written first, but a json object keeps its members sorted by key, so "a" comes first
    // when they are walked. The result must be an array in that order, whatever the order in this
    // source.
    project.write(json{{XOver, {{"b", {{"id", "20000000-0000-4000-8000-000000000002"}}},
                                {"a", {{"id", "10000000-0000-4000-8000-000000000001"}}}}}}
                      .dump());
    project.migrate();
    const json document = json::parse(project.read());
    ASSERT_TRUE(document.at(XOver).is_array());
    EXPECT_EQ(document.at(XOver)[0].at("id"), "10000000-0000-4000-8000-000000000001");
    EXPECT_EQ(document.at(Delay).size(), 2u);
}

// Texts are compared rather than parsed documents, so even a rewrite with equal content would
// fail: dumping the first case again would lose its spaces after the colons.
TEST(CrossoverDelayMigration, FilesItMustNotTouchStayByteIdentical)
{
    const std::string crossover = R"({"id":"10000000-0000-4000-8000-000000000001"})";
    // The cases fall into two kinds. With warns false there is nothing to migrate and the log
    // stays quiet; with warns true the content cannot be converted, and the whole file is left
    // alone with one warning instead of being changed in part.
    const struct {
        const char* name;
        std::string text;
        Version from;
        bool warns;
    } cases[] = {
        {"empty crossover array", R"({"pelko::server::XOverFilter": [], "x": 1})", Version(1, 0, 0), false},
        {"empty crossover object", R"({"pelko::server::XOverFilter": {}})", Version(1, 0, 0), false},
        {"null crossovers", R"({"pelko::server::XOverFilter": null})", Version(1, 0, 0), false},
        {"no crossovers", R"({"pelko::server::Delay": []})", Version(1, 0, 0), false},
        {"already 1.0.1", "{\"pelko::server::XOverFilter\": [" + crossover + "]}", Version(1, 0, 1), false},
        {"a text bypass", R"({"pelko::server::XOverFilter": [{"id":"10000000-0000-4000-8000-000000000001","bypass":"true"}]})",
         Version(1, 0, 0), true},
        {"an id that is no uuid", R"({"pelko::server::XOverFilter": [{"id":"nope"}]})", Version(1, 0, 0), true},
        {"a type that is no name of the enumeration",
         R"({"pelko::server::XOverFilter": [{"id":"10000000-0000-4000-8000-000000000001","hpType":"NOPE"}]})",
         Version(1, 0, 0), true},
        {"a crossover that is no object", R"({"pelko::server::XOverFilter": [3]})", Version(1, 0, 0), true},
        {"a delay group that is no array",
         "{\"pelko::server::XOverFilter\": [" + crossover + "], \"pelko::server::Delay\": \"x\"}", Version(1, 0, 0),
         true},
        {"a document that is no object", "[1, 2]", Version(1, 0, 0), true},
        {"no JSON", "{\"pelko::server::XOverFilter\": [", Version(1, 0, 0), true},
    };
    for (const auto& c : cases) {
        // Made anew in each round and before the migration runs, so the count below holds this
        // case's records and none from an earlier one.
        LogCapture log;
        Project project;
        project.write(c.text);
        project.migrate(c.from);
        EXPECT_EQ(project.read(), c.text) << c.name;
        const auto warnings = log.recordsWith("Adding delay blocks");
        EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u) << c.name;
        for (const auto& record : warnings)
            EXPECT_EQ(record.first, quibel::common::log::WARNING) << c.name;
    }

    Project empty;
    empty.migrate();
    EXPECT_FALSE(std::filesystem::exists(empty.file())) << "no entity file, nothing written";
}
