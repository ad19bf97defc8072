// The amplifier driver's two JSON readers fed the same text: "device.json" of its project
// container (loaded beside the records a fresh driver saved) and the JSON speaker-setting
// import onto output channel 1. What must hold: a load that throws changes nothing; after any
// load there are 50 write marks; an import that fails leaves the speaker block as it was;
// neither queues anything for the amplifier.

#include "FuzzSupport.h"

#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/SpeakerSettingJson.h>

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>

#include <boost/uuid/nil_generator.hpp>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

using namespace vesk::fuzz;
using namespace quibel::devices;
using namespace quibel::devices::pelko;

namespace {

// The using-declaration republishes doDeserializeSpeakersetting as a public member, so the target
// can hand it a parsed document directly. The constructors are inherited and no state is added.
struct Driver : PelkoDriver {
    using PelkoDriver::doDeserializeSpeakersetting;
    using PelkoDriver::PelkoDriver;
};

// The members initialise in the order they are declared: container reads folder and host, so both
// must stay above it.
struct Fixture {
    Fixture()
        : folder(freshFolder("pelko_driver_json"))
        , host(std::make_shared<quibel::server::HostInterface>())
        , container(std::make_shared<quibel::server::FileContainer>(host, folder, false))
        , driver(boost::uuids::nil_uuid(), PROTOCOL_TBX, 0)
    {
        // This save puts the driver's own records into the folder. The target later overwrites
        // only device.json, so a load finds the other files beside the fuzzed text.
        driver.save(container);
        driver.stateChanged(common::ONLINE, "", 0.0f);
    }
    std::string folder;
    std::shared_ptr<quibel::server::HostInterface> host;
    std::shared_ptr<quibel::server::FileContainer> container;
    Driver driver;
};

// Adds up all three queues, so a write that lands in any of them makes the checks against zero
// fail.
std::size_t queued(PelkoDriver& driver)
{
    return driver.dspQueue.size() + driver.deviceSettingQueue.size() + driver.writeQueue.size();
}

template <typename T>
bool same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Uses a folder name other than the fixture's. If device.json cannot be opened, the result is an
// empty string.
std::string savedDocument(PelkoDriver& driver)
{
    const std::string folder = freshFolder("pelko_driver_json_seed");
    auto host = std::make_shared<quibel::server::HostInterface>();
    driver.save(std::make_shared<quibel::server::FileContainer>(host, folder, false));
    std::ifstream in(folder + "/device.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

VESK_FUZZ_TARGET(pelko_driver_json)
{
    // Built once and kept to the end: a driver is costly to make.
    static Fixture* const f = new Fixture;
    Driver& driver = f->driver;
    // The size is passed because the input may hold zero bytes, which would otherwise end the
    // string early.
    const std::string text(reinterpret_cast<const char*>(data), size);

    writeFile(f->folder + "/device.json", text);
    // The driver outlives each input, so these values may come from an earlier successful load. A
    // failed load is therefore measured against what the driver held just before it, not against
    // defaults.
    const bool linked = driver.linked();
    const bool bridged = driver.bridged();
    const std::vector<bool> marks = driver.presetsToWrite();
    try {
        driver.load(f->container);
    } catch (const std::exception&) {
        VESK_FUZZ_CHECK(driver.linked() == linked && driver.bridged() == bridged, "a failed load changed a flag");
        VESK_FUZZ_CHECK(driver.presetsToWrite() == marks, "a failed load changed the write marks");
    }
    VESK_FUZZ_CHECK(driver.presetsToWrite().size() == 50, "the driver does not keep 50 write marks");
    VESK_FUZZ_CHECK(queued(driver) == 0, "a load queued a write");

    // The import takes a parsed document, so text that is not JSON or exceeds the parser's bounds
    // ends here, after the load has already been checked.
    nlohmann::json document;
    try {
        document = quibel::server::parseBoundedJson(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    } catch (const quibel::server::JsonBoundsError&) {
        return 0;
    }
    SPEAKER_SETTING before;
    driver.outputspeakersetting(1, before);
    const bool imported = driver.doDeserializeSpeakersetting(1, document);
    SPEAKER_SETTING after;
    driver.outputspeakersetting(1, after);
    if (!imported)
        VESK_FUZZ_CHECK(same(before, after), "a failed import changed the speaker block");
    // A successful import may queue writes. The count was zero after the load, so anything found
    // after a failed import came from that import.
    VESK_FUZZ_CHECK(imported || queued(driver) == 0, "a failed import queued a write");
    // Whatever a successful import put in dspQueue must go before the next input, or the check
    // after that input's load would blame the load for it.
    while (driver.dspQueue.tryPop()) {
    }
    return 0;
}

VESK_FUZZ_SEEDS(pelko_driver_json)
{
    Driver driver(boost::uuids::nil_uuid(), PROTOCOL_TBX, 0);
    // The fresh document has to be saved before the setters below run, since both seeds come from
    // the same driver.
    const std::string fresh = savedDocument(driver);
    driver.setLinked(true);
    driver.setPresetsToWrite(6, true);
    const std::string marked = savedDocument(driver);

    namespace ssj = speakersettingjson;
    const auto shortFir = ssj::base64(ssj::firText(ssj::rampFir(32)));
    // A copy of the valid setting with only two values changed. It is dumped without indentation
    // below, while the plain one is dumped with it.
    nlohmann::json inverted = ssj::speakerSetting(shortFir);
    inverted["Polarity"] = "INVERT";
    inverted["XOver"]["Hipass"]["type"] = "BUTTER18";
    return {{"device-fresh", fresh},
            {"device-linked-marked", marked},
            {"speaker-setting", ssj::speakerSetting(shortFir).dump(1)},
            {"speaker-setting-inverted", inverted.dump()}};
}
