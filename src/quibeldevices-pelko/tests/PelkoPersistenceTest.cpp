// The driver's project container on disk (save, load, the migration step) and speaker-setting
// archives of the design software on an output channel.

#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/PelkoMigrations.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Migrations.h>

#include <quibeldevices-pelko/SpeakerSettingJson.h>

#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quibel::devices;
using namespace quibel::devices::pelko;
using quibel::server::FileContainer;
using quibel::server::HostInterface;
using quibel::server::Migrations;
using quibel::server::Version;
using nlohmann::json;

namespace {

// Each call gives a driver with its own random id but otherwise the same fresh state. The tests
// rely on this: files saved by one driver are loaded into another, and the id must not show up as
// a difference.
std::unique_ptr<PelkoDriver> makeDriver()
{
    return std::make_unique<PelkoDriver>(boost::uuids::random_generator()(), PROTOCOL_TBX, 0);
}

// Compares object bytes rather than values, so padding counts and 0.0f differs from -0.0f, while a
// NaN equals an identical NaN. T has to be trivially copyable for this to mean anything.
template <typename T>
bool same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives the record as it lies in memory, in the host's byte order and with padding. This is the
// form the .bin files are compared against.
template <typename T>
std::string bytesOf(const T& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Binary mode keeps line ends and control bytes as they are. A file that can't be opened reads as
// an empty string, so a missing record shows up as a mismatch rather than an exception.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so a readFile straight
    // afterwards sees all the bytes. Truncating matters when the new content is shorter than the
    // old.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A factory preset that differs from the first table entry in its title alone. The title must fit
// the text field, since nothing here cuts it; the longest in use are a few characters, such as
// "Mine 49".
DEVICE_PRESET titled(const std::string& title)
{
    DEVICE_PRESET preset = factoryPresetTable()[0];
    // Clearing first removes the rest of the factory title behind a shorter new one, so two
    // presets with the same title are equal byte for byte.
    std::memset(preset.title.text, 0, sizeof preset.title.text);
    std::memcpy(preset.title.text, title.data(), title.size());
    return preset;
}

// How often each observed value of a driver signalled a change.
struct Signals {
    // The slots capture this object's address, so it must stay where it was built. Signals sent
    // before construction are not counted, which is why the tests bring a driver into its state
    // first and attach afterwards.
    explicit Signals(PelkoDriver& driver)
    {
        // Makes a slot without arguments that raises the counter under the given name. The key
        // appears in the map at the first signal, not at the connection.
        const auto count = [this](const std::string& name) { return [this, name] { ++counts[name]; }; };
        keep(driver.onAudiblePresetChanged(count("audible")));
        keep(driver.onDeviceSettingChanged(count("devicesetting")));
        keep(driver.onLinkedChanged(count("linked")));
        keep(driver.onBridgedChanged(count("bridged")));
        keep(driver.onOutputUserEqGainChanged(0, 1, count("usereqgain0.1")));
        for (unsigned int i = 0; i < kUserPresets; ++i)
            keep(driver.onUserPresetChanged(i, count("user" + std::to_string(i))));
        for (unsigned int c = 0; c < 2; ++c) {
            const std::string ch = std::to_string(c);
            keep(driver.onOutputSpeakerSettingChanged(c, count("speaker" + ch)));
            // This signal hands over the converted setting, so it needs its own slot. It is
            // counted apart from "speaker" because the raw block can change while the converted
            // setting stays equal.
            keep(driver.onOutputSpeakerSettingValueChanged(
                c, [this, ch](const quibel::common::SpeakerSetting&) { ++counts["speakerconverted" + ch]; }));
            keep(driver.onOutputChanPresetChanged(c, count("channel" + ch)));
            keep(driver.onOutputFirChanged(c, count("fir" + ch)));
            keep(driver.onOutputUserEqSettingChanged(c, 0, count("usereq" + ch)));
            keep(driver.onOutputDelayChanged(c, count("delay" + ch)));
            keep(driver.onOutputMuteChanged(c, count("mute" + ch)));
        }
    }
    void keep(boost::signals2::connection c) { connections.emplace_back(c); }
    // Looks the name up without inserting it, so asking for a silent value gives 0 and leaves
    // none() true. A misspelt name also gives 0.
    int operator[](const std::string& name) const
    {
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    bool none() const { return counts.empty(); }

    // Declared before the connections and so destroyed after them: no slot can reach the map once
    // it is gone.
    std::map<std::string, int> counts;
    // Scoped connections disconnect when the object goes, so a Signals in an inner block stops
    // counting at the end of that block.
    std::vector<boost::signals2::scoped_connection> connections;
};

// Entries waiting in the four queues together. Zero after a load means that loading left nothing
// to send to or ask from a device.
std::size_t queued(PelkoDriver& driver)
{
    return driver.dspQueue.size() + driver.deviceSettingQueue.size() + driver.writeQueue.size()
        + driver.readQueue.size();
}

// Gives each test a temporary folder of its own, with the driver's files in "driver" below it.
// Tests can reach the files both through a FileContainer and directly by path, which is how they
// damage them between save and load.
class PelkoContainer : public ::testing::Test {
public:
    PelkoContainer()
    {
        boost::filesystem::create_directories(root);
    }
    ~PelkoContainer() override
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root, ignored);
    }
    std::string file(const std::string& name) const { return (root / "driver" / name).string(); }
    // Each call builds a new FileContainer on the same folder, so saving and loading go through
    // separate objects and share only what is on disk.
    std::shared_ptr<FileContainer> container()
    {
        return std::make_shared<FileContainer>(host, (root / "driver").string(), false);
    }
    json document() { return json::parse(readFile(file("device.json"))); }
    // An indent of 1 is the layout the saved document has too, so an edited document differs from
    // a saved one in its content only.
    void setDocument(const json& doc) { writeFile(file("device.json"), doc.dump(1)); }

    // Each % becomes a random hex digit, so tests running at the same time don't share a folder.
    const boost::filesystem::path root =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vesk-pelko-%%%%-%%%%");
    std::shared_ptr<HostInterface> host = std::make_shared<HostInterface>();
};

} // namespace

TEST_F(PelkoContainer, FreshDriverSavesItsDocumentAndFiftyTwoRecords)
{
    auto driver = makeDriver();
    driver->save(container());

    std::vector<std::string> expected = {"audible.bin", "device.json", "devicesetting.bin"};
    // File numbers start at 1 and have two digits: 9 gives U09.bin, 10 gives U10.bin. User preset
    // index 0 therefore lives in U01.bin.
    for (int i = 1; i <= 50; ++i)
        expected.push_back((i < 10 ? "U0" : "U") + std::to_string(i) + ".bin");
    std::vector<std::string> names = container()->ls(false);
    std::sort(names.begin(), names.end());
    // A sorted copy is compared because expected itself must keep its order for the lookup by
    // index further down.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    // The text is spelled out rather than built with the JSON library, so a change in key order,
    // indentation or the missing final newline is noticed. Files already on disk depend on the
    // names and the schema version.
    std::string golden = "{\n \"bridged\": false,\n \"linked\": false,\n \"presetstowrite\": [\n";
    for (int i = 0; i < 50; ++i)
        golden += std::string("  false") + (i < 49 ? ",\n" : "\n");
    golden += " ],\n \"schema\": \"Pelko\",\n \"schemaVersion\": 1\n}";
    EXPECT_EQ(readFile(file("device.json")), golden);

    EXPECT_EQ(readFile(file("audible.bin")), bytesOf(factoryPresetTable()[0]));
    const std::string setting = readFile(file("devicesetting.bin"));
    EXPECT_EQ(setting, bytesOf(driver->devicesetting()));
    // The size is written as a number, not as sizeof, so a changed struct layout fails here
    // instead of quietly changing the file format. It is an ASSERT because the memcpy below reads
    // that many bytes.
    ASSERT_EQ(setting.size(), 152u);
    DEVICE_SETTING stored;
    std::memcpy(&stored, setting.data(), sizeof stored);
    EXPECT_EQ(stored.airTemperature, 20.0f);
    EXPECT_EQ(stored.initialPreset, -1);
    EXPECT_EQ(stored.loadMax1, 30.0f);
    // The three fixed names occupy indexes 0 to 2, so expected[2 + i] is the file of preset i: i =
    // 1 gives expected[3], U01.bin.
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ(readFile(file(expected[2 + i])), bytesOf(factoryPresetTable()[0])) << expected[2 + i];
}

// What the driver tells of its files without writing them is what it writes, byte for byte.
TEST_F(PelkoContainer, SavedFilesInMemoryAreTheFilesSaveWrites)
{
    auto driver = makeDriver();
    // The edits reach each kind of file: the document by bridged and the write mark, audible.bin
    // by the gain, and a user preset file by the stored preset.
    driver->setBridged(true);
    driver->setOutputUserEqGain(0, 1, 6.0f);
    driver->setPresetsToWrite(3, true);
    DEVICE_PRESET stored = driver->audiblepreset();
    stored.channel[0].level = -12.5f;
    driver->setUserPreset(4, stored);
    driver->save(container());
    const std::map<std::string, std::string> files = driver->savedFiles();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        EXPECT_EQ(bytes, readFile(file(name))) << name;
    }
    std::vector<std::string> written = container()->ls(false);
    std::sort(written.begin(), written.end());
    // The map iterates in byte order of its keys, which is also the order std::sort gives, so the
    // two lists can be compared directly. Equality also rules out a written file that savedFiles
    // leaves out.
    EXPECT_EQ(names, written);
    // Each record is the one its property reads.
    const auto bytes = [](const auto& record) { return std::string(reinterpret_cast<const char*>(&record), sizeof record); };
    EXPECT_EQ(files.at("audible.bin"), bytes(driver->audiblepreset()));
    EXPECT_EQ(files.at("devicesetting.bin"), bytes(driver->devicesetting()));
    for (unsigned int i = 0; i < 50; ++i) {
        const std::string name = (i < 9 ? "U0" : "U") + std::to_string(i + 1) + ".bin";
        EXPECT_EQ(files.at(name), bytes(driver->userpreset(i))) << name;
    }
    // Index 4 was stored, which is U05.bin, while U04.bin still holds the factory preset. Equal
    // files would mean the preset went to the wrong slot or to none.
    EXPECT_NE(files.at("U05.bin"), files.at("U04.bin")) << "the stored preset is its own";
}

TEST_F(PelkoContainer, LoadingWhatWasSavedChangesAndSignalsNothing)
{
    makeDriver()->save(container());
    auto driver = makeDriver();
    // The driver is online so that a load which wrongly wrote to the device would have a reason to
    // queue something. The change comes before Signals attaches, so its own signals don't count.
    driver->stateChanged(common::ONLINE, "", 0.0f);
    Signals seen(*driver);
    driver->load(container());
    EXPECT_TRUE(seen.none());
    EXPECT_EQ(queued(*driver), 0u);
}

TEST_F(PelkoContainer, LoadingChangedFilesSignalsTheValuesAndQueuesNothing)
{
    auto source = makeDriver();
    source->setLinked(true);
    source->setBridged(true);
    source->setOutputUserEqGain(0, 1, 6.0f);
    source->setDeviceName("Stage left");
    source->setUserPreset(6, titled("Choir"));
    source->setPresetsToWrite(6, true);
    source->setPresetsToWrite(49, true);
    source->save(container());

    // Loading has to behave alike in both states: values are taken over and signalled, and the
    // queues stay empty even when a device is there to receive them.
    for (const auto state : {common::OFFLINE, common::ONLINE}) {
        SCOPED_TRACE(state);
        auto driver = makeDriver();
        driver->stateChanged(state, "", 0.0f);
        Signals seen(*driver);
        driver->load(container());

        EXPECT_EQ(seen["linked"], 1);
        EXPECT_EQ(seen["bridged"], 1);
        EXPECT_EQ(seen["audible"], 1);
        EXPECT_EQ(seen["usereqgain0.1"], 1);
        EXPECT_EQ(seen["devicesetting"], 1);
        // Only U07.bin differs from what a fresh driver holds. U06.bin is read as well but equals
        // the current preset, so index 5 stays silent.
        EXPECT_EQ(seen["user6"], 1);
        EXPECT_EQ(seen["user5"], 0);
        EXPECT_EQ(queued(*driver), 0u);

        EXPECT_TRUE(driver->linked());
        EXPECT_TRUE(driver->bridged());
        EXPECT_EQ(driver->outputusereqgain(0, 1), 6.0f);
        EXPECT_EQ(driver->devicename(), "Stage left");
        EXPECT_TRUE(same(driver->userpreset(6), titled("Choir")));
        EXPECT_EQ(driver->presetsToWrite(), source->presetsToWrite());
    }
}

// A mark keeps each saved file as it was before its first change, and only the files a change
// reaches: an undoable edit costs what it changes. Those files, taken back in place, give the
// files at the mark byte for byte.
TEST_F(PelkoContainer, AMarkKeepsWhatAChangeReachesAndTakesItBackExactly)
{
    // This saved state is used by the "a load" case alone. It differs from a fresh driver in
    // U05.bin and in write mark 4, which lives in device.json.
    auto source = makeDriver();
    source->setUserPreset(4, titled("Verse"));
    source->setPresetsToWrite(4, true);
    source->save(container());

    struct Case {
        const char* what;
        std::function<void(PelkoDriver&)> change;
        std::set<std::string> changed;
        std::size_t kept; // files kept, changed or not
    };
    // kept counts the files touched since the mark, changed names those that ended up different.
    // Switching bridged on and off keeps one file and changes none; setting it to its present
    // value keeps none. In "a cleared preset" two files are kept and one changed, so one of them
    // was touched and came back to its old content. The load changes U01.bin because it replaces
    // "Intro" with the saved factory preset.
    const std::vector<Case> cases = {
        {"nothing", [](PelkoDriver&) {}, {}, 0},
        {"the same value again", [](PelkoDriver& d) { d.setBridged(false); }, {}, 0},
        {"a value and back", [](PelkoDriver& d) { d.setBridged(true); d.setBridged(false); }, {}, 1},
        {"a stored preset",
         [](PelkoDriver& d) {
             d.setPresetsToWrite(2, true);
             d.setOutputUserEqGain(0, 1, 6.0f);
             d.setUserPreset(2, d.audiblepreset());
         },
         {"device.json", "audible.bin", "U03.bin"}, 3},
        {"a cleared preset", [](PelkoDriver& d) { d.clearPreset(0); d.setPresetsToWrite(0, false); }, {"U01.bin"}, 2},
        {"the device setting", [](PelkoDriver& d) { d.setDeviceName("Stage left"); }, {"devicesetting.bin"}, 1},
        {"all presets cleared", [](PelkoDriver& d) { d.clearPreset(-1); }, {"U01.bin"}, 1},
        {"a load", [this](PelkoDriver& d) { d.load(container()); }, {"device.json", "U01.bin", "U05.bin"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto driver = makeDriver();
        // Slot 0 must differ from the factory preset before the mark is taken. Otherwise clearing
        // it, or loading over it, would have nothing to change.
        driver->setUserPreset(0, titled("Intro"));
        // A full copy taken independently of the mark, against which the mark's cheaper record is
        // judged.
        const std::map<std::string, std::string> atMark = driver->savedFiles();
        const std::unique_ptr<SavedFilesMark> mark = driver->markSavedFiles();
        c.change(*driver);
        const std::map<std::string, std::string> now = driver->savedFiles();

        const auto changes = mark->changes();
        std::set<std::string> named;
        std::map<std::string, std::string> before;
        for (const auto& [name, change] : changes) {
            named.insert(name);
            EXPECT_EQ(change.before, atMark.at(name)) << name;
            EXPECT_EQ(change.after, now.at(name)) << name;
            before[name] = change.before;
        }
        EXPECT_EQ(named, c.changed);
        EXPECT_EQ(mark->kept(), c.kept);
        EXPECT_TRUE(mark->filesAtMark() == atMark);
        // Checks the other direction: a file that differs but isn't named in the changes fails
        // here, and so does one that is named but equal.
        for (const auto& [name, bytes] : now)
            EXPECT_EQ(bytes != atMark.at(name), c.changed.count(name) == 1) << name;

        // Only the changed files are handed back, so a partial set must be accepted and the files
        // not named must stay as they are. For the cases without changes the map is empty and
        // nothing happens.
        driver->loadSavedFiles(before);
        EXPECT_TRUE(driver->savedFiles() == atMark);
        EXPECT_EQ(queued(*driver), 0u);
    }
}

// Files that are not the driver's, or not whole, are refused before anything changes; a mark
// that outlives its driver tells nothing.
TEST_F(PelkoContainer, TakingBackFilesThatDoNotFitChangesNothing)
{
    auto driver = makeDriver();
    const std::map<std::string, std::string> files = driver->savedFiles();
    const std::string preset = bytesOf(titled("Verse"));
    // Most sets pair a good U05.bin with a bad entry. Upper case sorts before lower case, so the
    // good file comes first in the map; a driver that applied files one by one would already have
    // changed preset 4 before meeting the bad one.
    const std::vector<std::map<std::string, std::string>> refused = {
        {{"U05.bin", preset}, {"U06.bin", preset.substr(1)}},
        {{"U05.bin", preset}, {"other.bin", preset}},
        {{"U05.bin", preset}, {"device.json", "{\"schema\": \"Pelko\", \"linked\": \"yes\"}"}},
        {{"U05.bin", preset}, {"device.json", "{ not json"}},
        {{"devicesetting.bin", std::string(3, 'x')}},
    };
    for (const auto& named : refused) {
        // The last key of each map is the entry that causes the refusal, so it serves as the
        // label.
        SCOPED_TRACE(named.rbegin()->first);
        EXPECT_THROW(driver->loadSavedFiles(named), std::exception);
        EXPECT_TRUE(driver->savedFiles() == files);
    }
    EXPECT_TRUE(driver->savedFile("U05.bin") == files.at("U05.bin"));
    EXPECT_EQ(driver->savedFile("other.bin"), std::nullopt);

    // The change to bridged makes the mark keep device.json. Once the driver is gone the mark must
    // report no changes and nothing kept, without reaching into the destroyed driver.
    const std::unique_ptr<SavedFilesMark> mark = driver->markSavedFiles();
    driver->setBridged(true);
    driver.reset();
    EXPECT_TRUE(mark->changes().empty());
    EXPECT_EQ(mark->kept(), 0u);
}

// The server judges and keeps an opened file's entries by these names: each file save writes is
// known with the size of its record, and a name that only looks like one is no file of the driver.
TEST_F(PelkoContainer, SavedFilesAreKnownByTheirNamesAlone)
{
    auto driver = makeDriver();
    for (const auto& [name, bytes] : driver->savedFiles()) {
        SCOPED_TRACE(name);
        // Called on the class, so names can be judged without a driver. device.json gives no
        // record because its length varies, yet savedFile below still knows it.
        const auto record = PelkoDriver::savedRecord(name);
        EXPECT_EQ(record.has_value(), name != "device.json");
        if (record) {
            EXPECT_EQ(record->bytes, bytes.size());
        }
        EXPECT_TRUE(driver->savedFile(name) == bytes);
    }
    // The valid names take in both ends of the range, 01 and 50. The others sit just outside it or
    // break the form: 00 and 51, one digit or three, wrong case, a sign in place of a digit, a cut
    // or longer ending.
    const struct {
        const char* name;
        std::optional<std::size_t> bytes;
    } cases[] = {
        {"U01.bin", sizeof(DEVICE_PRESET)},   {"U50.bin", sizeof(DEVICE_PRESET)},
        {"U09.bin", sizeof(DEVICE_PRESET)},   {"audible.bin", sizeof(DEVICE_PRESET)},
        {"devicesetting.bin", sizeof(DEVICE_SETTING)},
        {"U00.bin", std::nullopt},            {"U51.bin", std::nullopt},
        {"U99.bin", std::nullopt},            {"U1.bin", std::nullopt},
        {"U001.bin", std::nullopt},           {"u01.bin", std::nullopt},
        {"U01.BIN", std::nullopt},            {"U01.bi", std::nullopt},
        {"U0x.bin", std::nullopt},            {"U-1.bin", std::nullopt},
        {"F01.bin", std::nullopt},            {"device.json", std::nullopt},
        {"", std::nullopt},                   {"audible.bin.tmp", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = PelkoDriver::savedRecord(c.name);
        // An ASSERT, since *c.bytes below may only be read when both sides hold a value.
        ASSERT_EQ(record.has_value(), c.bytes.has_value());
        if (record) {
            EXPECT_EQ(record->bytes, *c.bytes);
        }
    }
    EXPECT_EQ(driver->savedFile("U51.bin"), std::nullopt);
    EXPECT_EQ(driver->savedFile("U1.bin"), std::nullopt);
}

TEST_F(PelkoContainer, LoadCases)
{
    // The saved side: every value differs from a fresh driver's.
    auto source = makeDriver();
    source->setLinked(true);
    source->setBridged(true);
    source->setAudiblePreset(titled("Show"));
    // Each slot gets its own title, so presets loaded into the wrong slots would be noticed.
    for (unsigned int i = 0; i < kUserPresets; ++i)
        source->setUserPreset(i, titled("Mine " + std::to_string(i)));
    source->setPresetsToWrite(0, true);
    source->setPresetsToWrite(6, true);
    const std::vector<bool> savedMarks = source->presetsToWrite();
    // The mark the loading driver sets for itself before each load. Slot 10 is not marked in the
    // saved files, so finding it afterwards shows that the marks were left alone.
    std::vector<bool> ownMarks(50, false);
    ownMarks[10] = true;

    const auto all = [](bool v) { return std::vector<bool>(50, v); };
    struct Case {
        const char* what;
        std::function<void(PelkoContainer&)> change;
        std::string error; // empty: loads
        bool linked;
        bool bridged;
        std::vector<bool> marks;
        bool audible; // audible.bin taken
        std::vector<bool> users; // U files taken
    };
    // Turns a change to the parsed document into a change to the file: read, alter, write back. It
    // works only while device.json on disk is still valid JSON.
    const auto edit = [](std::function<void(json&)> f) {
        return [f](PelkoContainer& t) {
            json doc = t.document();
            f(doc);
            t.setDocument(doc);
        };
    };
    // Expected after a document with two marks: the list fills from the front and the remaining
    // slots become false, which also drops the driver's own mark 10.
    std::vector<bool> shortMarks(50, false);
    shortMarks[1] = true;
    // Three outcomes occur. A fitting document and records are taken whole. A missing or different
    // schema makes the driver pass over the document but still take the records; a plain JSON
    // string counts as such, while an array is refused. An error leaves everything as it was, even
    // if an earlier value was good. A missing linked key gives false, a missing list leaves the
    // marks alone, and of sixty marks the first fifty count.
    const std::vector<Case> cases = {
        {"as saved", [](PelkoContainer&) {}, "", true, true, savedMarks, true, all(true)},
        {"U07.bin one byte short",
         [](PelkoContainer& t) { writeFile(t.file("U07.bin"), readFile(t.file("U07.bin")).substr(1)); },
         "U07.bin holds " + std::to_string(sizeof(DEVICE_PRESET) - 1) + " bytes, where a preset holds", false, false,
         ownMarks, false, all(false)},
        {"no user preset files",
         [](PelkoContainer& t) {
             // User preset files may be absent, and each absent one leaves its slot as it was.
             // audible.bin has no such allowance and is an error when missing.
             for (int i = 1; i <= 50; ++i)
                 boost::filesystem::remove(t.file((i < 10 ? "U0" : "U") + std::to_string(i) + ".bin"));
         },
         "", true, true, savedMarks, true, all(false)},
        {"audible.bin too long",
         [](PelkoContainer& t) { writeFile(t.file("audible.bin"), readFile(t.file("audible.bin")) + "x"); },
         "audible.bin holds " + std::to_string(sizeof(DEVICE_PRESET) + 1) + " bytes, where a preset holds", false,
         false, ownMarks, false, all(false)},
        {"no audible.bin", [](PelkoContainer& t) { boost::filesystem::remove(t.file("audible.bin")); },
         "audible.bin is missing", false, false, ownMarks, false, all(false)},
        {"devicesetting.bin cut", [](PelkoContainer& t) { writeFile(t.file("devicesetting.bin"), "x"); },
         "devicesetting.bin holds 1 bytes, where a device setting holds", false, false, ownMarks, false, all(false)},
        {"another schema", edit([](json& d) { d["schema"] = "Other"; }), "", false, false, ownMarks, true, all(true)},
        {"no schema", edit([](json& d) { d.erase("schema"); }), "", false, false, ownMarks, true, all(true)},
        {"no presetstowrite", edit([](json& d) { d.erase("presetstowrite"); }), "", true, true, ownMarks, true,
         all(true)},
        {"no linked", edit([](json& d) { d.erase("linked"); }), "", false, true, savedMarks, true, all(true)},
        {"two marks", edit([](json& d) { d["presetstowrite"] = {false, true}; }), "", true, true, shortMarks, true,
         all(true)},
        {"sixty marks", edit([](json& d) { d["presetstowrite"] = std::vector<bool>(60, true); }), "", true, true,
         all(true), true, all(true)},
        {"a JSON text as document", [](PelkoContainer& t) { t.setDocument("Pelko"); }, "", false, false, ownMarks,
         true, all(true)},
        {"linked as text", edit([](json& d) { d["linked"] = "yes"; }), "device.json holds a value of the wrong kind", false,
         false, ownMarks, false, all(false)},
        {"bridged as number after a good linked", edit([](json& d) { d["bridged"] = 1; }),
         "device.json holds a value of the wrong kind", false, false, ownMarks, false, all(false)},
        {"presetstowrite as text", edit([](json& d) { d["presetstowrite"] = "all"; }),
         "device.json holds a value of the wrong kind", false, false, ownMarks, false, all(false)},
        {"an array as document", [](PelkoContainer& t) { t.setDocument(json::array({1, 2})); },
         "device.json holds a value of the wrong kind", false, false, ownMarks, false, all(false)},
        {"device.json not JSON", [](PelkoContainer& t) { writeFile(t.file("device.json"), "{ \"linked\": tr"); },
         "device.json is cut short or not JSON", false, false, ownMarks, false, all(false)},
        {"no device.json", [](PelkoContainer& t) { boost::filesystem::remove(t.file("device.json")); }, "device.json is missing",
         false, false, ownMarks, false, all(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty folder, so files damaged or removed by the previous case
        // have no effect on this one.
        boost::filesystem::remove_all(root / "driver");
        source->save(container());
        c.change(*this);

        auto driver = makeDriver();
        driver->setPresetsToWrite(10, true);
        if (c.error.empty()) {
            driver->load(container());
        } else {
            try {
                driver->load(container());
                ADD_FAILURE() << "loaded";
            } catch (const std::exception& e) {
                // The expected text need only be part of the message, so the wording around it can
                // change without breaking the cases.
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(driver->linked(), c.linked);
        EXPECT_EQ(driver->bridged(), c.bridged);
        EXPECT_EQ(driver->presetsToWrite(), c.marks);
        EXPECT_TRUE(same(driver->audiblepreset(), c.audible ? titled("Show") : factoryPresetTable()[0]));
        // The lists in a case have 50 entries and are indexed by kUserPresets, so that constant
        // can't grow beyond 50 without changing them.
        for (unsigned int i = 0; i < kUserPresets; ++i) {
            const DEVICE_PRESET want = c.users[i] ? titled("Mine " + std::to_string(i)) : factoryPresetTable()[0];
            EXPECT_TRUE(same(driver->userpreset(i), want)) << "user preset " << i;
        }
    }
}

TEST_F(PelkoContainer, MigrationStepIsOneAtOneZeroZeroAndChangesNoFile)
{
    Migrations migrations;
    registerMigrations(migrations);
    // The range is wide on purpose, so a step registered at some other version would be found too.
    const auto steps = migrations.calcMigrations(Version{0, 0, 0}, Version{99, 0, 0});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->version(), (Version{1, 0, 0}));
    EXPECT_NE(std::dynamic_pointer_cast<DummyMigration>(steps[0]), nullptr);

    auto driver = makeDriver();
    driver->setLinked(true);
    const auto c = container();
    driver->save(c);
    // Set before the first snapshot, because it adds to the folder: save leaves 53 files and 54
    // are counted below. Taken the other way round, the snapshots would differ without the
    // migration having done anything.
    c->setVersion(Version{0, 9, 0});
    std::map<std::string, std::string> before;
    for (const auto& name : c->ls(false))
        before[name] = readFile(file(name));
    migrations.migrate(c, Version{0, 9, 0}, Version{1, 0, 0});
    std::map<std::string, std::string> after;
    for (const auto& name : c->ls(false))
        after[name] = readFile(file(name));
    EXPECT_EQ(after.size(), 54u);
    EXPECT_TRUE(after == before);

    // Registering again adds a second step at the same version instead of replacing the first, so
    // a Migrations object should be given to registerMigrations once. The count also shows that
    // the upper end of the range is included.
    registerMigrations(migrations);
    EXPECT_EQ(migrations.calcMigrations(Version{0, 9, 0}, Version{1, 0, 0}).size(), 2u);
}

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds a zip in memory from name and content pairs, in the order given. Entries carry the
// current time, so two archives of the same content need not be equal byte for byte.
std::string archive(const Entries& entries)
{
    std::ostringstream out;
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, content] : entries) {
        std::istringstream in(content);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    // Closing writes the zip's directory at the end of the stream. Taking the string earlier would
    // give an archive that can't be read.
    zip.close();
    return out.str();
}

// The tests follow two of these lines through to the result: Trim ends up as trim -2.5f and
// Description as the block's name.
const char* const kSetting =
    "[Speaker]\r\n"
    "Trim=-2.5\r\n"
    "Polarity=1\r\n"
    "Limiter2=0,10 dB,50 ms,2 ms\r\n"
    "XOver=BUTTER12,80 Hz,LINKWZ24,12000 Hz\r\n"
    "Description=Cabinet 12\r\n"
    "Eq2=0,HISHELV,12 dB,8000 Hz, -3 dB,0.9\r\n";

} // namespace

TEST(PelkoSpeakerSetting, ArchiveChangesOnlyItsChannelsSpeakerBlock)
{
    auto driver = makeDriver();
    // Online, because the test also checks that the changed block is queued for the device.
    driver->stateChanged(common::ONLINE, "", 0.0f);
    SPEAKER_SETTING before0, before1;
    driver->outputspeakersetting(0, before0);
    driver->outputspeakersetting(1, before1);
    const DEVICE_PRESET audibleBefore = driver->audiblepreset();

    const std::string plain = archive({{"cab.sps", kSetting}});
    {
        Signals seen(*driver);
        EXPECT_TRUE(driver->loadSpeakerSetting(1, plain));
        EXPECT_EQ(seen["speaker1"], 1);
        EXPECT_EQ(seen["speakerconverted1"], 1);
        EXPECT_EQ(seen["audible"], 1);
        // At least one, since the channel holds the speaker block and may signal more than once
        // for a load; the exact number is not part of the rule.
        EXPECT_GE(seen["channel1"], 1);
        for (const char* quiet : {"speaker0", "speakerconverted0", "channel0", "fir0", "usereq0", "usereq1", "delay0",
                                  "delay1", "mute0", "mute1", "linked"})
            EXPECT_EQ(seen[quiet], 0) << quiet;
        EXPECT_EQ(driver->dspQueue.size(), 1u) << "the speaker block is written";
        // Emptied so that the later check for empty queues sees only what the second load adds.
        while (driver->dspQueue.tryPop()) {
        }
    }
    SPEAKER_SETTING after0, after1;
    driver->outputspeakersetting(0, after0);
    driver->outputspeakersetting(1, after1);
    EXPECT_TRUE(same(after0, before0));
    EXPECT_FALSE(same(after1, before1));
    EXPECT_EQ(fromFixedString20(after1.name), "Cabinet 12");
    EXPECT_EQ(after1.trim, -2.5f);
    // Outside channel 1's speaker block the audible preset stayed as it was.
    DEVICE_PRESET expected = audibleBefore;
    // Puts the new block into the old preset and compares the whole, which covers each byte
    // outside the block without listing fields.
    expected.channel[1].speaker = after1;
    EXPECT_TRUE(same(driver->audiblepreset(), expected));

    {
        // Loading the same archive again still returns true: the result tells whether the archive
        // could be read, not whether something changed.
        Signals seen(*driver);
        EXPECT_TRUE(driver->loadSpeakerSetting(1, plain));
        EXPECT_TRUE(seen.none());
        EXPECT_EQ(queued(*driver), 0u);
    }

    // The same setting with a FIR entry: the setting compares equal, the block does not.
    const std::string withFir = archive({{"cab.gkf", speakersettingjson::firText(speakersettingjson::rampFir(512))},
                                         {"cab.sps", kSetting}});
    {
        Signals seen(*driver);
        EXPECT_TRUE(driver->loadSpeakerSetting(1, withFir));
        EXPECT_EQ(seen["speaker1"], 1);
        EXPECT_GE(seen["fir1"], 1);
        EXPECT_GE(seen["channel1"], 1);
        EXPECT_EQ(seen["audible"], 1);
        // The FIR data lies in the raw block but doesn't affect the converted setting's
        // comparison, so the block signals and the converted value stays silent.
        EXPECT_EQ(seen["speakerconverted1"], 0);
        EXPECT_EQ(driver->outputfir(1).header, "Cabinet 12 ramp");
    }
}

TEST(PelkoSpeakerSetting, UnreadableArchiveChangesNothing)
{
    auto driver = makeDriver();
    const DEVICE_PRESET before = driver->audiblepreset();
    // Three ways to fail: no bytes at all, a zip signature with nothing usable behind it, and a
    // sound zip whose only entry has the wrong extension. The length 8 covers the four signature
    // bytes and " cut".
    const std::string texts[] = {"", std::string("PK\x03\x04 cut", 8), archive({{"cab.txt", kSetting}})};
    for (const auto& bytes : texts) {
        Signals seen(*driver);
        EXPECT_FALSE(driver->loadSpeakerSetting(0, bytes));
        EXPECT_TRUE(seen.none());
        EXPECT_TRUE(same(driver->audiblepreset(), before));
    }
}

TEST(PelkoSpeakerSetting, ClearingTwiceChangesNothingTheSecondTime)
{
    auto driver = makeDriver();
    // Without a loaded setting the first clear might find nothing to change, and its expected
    // signal would prove nothing.
    ASSERT_TRUE(driver->loadSpeakerSetting(0, archive({{"cab.sps", kSetting}})));
    {
        Signals seen(*driver);
        EXPECT_TRUE(driver->clearSpeakerSetting(0));
        EXPECT_EQ(seen["speaker0"], 1);
        // Cleared means the description of a default-constructed setting, so the expectation
        // follows that default if it changes.
        EXPECT_EQ(driver->outputconfigdescription(0),
                  quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting().speakersetting().description);
    }
    const DEVICE_PRESET cleared = driver->audiblepreset();
    // A new counter attached after the first clear, so only signals of the second are seen.
    // Clearing reports success even when the block is already clear.
    Signals seen(*driver);
    EXPECT_TRUE(driver->clearSpeakerSetting(0));
    EXPECT_TRUE(seen.none());
    EXPECT_TRUE(same(driver->audiblepreset(), cleared));
}
