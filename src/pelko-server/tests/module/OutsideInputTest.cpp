// Odd input that a client sends to the running product server. Texts with bytes that are not
// UTF-8 are kept as valid UTF-8, so the project still saves and loads and a preset still stores;
// a job that fails is answered and logged; a speaker-setting path that names no regular file is
// refused at once.

#include "../driver/DriverFixture.h"
#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/service/AmplifierService.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/HostInterface.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace pelko::server::test {
namespace {

using apptest::Bytes;
using apptest::LogCapture;

const std::string Latin1 = "B\xFChne links";
const std::string Repaired = "B\xEF\xBF\xBDhne links";

Bytes projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

class OutsideInputTest : public ::testing::Test {
protected:
    int put(const std::string& resource, const std::string& target, const Bytes& payload)
    {
        return server.peer->respond(PUT, resource, target, payload).status;
    }
    int workflow(const std::string& path, const std::vector<Field>& fields)
    {
        return put(WorkflowController::RESOURCE_NAME, path, table(fields));
    }

    // The amplifier's object in the entities file of a saved project.
    static nlohmann::json savedAmplifier(const std::string& archive, const std::string& id)
    {
        const quibel::server::HostInterface host;
        for (const std::string& name : host.zipls(archive)) {
            if (name.size() < 13 || name.compare(name.size() - 13, 13, "entities.json") != 0)
                continue;
            const std::vector<char> bytes = host.zipread(archive, name);
            const auto document = nlohmann::json::parse(bytes.begin(), bytes.end());
            for (const auto& amplifier : document.value(Amplifier::CLASS_NAME, nlohmann::json::array()))
                if (amplifier["id"] == id)
                    return amplifier;
        }
        return {};
    }

    ProductServer server;
    ScratchDir dir;
};

TEST_F(OutsideInputTest, ALatin1AmplifierNameSavesAndLoadsAsReplacementCharacters)
{
    std::string id;
    server.onWorker([&] { id = server.service<AmplifierService>().createAmplifier("", USB_TBX)->strId(); });
    // Field 8 of the amplifier table is its name.
    server.peer->request(PUT, Amplifier::CLASS_NAME, "", table({{0, id}, {8, Latin1}}));
    server.settle();
    const auto amplifierId = quibel::server::UuidFromS(id);
    server.onWorker([&] { EXPECT_EQ(server.db().get<Amplifier>(amplifierId)->getName(), Repaired); });

    const std::string file = dir.file("show.vesk");
    const Bytes project = projectPayload(file);
    ASSERT_EQ(put("application", "/projectSave", project), 200);
    ASSERT_EQ(put("application", "/projectSave", project), 200) << "a second save as well";
    EXPECT_EQ(savedAmplifier(file, id)["name"], Repaired);

    // On load the name is read back from the amplifier's driver; the file's entity is there.
    ASSERT_EQ(put("application", "/projectNew", Bytes()), 200);
    ASSERT_EQ(put("application", "/projectLoad", project), 200);
    server.onWorker([&] {
        EXPECT_NE(server.db().get<Amplifier>(amplifierId), nullptr);
    });
    ASSERT_EQ(put("application", "/projectSave", project), 200) << "and a save after the load";
}

TEST_F(OutsideInputTest, APresetStoresAControlGroupWithALatin1Label)
{
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createControlGroup", {{0, group}, {1, Latin1}}), 200);
    std::string preset;
    server.onWorker([&] { preset = server.db().first<SystemPreset>()->strId(); });
    ASSERT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, Latin1}, {2, std::uint32_t(0)}}), 200);
    server.onWorker([&] {
        const SystemPreset* stored = server.db().get<SystemPreset>(quibel::server::UuidFromS(preset));
        EXPECT_FALSE(stored->getEmpty());
        EXPECT_EQ(stored->getDescription(), Repaired);
        const auto snapshot = nlohmann::json::parse(stored->getData());
        const auto& groups = snapshot[ControlGroup::CLASS_NAME];
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g["id"] == group; });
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
        server.db().get<ControlGroup>(quibel::server::UuidFromS(group))->setLabel(Latin1, false);
        preset = server.db().first<SystemPreset>()->strId();
    });
    LogCapture log;
    EXPECT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, std::string("d")}, {2, std::uint32_t(0)}}), 500);
    EXPECT_NE(log.waitFor("/storeSystemPreset failed: "), "");
    EXPECT_EQ(workflow("/clearSystemPreset", {{0, preset}}), 200) << "the next request is answered";
}

// None of these is a file that can be read to its end: each is refused at once, and the entity
// worker is free for the next request.
TEST_F(OutsideInputTest, ASpeakerSettingPathThatNamesNoRegularFileIsRefusedAtOnce)
{
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(workflow("/createConfigGroup", {{0, group}}), 200);
    const std::string fifo = dir.file("pipe.sps");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("zero.sps");
    std::filesystem::create_symlink("/dev/zero", link);
    std::filesystem::create_directory(dir.file("folder.sps"));
    for (const std::string& path : {std::string("/dev/zero"), fifo, dir.file("folder.sps"), link}) {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_EQ(workflow("/setConfigGroupSpeakerSetting", {{0, group}, {1, path}}), 200);
        EXPECT_NE(log.waitFor("Couldn't load speaker setting " + path), "");
    }
    EXPECT_EQ(workflow("/clearConfigGroupSpeakerSetting", {{0, group}}), 200);
}

} // namespace
} // namespace pelko::server::test
