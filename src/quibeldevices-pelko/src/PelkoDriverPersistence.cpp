// The driver's files in the project container, the speaker settings of the design software
// on an output channel, and the JSON speaker-setting import.

#include "PelkoDriverTemplates.h"

#include <quibeldevices-pelko/FactoryPresetTable.h>

#include <quibeldevices-common/FirFile.h>
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/FileContainer.h>

#include <quibelcommon-common/TextBounds.h>
#include <quibelcommon-log/Log.h>

#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <boost/uuid/string_generator.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibel::devices::pelko {

namespace {

namespace dsp = common::legacy_dsp;
using nlohmann::json;

const char kDocumentName[] = "device.json";
const char kAudibleName[] = "audible.bin";
const char kDeviceSettingName[] = "devicesetting.bin";
// readDocument compares this exactly; a document with a different value sets nothing.
const char kSchema[] = "Pelko";
constexpr int kSchemaVersion = 1;

// The index counts from 0 but the name from 1: index 0 gives "U01.bin" and index 49 gives
// "U50.bin".
std::string userPresetName(unsigned int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "U%02u.bin", index + 1);
    return name;
}

// The saved files by number, in the order save writes them.
constexpr unsigned int kDocumentFile = 0;
// These numbers are also the keys of the copies a mark keeps. The user presets must stay last,
// because the switches treat every number from kFirstUserPresetFile on as a preset.
constexpr unsigned int kAudibleFile = 1;
constexpr unsigned int kDeviceSettingFile = 2;
constexpr unsigned int kFirstUserPresetFile = 3;
constexpr unsigned int kSavedFiles = kFirstUserPresetFile + kUserPresets;

std::string savedFileName(unsigned int file)
{
    switch (file) {
    case kDocumentFile:
        return kDocumentName;
    case kAudibleFile:
        return kAudibleName;
    case kDeviceSettingFile:
        return kDeviceSettingName;
    default:
        // There is no range check here, so callers must pass a number below kSavedFiles.
        return userPresetName(file - kFirstUserPresetFile);
    }
}

// Read off the name, not by making every name: each entry of an opened file asks.
std::optional<unsigned int> savedFileNumber(const std::string& name)
{
    if (name == kDocumentName)
        return kDocumentFile;
    if (name == kAudibleName)
        return kAudibleFile;
    if (name == kDeviceSettingName)
        return kDeviceSettingFile;
    // "U01.bin" .. "U50.bin", two digits as userPresetName writes them.
    const auto digit = [&name](std::size_t at) { return name[at] >= '0' && name[at] <= '9'; };
    // The length is tested first; the digit checks and the compare index into the name and rely on
    // it.
    if (name.size() != 7 || name[0] != 'U' || !digit(1) || !digit(2) || name.compare(3, 4, ".bin") != 0)
        return std::nullopt;
    // "U07.bin" gives 7 and so file 3 + 7 - 1 = 9. "U00.bin" fails the range test that follows.
    const unsigned int number = static_cast<unsigned int>((name[1] - '0') * 10 + (name[2] - '0'));
    if (number < 1 || number > static_cast<unsigned int>(kUserPresets))
        return std::nullopt;
    return kFirstUserPresetFile + number - 1;
}

// What a "device.json" sets, read in full before anything is applied.
struct DocumentValues {
    // Left empty when the document has no such key, so that the driver's current value stays.
    std::optional<bool> linked;
    std::optional<bool> bridged;
    std::optional<std::vector<bool>> marks;
};

// Type errors are the JSON library's own; a document of another schema (or none) sets nothing.
DocumentValues readDocument(const json& document)
{
    DocumentValues values;
    if (!document.is_object()) {
        if (document.is_array())
            (void)document["schema"]; // the JSON library's error for an array
        return values;
    }
    // Looked up with find, since a missing key must lead to an empty result and not to an error.
    const auto schema = document.find("schema");
    if (schema == document.end() || *schema != kSchema)
        return values;
    if (const auto it = document.find("linked"); it != document.end())
        values.linked = it->get<bool>();
    if (const auto it = document.find("bridged"); it != document.end())
        values.bridged = it->get<bool>();
    if (const auto it = document.find("presetstowrite"); it != document.end()) {
        // Exactly one mark per user preset: a short list clears the rest, a long one is cut.
        std::vector<bool> marks = it->get<std::vector<bool>>();
        marks.resize(kUserPresets, false);
        values.marks = std::move(marks);
    }
    return values;
}

// Turns raw bytes into a record, or into nothing if the size is not exactly right. The bytes are
// copied because a char buffer need not be aligned for the record, so Record must be trivially
// copyable.
template <typename Record>
std::optional<Record> recordOf(const std::vector<char>& bytes)
{
    if (bytes.size() != sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// ---- JSON speaker-setting import ----

struct Released {
    // unique_ptr does not call its deleter for null, so a failed read releases nothing.
    void operator()(dsp::fir_kelvora* fir) const { dsp::FIR_Release(fir); }
};
using FirRecord = std::unique_ptr<dsp::fir_kelvora, Released>;

// Every imported setting gets this same id, so the id cannot tell two imports apart.
const boost::uuids::uuid kImportedUuid = boost::uuids::string_generator()("00000000-0000-0000-0000-000000000001");
// Upper limit for the text scan in readFir, which holds even if the text fills its array without a
// terminator.
constexpr std::size_t kFirTextLength = sizeof(dsp::fir_kelvora::text);

// Members are required and their keys case-sensitive.
const json& member(const json& object, const std::string& key)
{
    if (!object.is_object())
        return object[key]; // the JSON library's error for anything else
    // operator[] on a const object is undefined for a missing key, hence find and an error that
    // names the key. The returned reference points into the document, which must outlive it.
    const auto it = object.find(key);
    if (it == object.end())
        throw std::runtime_error("missing member \"" + key + "\"");
    return *it;
}

bool boolean(const json& value)
{
    return value.get<bool>();
}

std::string text(const json& value)
{
    return value.get<std::string>();
}

// Finite numbers only: the JSON library would also take a boolean for a number.
double number(const json& value)
{
    if (!value.is_number())
        throw std::runtime_error(std::string("type must be number, but is ") + value.type_name());
    const double v = value.get<double>();
    if (!std::isfinite(v))
        throw std::runtime_error("number out of range: " + value.dump());
    return v;
}

float float32(const json& value)
{
    const double v = number(value);
    // Checked before the cast, because converting a double outside the range of float is
    // undefined.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw std::runtime_error("number out of range: " + value.dump());
    return static_cast<float>(v);
}

// Truncated towards zero; a value outside 32 bits is refused rather than wrapped.
std::int32_t int32(const json& value)
{
    // 2147483647.9 is cut to 2147483647 and accepted, while 2147483648 is refused; -1.9 becomes
    // -1.
    const double v = std::trunc(number(value));
    if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
        throw std::runtime_error("integer out of range: " + value.dump());
    return static_cast<std::int32_t>(v);
}

// Standard Base64; '=' decodes as zero bits and each pad at the end drops one byte. Bytes of
// value 0 at the end are data: a scrambled FIR text may end in one.
std::string base64Decode(std::string encoded)
{
    using Decoder = boost::archive::iterators::transform_width<
        boost::archive::iterators::binary_from_base64<std::string::const_iterator>, 8, 6>;
    // Counted before the filler is appended, as the pads must be at the very end to be found.
    std::size_t pads = 0;
    while (pads < encoded.size() && encoded[encoded.size() - 1 - pads] == '=')
        ++pads;
    // The bytes the original length can hold. "QUI=" gives 4 * 6 / 8 = 3, less one pad leaves the
    // two bytes "AB". Unpadded "QUI" gives 18 / 8 = 2 and also ends as "AB", since the byte made
    // from the filler is cut off.
    const std::size_t whole = encoded.size() * 6 / 8;
    // Whole groups of four, so the decoder never reads past the end.
    encoded.append((4 - encoded.size() % 4) % 4, 'A');
    std::string decoded(Decoder(encoded.cbegin()), Decoder(encoded.cend()));
    decoded.resize(std::min(decoded.size(), whole));
    decoded.resize(decoded.size() - std::min(pads, decoded.size()));
    return decoded;
}

void readFir(const json& fir, quibel::common::Fir& out)
{
    // The record is released on every way out, including a throw from the bypass lookup at the
    // end.
    const FirRecord record(dsp::FIR_ReadFromMemory(base64Decode(text(member(fir, "data")))));
    if (!record)
        throw std::runtime_error("Could not load fir");
    out.order = record->order;
    out.type = static_cast<quibel::common::FIRTYPE>(record->type);
    out.header.assign(record->text, ::strnlen(record->text, kFirTextLength));
    out.fs = record->fs;
    out.fhp = record->fhp;
    out.flp = record->flp;
    out.slope = record->slope;
    // The record holds order + 1 taps, as the value does.
    out.coefficients.assign(record->taps, record->taps + static_cast<std::size_t>(record->order) + 1);
    // Taken from the JSON member beside the data, not from the decoded record.
    out.bypass = boolean(member(fir, "bypass"));
}

void readXOver(const json& xover, quibel::common::XOver& out)
{
    out.type = dsp::to_xovertype(text(member(xover, "type")));
    out.frequency = number(member(xover, "frequency"));
}

using Thermo = quibel::common::ThermoLimiter;
// Ties a JSON key to the field it fills, so one loop in readSpeakerSetting reads all members of
// the same type. A further float member needs just a row in kThermoFloats.
struct FloatField {
    const char* key;
    float Thermo::*field;
};
struct IntegerField {
    const char* key;
    std::uint32_t Thermo::*field;
};
const FloatField kThermoFloats[] = {{"r_vc", &Thermo::rvc}, {"c_vc", &Thermo::cvc}, {"r_m", &Thermo::rm},
                                    {"c_m", &Thermo::cm},   {"z", &Thermo::z},      {"brms", &Thermo::brms}};
const IntegerField kThermoIntegers[] = {{"t_max", &Thermo::tmax},   {"t_wall", &Thermo::twall},
                                        {"t_knee", &Thermo::tknee}, {"ctime", &Thermo::ctime},
                                        {"atime", &Thermo::atime},  {"rtime", &Thermo::rtime}};

// Throws on the first member that is missing or of the wrong type.
quibel::common::SpeakerSetting readSpeakerSetting(const json& document)
{
    // Filled locally and returned at the end, so a throw halfway through leaves the caller with no
    // partly read setting.
    quibel::common::SpeakerSetting setting;

    const json& delay = member(document, "Delay");
    setting.delay.bypass = boolean(member(delay, "bypass"));
    setting.delay.value = float32(member(delay, "value"));
    setting.delay.unit = dsp::to_delayunit(text(member(delay, "unit")));
    setting.description = text(member(document, "Description"));
    // The limit counts bytes, so a text with multi-byte characters reaches it with fewer
    // characters.
    if (setting.description.size() > quibel::common::kMaxDescriptionBytes)
        throw std::runtime_error("a description of " + std::to_string(setting.description.size()) +
                                 " bytes, more than " + std::to_string(quibel::common::kMaxDescriptionBytes));

    const json& bands = member(document, "EQ Filter");
    // The keys count from 1: eq[0] is read from "Eq 1". Every band must be present, or member
    // throws.
    for (std::size_t n = 0; n < setting.eq.size(); ++n) {
        const json& band = member(bands, "Eq " + std::to_string(n + 1));
        auto& eq = setting.eq[n];
        eq.frequency = number(member(band, "frequency"));
        eq.gain = number(member(band, "gain"));
        eq.quality = number(member(band, "quality"));
        eq.type = dsp::to_eqtype(text(member(band, "type")));
        eq.bypass = boolean(member(band, "bypass"));
        eq.slope = dsp::to_eqslope(text(member(band, "slope")));
    }

    readFir(member(document, "Fir"), setting.firs.at(0));

    const json& limiter = member(document, "Limiter");
    setting.limiter.release = float32(member(limiter, "release"));
    setting.limiter.threshold = float32(member(limiter, "threshold"));
    setting.limiter.bypass = boolean(member(limiter, "bypass"));
    setting.limiter.attack = float32(member(limiter, "attack"));

    const json& polarity = member(document, "Polarity");
    // Just the exact string "NORMAL" gives false. Any other value, even one that is not a string,
    // gives true, but the member itself must exist.
    setting.polarity = !(polarity.is_string() && polarity.get_ref<const std::string&>() == "NORMAL");

    const json& protection = member(document, "Speakerprotection");
    setting.speakerprotection.bypass = boolean(member(protection, "bypass"));
    // The member pointer selects the field that belongs to the key in the same row.
    for (const auto& f : kThermoFloats)
        setting.speakerprotection.*f.field = float32(member(protection, f.key));
    for (const auto& f : kThermoIntegers)
        setting.speakerprotection.*f.field = static_cast<std::uint32_t>(int32(member(protection, f.key)));
    setting.trim = float32(member(document, "Trim"));

    const json& xover = member(document, "XOver");
    readXOver(member(xover, "Hipass"), setting.xoverhipass);
    readXOver(member(xover, "Lopass"), setting.xoverlopass);

    setting.uuid = kImportedUuid;
    return setting;
}

} // namespace

void PelkoDriver::doSerialize(json& document)
{
    // From the mirror itself: a mark reads the document in the middle of a set.
    detail::Lock lock(mutex);
    // savedFileBytes may come here with the mutex already held, which works only because the mutex
    // is recursive.
    document = json::object();
    document["schema"] = kSchema;
    document["schemaVersion"] = kSchemaVersion;
    document["linked"] = data.linked;
    document["bridged"] = data.bridged;
    document["presetstowrite"] = data.presetsToWrite;
}

// Returns the exact content of one saved file as the mirror stands now. The caller must hold the
// mutex, since the records are read without a lock here. A record is its plain memory image, so
// its file size is its sizeof, which load checks.
std::string PelkoDriver::savedFileBytes(unsigned int file)
{
    const auto bytes = [](const auto& record) {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    };
    switch (file) {
    case kDocumentFile: {
        json document;
        doSerialize(document);
        // As the container stores a document.
        return document.dump(1);
    }
    case kAudibleFile:
        return bytes(data.audiblePreset);
    case kDeviceSettingFile:
        return bytes(data.deviceSetting);
    default:
        return bytes(data.userPreset[file - kFirstUserPresetFile]);
    }
}

void PelkoDriver::forEachSaved(const std::function<void(const std::string& name, std::string bytes)>& take)
{
    // The records as their properties read them, straight from the mirror under one lock: an
    // undoable edit of a driver that keeps no mark reads them twice.
    std::vector<std::string> files(kSavedFiles);
    {
        detail::Lock lock(mutex);
        for (unsigned int file = 0; file < kSavedFiles; ++file)
            files[file] = savedFileBytes(file);
    }
    // The callback runs after the lock is released, so slow storage does not hold up other users
    // of the mirror.
    for (unsigned int file = 0; file < kSavedFiles; ++file)
        take(savedFileName(file), std::move(files[file]));
}

std::map<std::string, std::string> PelkoDriver::savedFiles()
{
    std::map<std::string, std::string> files;
    forEachSaved([&files](const std::string& name, std::string bytes) { files[name] = std::move(bytes); });
    return files;
}

std::optional<std::string> PelkoDriver::savedFile(const std::string& name)
{
    // A name that is not one of the driver's saved files gives an empty result, not an error.
    const std::optional<unsigned int> file = savedFileNumber(name);
    if (!file)
        return std::nullopt;
    detail::Lock lock(mutex);
    return savedFileBytes(*file);
}

void PelkoDriver::save(std::shared_ptr<server::FileContainer> container)
{
    // The document is stored as bytes like the records, so the container receives the same content
    // that savedFiles and the marks see.
    forEachSaved([&container](const std::string& name, const std::string& bytes) {
        container->storeBinary(name, bytes.data(), bytes.size());
    });
}

void PelkoDriver::doDeserialize(const json& document)
{
    // Throws on a wrong type before anything is set, so a bad document changes nothing.
    const DocumentValues values = readDocument(document);
    detail::Lock lock(mutex);
    if (values.linked && m_linked[0])
        m_linked[0]->setValue(*values.linked);
    if (values.bridged && m_bridged[0])
        m_bridged[0]->setValue(*values.bridged);
    if (values.marks) {
        // The list is overwritten directly below, so open marks must get their copy of the old
        // document first.
        keepSavedFilesAt(&data.presetsToWrite, sizeof data.presetsToWrite);
        data.presetsToWrite = *values.marks;
    }
}

// What a load sets, read and checked in full before anything is applied; what is not there stays.
struct PelkoDriver::LoadedFiles {
    // An empty optional means the file was not supplied, and applyLoaded then skips it.
    std::optional<json> document;
    std::optional<DEVICE_PRESET> audible;
    std::optional<DEVICE_SETTING> setting;
    // Sized in advance, so a preset can be stored and tested by its index without a bounds check.
    std::vector<std::optional<DEVICE_PRESET>> presets = std::vector<std::optional<DEVICE_PRESET>>(kUserPresets);
};

void PelkoDriver::applyLoaded(const LoadedFiles& files)
{
    // Value objects only: the connect-time transfer brings the amplifier in line.
    if (files.document)
        doDeserialize(*files.document);
    detail::Lock lock(mutex);
    if (files.audible && m_audiblepreset[0])
        m_audiblepreset[0]->setValue(*files.audible);
    if (files.setting && m_devicesetting[0])
        m_devicesetting[0]->setValue(*files.setting);
    for (unsigned int i = 0; i < kUserPresets; ++i) {
        // A preset is set only if it was loaded and its property exists; the others keep their
        // values.
        if (files.presets[i] && m_userpreset[i])
            m_userpreset[i]->setValue(*files.presets[i]);
    }
}

std::optional<PelkoDriver::SavedRecord> PelkoDriver::savedRecord(const std::string& name)
{
    const std::optional<unsigned int> file = savedFileNumber(name);
    // The document has no fixed size, so it gets no expected record, the same as an unknown name.
    if (!file || *file == kDocumentFile)
        return std::nullopt;
    if (*file == kDeviceSettingFile)
        return SavedRecord{sizeof(DEVICE_SETTING), "a device setting"};
    return SavedRecord{sizeof(DEVICE_PRESET), "a preset"};
}

void PelkoDriver::load(std::shared_ptr<server::FileContainer> container)
{
    // Every file is read and checked before anything is applied; a file that is missing, cut or
    // of another size refuses the whole folder, in words that name the file.
    LoadedFiles files;
    // Runs one step and rethrows any failure with the name of the file it concerns.
    const auto reading = [](const std::string& name, const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            throw std::runtime_error(server::fileProblem(name, e));
        }
    };
    // Judged by its size before it is read: a record is exactly the size of its kind.
    const auto record = [&container, &reading](const std::string& name) {
        // Dereferenced without a test, so this may be called only with the name of a record file,
        // not with the document's.
        const SavedRecord expected = *savedRecord(name);
        std::int64_t size = 0;
        reading(name, [&] { size = container->size(name); });
        // The sign is tested before the cast, as a negative size would become a huge unsigned one.
        if (size < 0 || static_cast<std::size_t>(size) != expected.bytes)
            throw std::runtime_error(name + " holds " + std::to_string(size) + " bytes, where " + expected.kind + " holds " +
                                     std::to_string(expected.bytes));
        std::vector<char> bytes;
        reading(name, [&] { bytes = container->loadBinary(name); });
        return bytes;
    };
    reading(kDocumentName, [&] {
        files.document = container->load(kDocumentName);
        // Called only for its type errors; the result is dropped and doDeserialize reads the
        // document again when applying it.
        readDocument(*files.document);
    });
    // The audible preset and the device setting are required, whereas a user preset without a file
    // simply keeps its current value.
    if (!container->exists(kAudibleName))
        throw std::runtime_error(std::string(kAudibleName) + " is missing");
    files.audible = recordOf<DEVICE_PRESET>(record(kAudibleName));
    if (!container->exists(kDeviceSettingName))
        throw std::runtime_error(std::string(kDeviceSettingName) + " is missing");
    files.setting = recordOf<DEVICE_SETTING>(record(kDeviceSettingName));
    for (unsigned int i = 0; i < kUserPresets; ++i) {
        const std::string name = userPresetName(i);
        if (container->exists(name))
            files.presets[i] = recordOf<DEVICE_PRESET>(record(name));
    }
    applyLoaded(files);
}

void PelkoDriver::loadSavedFiles(const std::map<std::string, std::string>& named)
{
    // Unlike load, this takes any subset of the files. One unknown name or bad record throws
    // before applyLoaded, so none of the others is applied either.
    LoadedFiles files;
    for (const auto& [name, bytes] : named) {
        const std::optional<unsigned int> file = savedFileNumber(name);
        if (!file)
            throw std::runtime_error("the driver saves no file " + name);
        const std::vector<char> raw(bytes.begin(), bytes.end());
        bool read = true;
        switch (*file) {
        case kDocumentFile:
            // The parser throws on malformed text, and readDocument then checks the types.
            files.document = json::parse(bytes);
            readDocument(*files.document);
            break;
        case kAudibleFile:
            // The assignment stores the record, and has_value reports whether the size was right.
            read = (files.audible = recordOf<DEVICE_PRESET>(raw)).has_value();
            break;
        case kDeviceSettingFile:
            read = (files.setting = recordOf<DEVICE_SETTING>(raw)).has_value();
            break;
        default:
            read = (files.presets[*file - kFirstUserPresetFile] = recordOf<DEVICE_PRESET>(raw)).has_value();
            break;
        }
        if (!read)
            throw std::runtime_error(name + " is not one record of its kind");
    }
    applyLoaded(files);
}

// ---- marks of the saved files ----

std::unique_ptr<SavedFilesMark> PelkoDriver::markSavedFiles()
{
    std::unique_ptr<SavedFilesMark> mark(new SavedFilesMark(*this));
    detail::Lock lock(mutex);
    // The driver keeps a plain pointer and does not own the mark; the mark's destructor takes it
    // off the list. No file is copied at this point, as keepSavedFile does that when a change is
    // about to happen.
    m_marks.push_back(mark.get());
    return mark;
}

void PelkoDriver::keepSavedFile(unsigned int file)
{
    // Made at most once, when the first mark needs it, and shared by the rest. The caller must
    // hold the mutex and call this before the write, or the new bytes would be kept as the old
    // ones.
    std::optional<std::string> bytes;
    for (SavedFilesMark* mark : m_marks) {
        // The first copy stays: a later change must not replace the bytes from the time of the
        // mark.
        if (mark->m_kept.count(file))
            continue;
        if (!bytes)
            bytes = savedFileBytes(file);
        mark->m_kept.emplace(file, *bytes);
    }
}

void PelkoDriver::keepSavedFilesAt(const void* at, std::size_t size)
{
    // Without marks nobody needs the old bytes, so ordinary writes skip the address work.
    if (m_marks.empty())
        return;
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t begin = address(at);
    const std::uintptr_t end = begin + size;
    const auto overlaps = [&](const void* place, std::size_t length) {
        // Both ranges exclude their end, so ranges that merely touch do not overlap.
        return address(place) < end && begin < address(place) + length;
    };
    // Compares the address of the vector object itself, not of its elements, so a change of an
    // element has to be announced with the vector's own address, as setPresetsToWrite does.
    if (overlaps(&data.linked, sizeof data.linked) || overlaps(&data.bridged, sizeof data.bridged) ||
        overlaps(&data.presetsToWrite, sizeof data.presetsToWrite))
        keepSavedFile(kDocumentFile);
    if (overlaps(&data.audiblePreset, sizeof data.audiblePreset))
        keepSavedFile(kAudibleFile);
    if (overlaps(&data.deviceSetting, sizeof data.deviceSetting))
        keepSavedFile(kDeviceSettingFile);
    const std::uintptr_t presets = address(&data.userPreset[0]);
    constexpr std::size_t kOne = sizeof(DEVICE_PRESET);
    // Past this test the range ends after the first preset begins, so the subtraction from end
    // below cannot underflow.
    if (!overlaps(&data.userPreset[0], kOne * kUserPresets))
        return;
    // Rounds the start down and the end up to whole presets. If a preset had 100 bytes, a write to
    // bytes 150 to 249 would give first = 1 and last = (250 + 99) / 100 = 3, so presets 1 and 2
    // are kept.
    const std::size_t first = begin > presets ? (begin - presets) / kOne : 0;
    const std::size_t last = std::min<std::size_t>(kUserPresets, (end - presets + kOne - 1) / kOne);
    for (std::size_t i = first; i < last; ++i)
        keepSavedFile(kFirstUserPresetFile + static_cast<unsigned int>(i));
}

SavedFilesMark::~SavedFilesMark()
{
    // Null once the driver has been destroyed; its mark list is gone then and must not be touched.
    if (!m_driver)
        return;
    detail::Lock lock(m_driver->mutex);
    auto& marks = m_driver->m_marks;
    marks.erase(std::remove(marks.begin(), marks.end(), this), marks.end());
}

std::map<std::string, SavedFilesMark::Change> SavedFilesMark::changes() const
{
    std::map<std::string, Change> changed;
    if (!m_driver)
        return changed;
    detail::Lock lock(m_driver->mutex);
    // Only files with a kept copy can have changed. One that was written but holds its old bytes
    // again is left out.
    for (const auto& [file, before] : m_kept) {
        std::string after = m_driver->savedFileBytes(file);
        if (after != before)
            changed.emplace(savedFileName(file), Change{before, std::move(after)});
    }
    return changed;
}

std::map<std::string, std::string> SavedFilesMark::filesAtMark() const
{
    std::map<std::string, std::string> files;
    if (!m_driver)
        return files;
    detail::Lock lock(m_driver->mutex);
    for (unsigned int file = 0; file < kSavedFiles; ++file) {
        const auto kept = m_kept.find(file);
        // A file without a kept copy has not been written since the mark, so its present bytes are
        // also those of the mark.
        files.emplace(savedFileName(file), kept != m_kept.end() ? kept->second : m_driver->savedFileBytes(file));
    }
    return files;
}

std::size_t SavedFilesMark::kept() const
{
    if (!m_driver)
        return 0;
    detail::Lock lock(m_driver->mutex);
    // Counts the files copied so far, including those whose bytes have since returned to the old
    // value.
    return m_kept.size();
}

bool PelkoDriver::loadSpeakerSetting(unsigned int channel, const std::string& archive)
{
    dsp::KelvoraSpeakerSetting reader;
    // The channel is set only after a successful read, so a failure leaves it as it was.
    if (!reader.LoadSpeakerSettingFromBuffer(archive)) {
        QB_LOG_WARNING << "speaker setting for channel " << channel << " not read; the channel keeps its own";
        return false;
    }
    setOutputSpeakerSetting(channel, reader.speakersetting());
    return true;
}

bool PelkoDriver::clearSpeakerSetting(unsigned int channel)
{
    // A reader that has loaded nothing supplies its initial setting, which replaces the one on the
    // channel.
    const dsp::KelvoraSpeakerSetting reader;
    setOutputSpeakerSetting(channel, reader.speakersetting());
    return true;
}

bool PelkoDriver::doDeserializeSpeakersetting(unsigned int channel, const json& document)
{
    // Other JSON types are turned away without a log entry. An array gets through here but fails
    // at the first member lookup, and that error is logged.
    if (!document.is_object() && !document.is_array())
        return false;
    quibel::common::SpeakerSetting setting;
    try {
        // Parsing finishes before the channel is touched, so a document with one bad member
        // changes nothing.
        setting = readSpeakerSetting(document);
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "speaker setting for channel " << channel << " not imported: " << e.what();
        return false;
    }
    setOutputSpeakerSetting(channel, setting);
    return true;
}

} // namespace quibel::devices::pelko
