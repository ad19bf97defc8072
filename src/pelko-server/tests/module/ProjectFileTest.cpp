// The project file of a show as the product makes it: amplifiers added to the rack through the
// workflow (each with its real driver and the driver's files) and a stored speaker setting,
// saved and opened over Hux. What reaches the disk and what the archive holds.

#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/StoreTimerServices.h>

#include <quibelcommon-common/ZipFixture.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/ArchiveEntries.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <Poco/FileStream.h>
#include <Poco/Zip/Compress.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Every fsync of a regular file this process makes, by the file's path at that moment.
struct Syncs {
    std::mutex mutex;
    std::vector<std::string> files;

    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(files);
    }
} syncs;

} // namespace

// Takes the place of the C library's fsync for the whole process (the test's own symbol comes
// first), and hands on to it.
extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char path[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        std::lock_guard<std::mutex> lock(syncs.mutex);
        syncs.files.emplace_back(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return next(fd);
}

namespace pelko::server::test {
namespace {

using apptest::Peer;

std::string projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the entries that one archive holds and the other does not, or holds otherwise.
std::vector<std::string> differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != bytes)
            names.push_back(name);
    }
    for (const auto& [name, bytes] : b) {
        if (a.count(name) == 0)
            names.push_back(name);
    }
    return names;
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        app->create();
        app->run();
        context = app->getGlobals()->get<quibel::server::EntityContext>();
        peer = std::make_unique<Peer>(app->getEndpoint());
        peer->hello();
    }
    void TearDown() override
    {
        peer.reset();
        app->teardown();
        fs::remove_all(folder);
    }

    int workflow(const std::string& path, const std::vector<Field>& fields)
    {
        const int status = peer->respond(PUT, WorkflowController::RESOURCE_NAME, path, table(fields)).status;
        peer->events().clear();
        return status;
    }
    int project(const std::string& target, const std::string& path)
    {
        const int status = peer->respond(PUT, "application", target, projectPayload(path)).status;
        peer->events().clear();
        return status;
    }

    // A show as users have it: the rack full, a configuration group with its speaker setting.
    void makeShow()
    {
        const auto types = apptest::listedIds(peer->respond(GET, AmplifierType::CLASS_NAME, "").payload);
        ASSERT_FALSE(types.empty());
        for (std::int32_t slot = 1; slot <= 8; ++slot)
            ASSERT_EQ(workflow("/createAmplifierTypeInRack", {{0, slot}, {1, types.front()}}), 200) << slot;
        const std::string setting = (folder / "Cabinet.sps").string();
        std::ofstream(setting, std::ios::binary) << zipfixture::archive(
            {zipfixture::stored("cab.sps", "Eq1=0,PEQ,6 dB,100 Hz,-3 dB,1.4\r\nDelay=0,2.5 ms\r\nDescription=Cabinet\r\n")});
        group = boost::uuids::to_string(quibel::server::random_uuid());
        ASSERT_EQ(workflow("/createConfigGroup", {{0, group}}), 200);
        ASSERT_EQ(workflow("/setConfigGroupSpeakerSetting", {{0, group}, {1, setting}}), 200);
        std::size_t drivers = 0;
        onWorker([&] { drivers = context->db()->all<Amplifier>().size(); });
        ASSERT_EQ(drivers, 8u);
    }

    void onWorker(const std::function<void()>& body)
    {
        context->work([&body](quibel::server::EntityContext&) { body(); });
    }

    std::string workingFolder() { return app->getRoot()->getWorkingDirectory()->path(); }

    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-project-file-%%%%-%%%%");
    std::shared_ptr<ProductApplication> app = std::make_shared<ProductApplication>();
    std::shared_ptr<quibel::server::EntityContext> context;
    std::unique_ptr<Peer> peer;
    std::string group;
};

// The working folder is scratch: of a save's files only the archive is flushed to disk, once,
// before it takes the place of the old file. (It was every driver file on its own, some 450.)
TEST_F(ProjectFileTest, ASaveFlushesOnlyItsArchiveToDisk)
{
    makeShow();
    const std::string target = (folder / "show.vesk").string();
    syncs.take();
    ASSERT_EQ(project("/projectSave", target), 200);
    const auto flushed = syncs.take();
    ASSERT_EQ(flushed.size(), 1u) << (flushed.empty() ? std::string() : "first " + flushed.front() + ", last " + flushed.back());
    EXPECT_EQ(fs::path(flushed.front()).parent_path(), folder);
    EXPECT_EQ(fs::path(flushed.front()).filename().string().rfind(".vesk-save-", 0), 0u) << flushed.front();

    // And so does a save of the show as it was opened.
    ASSERT_EQ(project("/projectLoad", target), 200);
    syncs.take();
    ASSERT_EQ(project("/projectSave", target), 200);
    EXPECT_EQ(syncs.take().size(), 1u);
}

// The drivers' files go into the archive from memory: the archive holds, byte for byte, the
// entries that writing each driver's files into the working folder and packing the folder gave.
TEST_F(ProjectFileTest, ASavesEntriesAreThoseOfTheDriversFilesWrittenToTheFolder)
{
    makeShow();
    const std::string saved = (folder / "show.vesk").string();
    ASSERT_EQ(project("/projectSave", saved), 200);

    const fs::path copy = folder / "copy";
    const auto host = std::make_shared<quibel::server::HostInterface>();
    onWorker([&] {
        fs::copy(workingFolder(), copy, fs::copy_options::recursive);
        fs::path drivers;
        for (fs::recursive_directory_iterator it(copy), end; it != end; ++it)
            if (it->path().filename() == "driver")
                drivers = it->path();
        ASSERT_FALSE(drivers.empty());
        const auto index = nlohmann::json::parse(readFile(drivers / "content.json")).at("index");
        ASSERT_EQ(index.size(), 8u);
        for (const auto& id : index) {
            const auto driver = context->services()->get<DriverService>()->getDriver(
                quibel::server::UuidFromS(id.get<std::string>()));
            ASSERT_TRUE(driver);
            driver->save(std::make_shared<quibel::server::FileContainer>(host, (drivers / id.get<std::string>()).string(), false));
        }
    });
    const std::string packed = (folder / "packed.vesk").string();
    {
        Poco::FileOutputStream out(packed, std::ios::out | std::ios::binary | std::ios::trunc);
        Poco::Zip::Compress compress(out, true);
        compress.addRecursive(Poco::Path::forDirectory(copy.string()), Poco::Zip::ZipCommon::CL_MAXIMUM, true);
        compress.close();
    }
    const auto entries = archiveentries::read(saved);
    EXPECT_GT(entries.size(), 8u * 53u);
    EXPECT_EQ(differing(entries, archiveentries::read(packed)), std::vector<std::string>{});
}

// An opened show holds its drivers' records and its speaker setting in memory: the drivers and
// the configuration group have them, and the next save writes them as they came.
TEST_F(ProjectFileTest, AnOpenedShowSavesItsFilesAsTheyCame)
{
    makeShow();
    const std::string first = (folder / "first.vesk").string();
    ASSERT_EQ(project("/projectSave", first), 200);
    ASSERT_EQ(project("/projectLoad", first), 200);
    std::string setting;
    onWorker([&] { setting = context->services()->get<SpeakerSettingService>()->get(group); });
    EXPECT_NE(setting.find("cab.sps"), std::string::npos);

    const std::string second = (folder / "second.vesk").string();
    ASSERT_EQ(project("/projectSave", second), 200);
    auto before = archiveentries::read(first);
    auto after = archiveentries::read(second);
    std::size_t binaries = 0;
    for (const auto& [name, bytes] : before) {
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".bin" || name.substr(name.size() - 4) == ".sps"))
            ++binaries;
    }
    EXPECT_EQ(binaries, 8u * 52u + 1u);
    // The project's own entities name where it was saved.
    const auto entities = [](std::map<std::string, std::string>& entries) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->first.size() >= 13 && it->first.substr(it->first.size() - 13) == "entities.json")
                return entries.erase(it), true;
        return false;
    };
    EXPECT_TRUE(entities(before));
    EXPECT_TRUE(entities(after));
    EXPECT_EQ(differing(before, after), std::vector<std::string>{});
}

// Opening a show gives every amplifier what it had when the show was saved: its driver's files
// and values, and the entities the client reads. The drivers then still tell their changes.
TEST_F(ProjectFileTest, AnOpenedShowShowsWhatItsAmplifiersHeldWhenSaved)
{
    makeShow();
    using quibel::devices::pelko::PelkoDriver;
    const auto drivers = [this] {
        std::map<boost::uuids::uuid, std::shared_ptr<PelkoDriver>> made;
        onWorker([&] {
            const auto service = context->services()->get<DriverService>();
            for (const Amplifier* amplifier : context->db()->all<Amplifier>())
                made[amplifier->id()] = std::dynamic_pointer_cast<PelkoDriver>(service->getDriver(amplifier->getDriver()));
        });
        return made;
    };
    // Values of every kind away from a new driver's, set as the amplifier would report them
    // (the n-th amplifier's own), and read back from the driver.
    struct Reported {
        std::function<void(PelkoDriver&, int n)> set;
        std::function<std::string(PelkoDriver&)> read;
    };
    const auto text = [](auto value) { return std::to_string(value); };
    const std::vector<Reported> reported = {
        {[](PelkoDriver& d, int n) { d.setDeviceName("Stage " + std::to_string(n)); },
         [](PelkoDriver& d) { return d.devicename(); }},
        {[](PelkoDriver& d, int n) { d.setOutputLevel(0, -1.5f * float(n)); },
         [&](PelkoDriver& d) { return text(d.outputlevel(0)); }},
        {[](PelkoDriver& d, int) { d.setOutputMute(1, true); }, [&](PelkoDriver& d) { return text(d.outputmute(1)); }},
        {[](PelkoDriver& d, int n) { d.setOutputUserEqGain(1, 2, 3.0f + float(n)); },
         [&](PelkoDriver& d) { return text(d.outputusereqgain(1, 2)); }},
        {[](PelkoDriver& d, int) { d.setOutputUserEqBypass(0, 4, true); },
         [&](PelkoDriver& d) { return text(d.outputusereqbypass(0, 4)); }},
        {[](PelkoDriver& d, int n) { d.setOutputXoverHipassFreq(0, 80.0f + float(n)); },
         [&](PelkoDriver& d) { return text(d.outputxoverhipassfreq(0)); }},
        {[](PelkoDriver& d, int n) { d.setBridged(n % 2 == 0); }, [&](PelkoDriver& d) { return text(d.bridged()); }},
        // A channel's delay, its bypass alone and with its time, and a crossover's delay bypass,
        // each away from a new driver's.
        {[](PelkoDriver& d, int) { d.setOutputDelayBypass(0, !d.outputdelaybypass(0)); },
         [&](PelkoDriver& d) { return text(d.outputdelaybypass(0)); }},
        {[](PelkoDriver& d, int n) { d.setOutputDelay(1, {!d.outputdelaybypass(1), 0.5f * float(n), quibel::common::MS}); },
         [&](PelkoDriver& d) { return text(d.outputdelay(1).value) + " " + text(d.outputdelaybypass(1)); }},
        {[](PelkoDriver& d, int) { d.setOutputXoverDelayBypass(1, !d.outputxoverdelaybypass(1)); },
         [&](PelkoDriver& d) { return text(d.outputxoverdelaybypass(1)); }},
        {nullptr, [](PelkoDriver& d) { return d.presettitle(); }},
        {nullptr, [](PelkoDriver& d) { return d.loadpreset(); }},
    };
    int n = 0;
    for (const auto& [id, driver] : drivers()) {
        ASSERT_TRUE(driver);
        ++n;
        for (const Reported& value : reported)
            if (value.set)
                value.set(*driver, n);
    }
    onWorker([] {}); // the reports land on their entities

    const char* const classes[] = {Amplifier::CLASS_NAME,      AmplifierChannel::CLASS_NAME,
                                   AmplifierErrorFlags::CLASS_NAME, AmplifierChannelErrorFlags::CLASS_NAME,
                                   RelativeFader::CLASS_NAME,  Delay::CLASS_NAME,
                                   PEQFilterBank::CLASS_NAME,  PEQFilterPoint::CLASS_NAME,
                                   GEQFilterBank::CLASS_NAME,  GEQFilterPoint::CLASS_NAME,
                                   XOverFilter::CLASS_NAME,    PeakLimiter::CLASS_NAME,
                                   Vu::CLASS_NAME};
    struct Held {
        std::map<std::string, std::string> entities; // wire form by class and id
        std::map<boost::uuids::uuid, std::map<std::string, std::string>> files;
        std::map<boost::uuids::uuid, std::vector<std::string>> values;
    };
    const auto held = [&] {
        Held now;
        for (const char* name : classes) {
            for (const std::string& id : apptest::listedIds(peer->respond(GET, name, "").payload)) {
                const auto answer = peer->respond(GET, name, id);
                now.entities[std::string(name) + " " + id] = std::string(answer.payload.begin(), answer.payload.end());
            }
        }
        peer->events().clear();
        for (const auto& [id, driver] : drivers()) {
            now.files[id] = driver->savedFiles();
            for (const Reported& value : reported)
                now.values[id].push_back(value.read(*driver));
        }
        return now;
    };
    const Held saved = held();
    EXPECT_EQ(saved.files.size(), 8u);
    // The client reads each channel's delay as its amplifier told it, before any save.
    for (const auto& [id, driver] : drivers()) {
        std::vector<std::string> delays;
        onWorker([&, amplifierId = id] {
            for (const AmplifierChannel* channel : context->db()->get<Amplifier>(amplifierId)->channels())
                delays.push_back(boost::uuids::to_string(channel->getDelay()->id()));
        });
        ASSERT_EQ(delays.size(), 2u);
        for (unsigned int ch = 0; ch < 2; ++ch) {
            const std::string& bytes = saved.entities.at(std::string(Delay::CLASS_NAME) + " " + delays[ch]);
            const auto* shown = flatbuffers::GetRoot<fbs::Delay>(bytes.data());
            EXPECT_EQ(shown->bypass(), driver->outputdelaybypass(ch)) << ch;
            EXPECT_DOUBLE_EQ(shown->delay(), double(driver->outputdelay(ch).value)) << ch;
        }
    }
    EXPECT_GT(saved.entities.size(), 8u * 20u);
    const std::string show = (folder / "show.vesk").string();
    ASSERT_EQ(project("/projectSave", show), 200);
    peer->events().clear();
    ASSERT_EQ(peer->respond(PUT, "application", "/projectLoad", projectPayload(show)).status, 200);
    const std::vector<apptest::Event> told = peer->events();
    const Held opened = held();
    EXPECT_EQ(opened.values, saved.values);
    // What the client was told during the open ends as what it reads, and no change it was told
    // repeats what it held already.
    std::map<std::string, std::string> shown;
    std::vector<std::string> repeated;
    for (const apptest::Event& event : told) {
        const std::string key = event.resource + " " + boost::uuids::to_string(event.uuid);
        const auto before = shown.find(key);
        if (event.type == 1 && before != shown.end() && before->second == event.payload)
            repeated.push_back(key);
        shown[key] = event.payload;
    }
    EXPECT_EQ(repeated, std::vector<std::string>{});
    std::vector<std::string> untold;
    for (const auto& [key, bytes] : opened.entities)
        if (const auto it = shown.find(key); it == shown.end() || it->second != bytes)
            untold.push_back(key);
    EXPECT_EQ(untold, std::vector<std::string>{});
    EXPECT_TRUE(opened.files == saved.files);
    std::vector<std::string> changed;
    for (const auto& [key, bytes] : saved.entities) {
        const auto it = opened.entities.find(key);
        if (it == opened.entities.end() || it->second != bytes)
            changed.push_back(key);
    }
    EXPECT_EQ(changed, std::vector<std::string>{});
    EXPECT_EQ(opened.entities.size(), saved.entities.size());

    // A report after the open still reaches its entity.
    const auto [amplifierId, driver] = *drivers().begin();
    driver->setDeviceName("After the open");
    onWorker([] {});
    std::string name;
    onWorker([&] { name = context->db()->get<Amplifier>(amplifierId)->getName(); });
    EXPECT_EQ(name, "After the open");
}

// A recalled preset plays its channel delays on the amplifier: the client reads them from
// then on, not only once the show is saved and opened again. The amplifier's preset, title and
// delays, is still there to recall in the opened show.
TEST_F(ProjectFileTest, ARecalledPresetsChannelDelaysReachTheClient)
{
    makeShow();
    std::string amplifier, delay, preset, other;
    onWorker([&] {
        amplifier = boost::uuids::to_string(context->db()->first<Amplifier>()->id());
        delay = boost::uuids::to_string(context->db()->first<Amplifier>()->channels()[0]->getDelay()->id());
        for (const SystemPreset* stored : context->db()->all<SystemPreset>()) {
            if (stored->getIndex() == 0)
                preset = boost::uuids::to_string(stored->id());
            if (stored->getIndex() == 1)
                other = boost::uuids::to_string(stored->id());
        }
    });
    ASSERT_FALSE(preset.empty() || other.empty());
    using D = fbs::Delay;
    // An entity's update is not answered; what follows on the link comes after it.
    const auto setDelay = [&](bool bypass, double ms) {
        peer->request(PUT, Delay::CLASS_NAME, "", table({{0, delay}, at(D::VT_BYPASS, bypass), at(D::VT_DELAY, ms)}));
    };
    using Shown = std::pair<bool, double>; // bypassed, in ms
    const auto read = [&] {
        const auto answer = peer->respond(GET, Delay::CLASS_NAME, delay);
        const auto* delayRead = flatbuffers::GetRoot<D>(answer.payload.data());
        peer->events().clear();
        return Shown(delayRead->bypass(), delayRead->delay());
    };
    // The driver reports a delay's bypass and its time as each is written, on the worker after
    // the update: the entity may pass the first report on its way, so it is read once it settles.
    const auto shows = [&](Shown want) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Shown now = read();
        while (now != want && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            now = read();
        }
        EXPECT_EQ(now, want);
        return now == want;
    };
    const auto title = [&] {
        const auto answer = peer->respond(GET, Amplifier::CLASS_NAME, amplifier);
        peer->events().clear();
        const auto* read = flatbuffers::GetRoot<fbs::Amplifier>(answer.payload.data());
        return read->presetTitle() ? read->presetTitle()->str() : std::string();
    };
    setDelay(false, 2.0);
    ASSERT_TRUE(shows(Shown(false, 2.0)));
    ASSERT_EQ(workflow("/storeSystemPreset", {{0, preset}, {1, std::string("Show")}, {2, std::uint32_t(0)}}), 200);
    setDelay(true, 5.0);
    ASSERT_TRUE(shows(Shown(true, 5.0)));

    ASSERT_EQ(workflow("/recallSystemPreset", {{0, preset}}), 200);
    shows(Shown(false, 2.0));
    EXPECT_EQ(title(), "Show");
    const std::string show = (folder / "show.vesk").string();
    ASSERT_EQ(project("/projectSave", show), 200);
    ASSERT_EQ(project("/projectLoad", show), 200);
    shows(Shown(false, 2.0));
    EXPECT_EQ(title(), "Show");

    // Another preset played in between: the first comes back from the amplifier's own slot.
    setDelay(true, 5.0);
    ASSERT_EQ(workflow("/storeSystemPreset", {{0, other}, {1, std::string("Other")}, {2, std::uint32_t(0)}}), 200);
    ASSERT_TRUE(shows(Shown(true, 5.0)));
    ASSERT_EQ(title(), "Other");
    ASSERT_EQ(workflow("/recallSystemPreset", {{0, preset}}), 200);
    shows(Shown(false, 2.0));
    EXPECT_EQ(title(), "Show");
}

} // namespace
} // namespace pelko::server::test
