#pragma once
// Projects the product saved, changed by hand the way a damaged copy, a buggy tool or a hostile
// sender could change them (entities.json or journal.json edited): the fixtures of the
// damaged-project tests and seeds of the project archive fuzz target.

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/DiscoveryServices.h>

#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <quibelcommon-common/ZipFixture.h>

#include <boost/uuid/uuid_io.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace damagedproject {

using nlohmann::json;
using Edit = std::function<void(json&)>;
using TextEdit = std::function<std::string(const std::string&)>;

inline bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline std::string freshId()
{
    return boost::uuids::to_string(quibel::server::random_uuid());
}

inline json& objects(json& document, const char* className)
{
    return document.at(className);
}

inline std::string idOf(const json& object)
{
    return object.at("id").get<std::string>();
}

// The first block of the class that has members (a group's block), else the first.
inline json& firstWithChildren(json& document, const char* className)
{
    for (json& object : objects(document, className))
        if (!object["children"].empty())
            return object;
    return objects(document, className).at(0);
}

// The text edit that parses, edits and writes the document again as the product writes it.
inline TextEdit throughJson(const Edit& edit)
{
    if (!edit)
        return {};
    return [edit](const std::string& text) {
        json document = json::parse(text);
        edit(document);
        return document.dump(1);
    };
}

// The archive with its entities.json and journal.json as the edits make them, deflated.
inline std::string changed(const std::string& archive, const TextEdit& entities, const TextEdit& journal = {})
{
    const quibel::server::HostInterface host;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : host.zipls(archive)) {
        const std::vector<char> bytes = host.zipread(archive, name);
        std::string text(bytes.begin(), bytes.end());
        if (entities && endsWith(name, "/entities.json"))
            text = entities(text);
        if (journal && endsWith(name, "/journal.json"))
            text = journal(text);
        entries.emplace_back(name, std::move(text));
    }
    return zipfixture::deflatedZip(entries);
}

// A block its own child and parent.
inline Edit selfCycle(const char* className)
{
    return [className](json& d) {
        json& block = objects(d, className).at(0);
        block["children"] = json::array({idOf(block)});
        block["parent"] = json::array({idOf(block)});
    };
}

// A group's block and its first member's block each the other's child.
inline Edit mutualCycle(const char* className)
{
    return [className](json& d) {
        json& group = firstWithChildren(d, className);
        for (json& object : objects(d, className))
            if (!group["children"].empty() && idOf(object) == group["children"][0])
                object["children"] = json::array({idOf(group)});
    };
}

struct Damage {
    const char* name;
    Edit entities;
    // What the refusal names: class and key, and why.
    std::string reason;
};

// Relations the product cannot make, and an id given twice: each refuses the file.
inline std::vector<Damage> refusingEdits()
{
    using namespace pelko::server;
    return {
        {"fader-its-own-child-and-parent", selfCycle(RelativeFader::CLASS_NAME), "pelko::server::RelativeFader children: "},
        {"faders-each-others-child", mutualCycle(RelativeFader::CLASS_NAME), "is among its own ancestors"},
        {"limiter-cycle", selfCycle(PeakLimiter::CLASS_NAME), "pelko::server::PeakLimiter parent: "},
        {"delay-cycle", mutualCycle(Delay::CLASS_NAME), "pelko::server::Delay children: "},
        {"crossover-cycle", selfCycle(XOverFilter::CLASS_NAME), "pelko::server::XOverFilter parent: "},
        {"equaliser-cycle", mutualCycle(PEQFilterBank::CLASS_NAME), "pelko::server::PEQFilterBank children: "},
        {"graphic-equaliser-cycle", selfCycle(GEQFilterBank::CLASS_NAME), "pelko::server::GEQFilterBank parent: "},
        {"meter-cycle", mutualCycle(Vu::CLASS_NAME), "pelko::server::Vu children: "},
        {"fader-its-own-parent",
         [](json& d) {
             json& fader = objects(d, RelativeFader::CLASS_NAME).at(0);
             fader["parent"] = json::array({idOf(fader)});
         },
         "pelko::server::RelativeFader parent: "},
        {"meter-child-that-is-an-amplifier",
         [](json& d) {
             firstWithChildren(d, Vu::CLASS_NAME)["children"][0] = idOf(objects(d, Amplifier::CLASS_NAME).at(0));
         },
         "is a pelko::server::Amplifier, not a pelko::server::Vu"},
        {"channel-fader-that-is-a-delay",
         [](json& d) {
             objects(d, AmplifierChannel::CLASS_NAME).at(0)["fader"] = idOf(objects(d, Delay::CLASS_NAME).at(0));
         },
         "is a pelko::server::Delay, not a pelko::server::RelativeFader"},
        {"amplifier-with-three-channels",
         [](json& d) {
             json& amplifiers = objects(d, Amplifier::CLASS_NAME);
             amplifiers.at(0)["channel"].push_back(amplifiers.at(1)["channel"][0]);
         },
         "pelko::server::Amplifier channel: 3 channels, where its model has 2"},
        {"amplifier-with-one-channel", [](json& d) { objects(d, Amplifier::CLASS_NAME).at(0)["channel"].erase(0); },
         "pelko::server::Amplifier channel: 1 channels, where its model has 2"},
        {"channel-of-two-amplifiers",
         [](json& d) {
             json& amplifiers = objects(d, Amplifier::CLASS_NAME);
             amplifiers.at(0)["channel"][0] = amplifiers.at(1)["channel"][0];
         },
         "is a channel of another amplifier too"},
        {"channel-listed-twice",
         [](json& d) {
             json& channels = objects(d, Amplifier::CLASS_NAME).at(0)["channel"];
             channels[1] = channels[0];
         },
         "pelko::server::Amplifier channel: lists "},
        {"meter-under-an-amplifiers-id",
         [](json& d) { objects(d, Vu::CLASS_NAME).at(0)["id"] = idOf(objects(d, Amplifier::CLASS_NAME).at(0)); },
         "the id is taken by a pelko::server::Amplifier"},
    };
}

// The first amplifier's channel list with its first channel `times` times.
inline Edit repeatedChannel(std::size_t times)
{
    return [times](json& d) {
        json& channels = objects(d, pelko::server::Amplifier::CLASS_NAME).at(0)["channel"];
        const json first = channels[0];
        channels = json::array();
        for (std::size_t i = 0; i < times; ++i)
            channels.push_back(first);
    };
}

// `count` more amplifiers in the rack: the first one again, each with channels of its own.
inline Edit clonedAmplifiers(std::size_t count)
{
    using namespace pelko::server;
    return [count](json& d) {
        const json original = objects(d, Amplifier::CLASS_NAME).at(0);
        std::vector<json> originalChannels;
        for (const json& channel : objects(d, AmplifierChannel::CLASS_NAME))
            if (channel["amplifier"] == original["id"])
                originalChannels.push_back(channel);
        for (std::size_t i = 0; i < count; ++i) {
            json amplifier = original;
            amplifier["id"] = freshId();
            amplifier["channel"] = json::array();
            for (json channel : originalChannels) {
                channel["id"] = freshId();
                channel["amplifier"] = amplifier["id"];
                amplifier["channel"].push_back(channel["id"]);
                objects(d, AmplifierChannel::CLASS_NAME).push_back(channel);
            }
            objects(d, AmplifierRack::CLASS_NAME).at(0)["amplifier"].push_back(amplifier["id"]);
            objects(d, Amplifier::CLASS_NAME).push_back(amplifier);
        }
    };
}

// `count` meters with only an id, which nothing of the project reaches.
inline Edit unreachedMeters(std::size_t count)
{
    return [count](json& d) {
        for (std::size_t i = 0; i < count; ++i)
            objects(d, pelko::server::Vu::CLASS_NAME).push_back({{"id", freshId()}});
    };
}

// The amplifier class's key a second time, first in the document, with an empty list.
inline std::string classKeyTwice(const std::string& text)
{
    return "{\n \"pelko::server::Amplifier\": []," + text.substr(text.find('{') + 1);
}

// The first label's text replaced by `start` and `bytes` bytes more, written as raw bytes (the
// library would not write a byte that is no UTF-8).
inline TextEdit longLabel(std::size_t bytes, const std::string& start = {})
{
    return [bytes, start](const std::string& text) {
        const auto at = text.find("\"label\": ");
        return text.substr(0, at) + "\"label\": \"" + start + std::string(bytes, 't') + "\"" +
               text.substr(text.find(',', at));
    };
}

// The journal with `entries` entries, copies of its first, the first under the id given.
inline Edit journalWithTakenId(const std::string& id, std::size_t entries)
{
    return [id, entries](json& journal) {
        json list = json::array();
        for (std::size_t i = 0; i < entries; ++i) {
            json entry = journal["entries"].at(0);
            entry["id"] = i == 0 ? id : freshId();
            list.push_back(std::move(entry));
        }
        journal["entries"] = std::move(list);
    };
}

// ---- damage beyond entities.json: the driver folders, the content files, the journal ----

// An archive's entries, by name in the archive's order.
using Entries = std::vector<std::pair<std::string, std::string>>;
using ArchiveEdit = std::function<void(Entries&)>;

inline Entries entriesOf(const std::string& archive)
{
    const quibel::server::HostInterface host;
    Entries entries;
    for (const std::string& name : host.zipls(archive)) {
        const std::vector<char> bytes = host.zipread(archive, name);
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    }
    return entries;
}

// The archive as the edit leaves its entries, deflated.
inline std::string changedArchive(const std::string& archive, const ArchiveEdit& edit)
{
    Entries entries = entriesOf(archive);
    edit(entries);
    return zipfixture::deflatedZip(entries);
}

// The bytes of the entry whose name is path or ends with "/" + path; throws when there is none.
inline std::string& entry(Entries& entries, const std::string& path)
{
    for (auto& [name, bytes] : entries)
        if (name == path)
            return bytes;
    for (auto& [name, bytes] : entries)
        if (endsWith(name, "/" + path))
            return bytes;
    throw std::runtime_error("no entry " + path);
}

inline void eraseEntry(Entries& entries, const std::string& path)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first == path || endsWith(e.first, "/" + path); }),
                  entries.end());
}

inline json documentOf(Entries& entries, const std::string& path)
{
    return json::parse(entry(entries, path));
}

// The id of the first driver the index names: the edits below damage its folder.
inline std::string firstDriver(Entries& entries)
{
    return documentOf(entries, "driver/content.json").at("index").at(0).get<std::string>();
}

inline std::string& firstDriverFile(Entries& entries, const std::string& file)
{
    return entry(entries, "driver/" + firstDriver(entries) + "/" + file);
}

// The driver folder's content file as the edit makes it.
inline ArchiveEdit driverIndex(const Edit& edit)
{
    return [edit](Entries& entries) {
        json content = documentOf(entries, "driver/content.json");
        edit(content);
        entry(entries, "driver/content.json") = content.dump(1);
    };
}

inline ArchiveEdit entitiesEdit(const Edit& edit)
{
    return [edit](Entries& entries) { entry(entries, "entities.json") = throughJson(edit)(entry(entries, "entities.json")); };
}

// `depth` arrays, one inside the other.
inline std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

struct ArchiveDamage {
    const char* name;
    ArchiveEdit edit;
    // What the refusal says; "{driver}" stands for "driver of " and the name of the amplifier
    // whose driver the edit damaged.
    std::string reason;
};

// Files a save can never come back from, and drivers the project would lose: each refuses the
// file, the open project kept.
inline std::vector<ArchiveDamage> refusingArchiveEdits()
{
    using namespace pelko::server;
    const std::string module = "39d94a34-246a-4f4a-a9ec-997ca69e0e96/content.json";
    return {
        {"preset-under-an-amplifier-types-id",
         [](Entries& entries) {
             // Everywhere the preset's id stands, the id of a type the program makes itself (one the
             // show's amplifiers are not of).
             std::string& text = entry(entries, "entities.json");
             json document = json::parse(text);
             const std::string preset = idOf(objects(document, SystemPreset::CLASS_NAME).at(0));
             const std::string used = objects(document, Amplifier::CLASS_NAME).at(0).at("type").get<std::string>();
             std::string type;
             for (const AmplifierTypeInfo& row : AMPLIFIER_TYPES) {
                 const std::string id = quibel::server::UuidToS(quibel::server::UuidFromS(row.uuid));
                 if (type.empty() && id != used)
                     type = id;
             }
             for (std::size_t at = text.find(preset); at != std::string::npos; at = text.find(preset, at))
                 text.replace(at, preset.size(), type);
         },
         "the id is taken by the program's own pelko::server::AmplifierType"},
        {"device-json-cut", [](Entries& e) { firstDriverFile(e, "device.json").resize(5); },
         "{driver}: device.json is cut short or not JSON"},
        {"device-json-a-list", [](Entries& e) { firstDriverFile(e, "device.json") = "[1, 2]"; },
         "{driver}: device.json holds a value of the wrong kind"},
        {"device-json-nested-too-deep", [](Entries& e) { firstDriverFile(e, "device.json") = nested(100); },
         "{driver}: device.json: "},
        {"audible-bin-missing", [](Entries& e) { eraseEntry(e, "driver/" + firstDriver(e) + "/audible.bin"); },
         "{driver}: audible.bin is missing"},
        {"devicesetting-bin-missing", [](Entries& e) { eraseEntry(e, "driver/" + firstDriver(e) + "/devicesetting.bin"); },
         "{driver}: devicesetting.bin is missing"},
        {"audible-bin-short", [](Entries& e) { firstDriverFile(e, "audible.bin").resize(10); },
         "{driver}: audible.bin holds 10 bytes, where a preset holds "},
        {"devicesetting-bin-long", [](Entries& e) { firstDriverFile(e, "devicesetting.bin") += std::string(7, '\0'); },
         "too large: a driver's devicesetting.bin holds "},
        {"audible-bin-of-a-megabyte", [](Entries& e) { firstDriverFile(e, "audible.bin") = std::string(std::size_t(1) << 20, 'x'); },
         "too large: a driver's audible.bin holds 1048576 bytes, where a preset holds "},
        {"speaker-setting-past-its-bound",
         [module](Entries& e) {
             const std::string folder = module.substr(0, module.find('/') + 1);
             e.emplace_back(folder + "SpsStore/" + freshId() + ".sps", std::string(200000, 's'));
         },
         "too large: a speaker setting holds 200000 bytes, more than the 100000 a speaker setting file holds"},
        {"user-preset-short", [](Entries& e) { firstDriverFile(e, "U01.bin").resize(3); },
         "{driver}: U01.bin holds 3 bytes, where a preset holds "},
        {"two-drivers-damaged",
         [](Entries& e) {
             // A later driver's folder is gone too: the first driver the index names is the reason.
             const json index = documentOf(e, "driver/content.json").at("index");
             if (index.size() > 1) {
                 const std::string later = "driver/" + index.back().get<std::string>() + "/";
                 e.erase(std::remove_if(e.begin(), e.end(),
                                        [&](const auto& entry) { return entry.first.find(later) != std::string::npos; }),
                         e.end());
             }
             firstDriverFile(e, "audible.bin").resize(10);
         },
         "{driver}: audible.bin holds 10 bytes, where a preset holds "},
        // entities.json is judged before any driver, however far the drivers are read by then.
        {"entities-json-cut-and-a-driver-damaged",
         [](Entries& e) {
             std::string& text = entry(e, "entities.json");
             text.resize(text.size() / 2);
             firstDriverFile(e, "audible.bin").resize(10);
         },
         "damaged: entities.json is cut short or not JSON (line "},
        {"entities-json-with-a-class-key-twice-and-a-driver-damaged",
         [](Entries& e) {
             std::string& text = entry(e, "entities.json");
             text = classKeyTwice(text);
             eraseEntry(e, "driver/" + firstDriver(e) + "/audible.bin");
         },
         "damaged: entities.json: the key \"pelko::server::Amplifier\" appears twice in one object"},
        // What the libraries met reading entities.json, in words.
        {"entities-json-empty", [](Entries& e) { entry(e, "entities.json").clear(); },
         "damaged: entities.json is cut short or not JSON (line 1)"},
        {"entities-json-a-list", [](Entries& e) { entry(e, "entities.json") = "[1]"; },
         "damaged: entities.json holds a value of the wrong kind"},
        {"delay-as-text", entitiesEdit([](json& d) { objects(d, Delay::CLASS_NAME).at(0)["delay"] = "5 ms"; }),
         "damaged: entities.json holds a value of the wrong kind"},
        {"amplifier-without-its-id", entitiesEdit([](json& d) { objects(d, Amplifier::CLASS_NAME).at(0).erase("id"); }),
         "damaged: entities.json holds a value of the wrong kind"},
        {"delay-list-an-object", entitiesEdit([](json& d) { objects(d, Delay::CLASS_NAME) = {{"delay", 1}}; }),
         "damaged: entities.json holds a value of the wrong kind"},
        {"channel-id-that-is-no-id", entitiesEdit([](json& d) { objects(d, Amplifier::CLASS_NAME).at(0)["channel"][0] = "x"; }),
         "damaged: entities.json holds a value that is not an id"},
        {"entities-json-a-folder",
         [](Entries& e) {
             for (auto& [name, bytes] : e)
                 if (endsWith(name, "/entities.json")) {
                     name += "/notes.txt";
                     break;
                 }
         },
         "damaged: entities.json is missing"},
        {"driver-index-not-a-list", driverIndex([](json& c) { c["index"] = "all"; }),
         "the drivers' index is not a list of driver ids"},
        {"driver-index-outside-its-folder", driverIndex([](json& c) { c["index"][0] = "../../../x"; }),
         "the drivers' index names \"../../../x\", which is no driver id"},
        {"driver-folder-renamed",
         [](Entries& e) {
             const std::string from = "driver/" + firstDriver(e) + "/";
             const std::string to = "driver/" + freshId() + "/";
             for (auto& [name, bytes] : e)
                 if (const auto at = name.find(from); at != std::string::npos)
                     name.replace(at, from.size(), to);
         },
         "{driver}: its folder is missing"},
        {"driver-index-empty", driverIndex([](json& c) { c["index"] = json::array(); }), ": not in the file"},
        {"amplifier-driver-names-another-entity",
         [](Entries& e) {
             // The amplifier names its channel as its driver; the real driver's folder stays.
             std::string& text = entry(e, "entities.json");
             json document = json::parse(text);
             json& amplifier = objects(document, Amplifier::CLASS_NAME).at(0);
             amplifier["driver"] = amplifier["channel"][0];
             text = document.dump(1);
         },
         ": not in the file"},
        {"drivers-of-a-newer-version", driverIndex([](json& c) { c["schemaVersion"] = {99, 0, 0}; }),
         "the drivers were made by a newer version of VESK (driver format 99.0.0"},
        {"project-content-a-list", [](Entries& e) { entry(e, "content.json") = "[]"; },
         "the project's content.json is an array, not an object"},
        {"project-content-nested-too-deep", [](Entries& e) { entry(e, "content.json") = nested(100); },
         "the project's content.json: "},
        {"module-content-a-list", [module](Entries& e) { entry(e, module) = "[1]"; },
         "the content.json is an array, not an object beside entities.json"},
    };
}

} // namespace damagedproject
