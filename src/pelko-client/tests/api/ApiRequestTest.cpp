// Every request operation, as the server's ROUTER reads it: method, resource, target, request
// id, data flag and exactly the payload fields present, read by raw vtable offset.

#include "ApiTestSupport.h"
#include "RawTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace apitest;
using pelko::client::Api;

namespace {

// A is the id passed by the cases that take an id, apart from the null-id ones. The same value is
// expected in two spellings: lower case in the request target (a) and upper case in payload
// strings (AU). A change here has to be made in both of those, and in lowerA in the log test.
const QUuid A("B131E3A0-950B-438D-8B2F-CB27A039B1B3");
// A second id with different digits, for operations that take two ids. With A and B distinct, a
// request that swapped them would fail: setControlGroupChannel(A, B, false) must carry AU in slot
// 0 and BU in slot 1.
const QUuid B("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// The target is compared as text, so case and the missing braces both matter.
const QString a = "b131e3a0-950b-438d-8b2f-cb27a039b1b3";
// Payload ids are compared byte for byte, so the upper case is part of the expectation and the
// lower-case target text would not match.
const QByteArray AU = "B131E3A0-950B-438D-8B2F-CB27A039B1B3";
const QByteArray BU = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
// A null id is expected to go out as text rather than to suppress the request. It contains no
// letters, so the same text serves for the target and, through toLatin1(), for payload slot 0.
const QString nullText = "00000000-0000-0000-0000-000000000000";

// One expected field: its number, wire width (0 for a string) and bytes.
struct Field {
    // Index of the field in the payload table, counted from 0. It is the number the table is
    // queried with, so it has to follow the server's field numbering and not the order of the
    // call's arguments.
    int slot;
    // Also selects how the field is read back. A scalar has at least one byte, so 0 is free to
    // mark a string.
    int width;
    QByteArray bytes;
};
// Turns a value into the bytes it occupies in memory, with the width taken from T. The argument
// type therefore matters as much as the value: 2 as uint16_t expects two bytes, 2 as int32_t
// expects four.
template <typename T>
Field scalar(int slot, T value)
{
    QByteArray b(sizeof(T), '\0');
    // Copies the object representation, so the expected bytes are in the byte order of the machine
    // running the test. On a little-endian host H(3, 3) becomes 03 00. No tolerance is applied to
    // floating-point values later; every bit has to match.
    std::memcpy(b.data(), &value, sizeof(T));
    return {slot, int(sizeof(T)), b};
}
// Width 0 sends the comparison down the string path. Callers pass plain literals, which convert to
// QByteArray.
Field S(int slot, const QByteArray& text) { return {slot, 0, text}; }
// Several setters take a float while the payload field is a double, so the expected number is the
// float widened exactly. For 1000.1f the nearest float is 1000.0999755859375, and that is what
// D(3, ...) lists; D(3, 1000.1) would differ in its low bits and fail.
Field D(int slot, double v) { return scalar(slot, v); }
Field F(int slot, float v) { return scalar(slot, v); }
// Stored as one byte holding 1 or 0. A false value still needs its entry in the case:
// setRelativeFaderMute(A, false) must send slot 4 with 0, since leaving the field out would fail
// the list of present fields.
Field Bo(int slot, bool v) { return scalar<std::uint8_t>(slot, v ? 1 : 0); }
// Signed four-byte value. setControlGroupIndex(A, -2) expects the two's complement pattern, fe ff
// ff ff on a little-endian host. As with Bo, zero must be sent explicitly, as
// rearrangeAmplifierInRack(A, 0) shows.
Field I(int slot, std::int32_t v) { return scalar(slot, v); }
Field U(int slot, std::uint32_t v) { return scalar(slot, v); }
Field H(int slot, std::uint16_t v) { return scalar(slot, v); }

// The numbers are compared directly with the method the peer read from the request, so they are
// wire values and cannot be renumbered freely. Index and get operations both use GET; whether a
// target is given tells them apart.
enum Method { GET = 1, PUT = 2 };

// One operation and the request it must produce. The entries are built with positional braces, so
// adding or reordering members means updating read, update, flow and the entries written out in
// full.
struct Case {
    const char* name;
    // Makes exactly one call on the Api it is given. The test takes one request from the peer per
    // case, so a second request would be taken for the next case's.
    std::function<void(const Api&)> call;
    Method method;
    QString resource;
    // An entity id, a command path such as "/projectNew", or empty for an index operation.
    QString target;
    // True when the request must carry a request id, false when it must carry none; both
    // directions are checked.
    bool withResponse;
    std::vector<Field> fields; // empty with payloadExpected false: no table at all
    // Separates a table without fields from no payload at all. projectNew has no fields but true,
    // so a table must be there with nothing present in it; projectGoOffline has no fields and
    // false, so the payload must have no bytes.
    bool payloadExpected;
};

// All workflow requests share this resource; the target path alone selects the operation.
const QString W = "pelko::server::Workflow";
// Prefix for entity resources. ApplicationState lives under quibel::server instead, so those cases
// spell out the whole name.
const QString P = "pelko::server::";

// Builds a read without a request id or payload. With one set, the target is the id in a;
// otherwise it is a null QString, which compares equal to an empty target.
Case read(const char* name, std::function<void(const Api&)> call, const QString& resource, bool one)
{
    return {name, std::move(call), GET, resource, one ? a : QString(), false, {}, false};
}
// Builds an entity update, in which the id travels twice: lower case as the target and upper case
// in payload slot 0. Callers list only the changed fields.
Case update(const char* name, std::function<void(const Api&)> call, const QString& resource, std::vector<Field> fields)
{
    // The id goes in front because the slot list is later compared in order. For setPEQFilterPoint
    // the caller gives slots 3, 4, 5 and the case ends up with 0, 3, 4, 5.
    fields.insert(fields.begin(), S(0, AU));
    return {name, std::move(call), PUT, resource, a, false, std::move(fields), true};
}
// Builds a workflow request. Unlike update it adds no id, because the id's slot differs by
// operation: createAmplifierInRack has the number in slot 0 and the id in slot 1, while
// deleteAmplifierFromRack has the id in slot 0. Each caller therefore lists every field, in
// ascending slot order.
Case flow(const char* name, std::function<void(const Api&)> call, const QString& path, std::vector<Field> fields)
{
    return {name, std::move(call), PUT, W, path, false, std::move(fields), true};
}

// The table of expectations. Each entry stands on its own and leads to one request, so entries can
// be added or moved without touching the test loop.
std::vector<Case> cases()
{
    using Ap = const Api&;
    // Entries that fit none of the three helpers are written out in full: null ids, project
    // commands, and reads that expect a result and so carry a request id.
    return {
        // Reads
        read("indexDiscoveredDevices", [](Ap x) { x.indexDiscoveredDevices(); }, P + "DiscoveredDevice", false),
        read("indexAmplifierRacks", [](Ap x) { x.indexAmplifierRacks(); }, P + "AmplifierRack", false),
        read("indexAmplifierTypes", [](Ap x) { x.indexAmplifierTypes(); }, P + "AmplifierType", false),
        read("indexAmplifiers", [](Ap x) { x.indexAmplifiers(); }, P + "Amplifier", false),
        read("getAmplifier", [](Ap x) { x.getAmplifier(A); }, P + "Amplifier", true),
        read("indexAmplifierChannels", [](Ap x) { x.indexAmplifierChannels(); }, P + "AmplifierChannel", false),
        read("getAmplifierChannel", [](Ap x) { x.getAmplifierChannel(A); }, P + "AmplifierChannel", true),
        read("indexAmplifierErrorFlags", [](Ap x) { x.indexAmplifierErrorFlags(); }, P + "AmplifierErrorFlags", false),
        read("getAmplifierErrorFlags", [](Ap x) { x.getAmplifierErrorFlags(A); }, P + "AmplifierErrorFlags", true),
        read("indexAmplifierChannelErrorFlags", [](Ap x) { x.indexAmplifierChannelErrorFlags(); },
             P + "AmplifierChannelErrorFlags", false),
        read("getAmplifierChannelErrorFlags", [](Ap x) { x.getAmplifierChannelErrorFlags(A); },
             P + "AmplifierChannelErrorFlags", true),
        read("indexConfigGroups", [](Ap x) { x.indexConfigGroups(); }, P + "ConfigGroup", false),
        read("getConfigGroup", [](Ap x) { x.getConfigGroup(A); }, P + "ConfigGroup", true),
        read("indexControlGroups", [](Ap x) { x.indexControlGroups(); }, P + "ControlGroup", false),
        read("getControlGroup", [](Ap x) { x.getControlGroup(A); }, P + "ControlGroup", true),
        read("indexRelativeFaders", [](Ap x) { x.indexRelativeFaders(); }, P + "RelativeFader", false),
        read("getRelativeFader", [](Ap x) { x.getRelativeFader(A); }, P + "RelativeFader", true),
        read("getVu", [](Ap x) { x.getVu(A); }, P + "Vu", true),
        read("indexPEQFilterPoints", [](Ap x) { x.indexPEQFilterPoints(); }, P + "PEQFilterPoint", false),
        read("getPEQFilterPoint", [](Ap x) { x.getPEQFilterPoint(A); }, P + "PEQFilterPoint", true),
        read("indexGEQFilterPoints", [](Ap x) { x.indexGEQFilterPoints(); }, P + "GEQFilterPoint", false),
        read("getGEQFilterPoint", [](Ap x) { x.getGEQFilterPoint(A); }, P + "GEQFilterPoint", true),
        read("getPEQFilterBank", [](Ap x) { x.getPEQFilterBank(A); }, P + "PEQFilterBank", true),
        read("getGEQFilterBank", [](Ap x) { x.getGEQFilterBank(A); }, P + "GEQFilterBank", true),
        read("getXOverFilter", [](Ap x) { x.getXOverFilter(A); }, P + "XOverFilter", true),
        read("getFirmwareUpdate", [](Ap x) { x.getFirmwareUpdate(A); }, P + "FirmwareUpdate", true),
        read("getDelay", [](Ap x) { x.getDelay(A); }, P + "Delay", true),
        read("getPeakLimiter", [](Ap x) { x.getPeakLimiter(A); }, P + "PeakLimiter", true),
        read("indexSystemPresets", [](Ap x) { x.indexSystemPresets(); }, P + "SystemPreset", false),
        read("getSystemPreset", [](Ap x) { x.getSystemPreset(A); }, P + "SystemPreset", true),
        read("indexScenes", [](Ap x) { x.indexScenes(); }, P + "Scene", false),
        read("indexSystemSettings", [](Ap x) { x.indexSystemSettings(); }, P + "SystemSetting", false),
        {"getAmplifier(null)", [](Ap x) { x.getAmplifier(QUuid()); }, GET, P + "Amplifier", nullText, false, {}, false},
        // Project commands and reads with result
        {"projectGoOnline(true)", [](Ap x) { x.projectGoOnline(true); }, PUT, "application", "/projectGoOnlineWriting",
         false, {}, false},
        {"projectGoOnline(false)", [](Ap x) { x.projectGoOnline(false); }, PUT, "application",
         "/projectGoOnlineReading", false, {}, false},
        {"projectGoOffline", [](Ap x) { x.projectGoOffline(); }, PUT, "application", "/projectGoOffline", false, {},
         false},
        {"projectNew", [](Ap x) { x.projectNew(); }, PUT, "application", "/projectNew", true, {}, true},
        {"projectLoad", [](Ap x) { x.projectLoad("/tmp/a b.vesk"); }, PUT, "application", "/projectLoad", true,
         {S(1, "/tmp/a b.vesk")}, true},
        {"projectSave", [](Ap x) { x.projectSave(); }, PUT, "application", "/projectSave", true, {}, true},
        {"projectSave(path)", [](Ap x) { x.projectSave("/tmp/x.vesk"); }, PUT, "application", "/projectSave", true,
         {S(1, "/tmp/x.vesk")}, true},
        {"indexApplicationStatesWithResult", [](Ap x) { x.indexApplicationStatesWithResult(); }, GET,
         "quibel::server::ApplicationState", "", true, {}, false},
        {"getApplicationStateWithResult", [](Ap x) { x.getApplicationStateWithResult(A); }, GET,
         "quibel::server::ApplicationState", a, true, {}, false},
        {"indexConfigGroupsWithResult", [](Ap x) { x.indexConfigGroupsWithResult(); }, GET, P + "ConfigGroup", "",
         true, {}, false},
        {"indexControlGroupsWithResult", [](Ap x) { x.indexControlGroupsWithResult(); }, GET, P + "ControlGroup", "",
         true, {}, false},
        // Entity updates
        update("clearFirmwareUpdateLog", [](Ap x) { x.clearFirmwareUpdateLog(A); }, P + "FirmwareUpdate", {S(4, "")}),
        update("setAmplifierRackStandby", [](Ap x) { x.setAmplifierRackStandby(A, true); }, P + "AmplifierRack",
               {Bo(4, true)}),
        update("setAmplifierName", [](Ap x) { x.setAmplifierName(A, "Left"); }, P + "Amplifier", {S(8, "Left")}),
        update("setConfigGroupLabel", [](Ap x) { x.setConfigGroupLabel(A, "G"); }, P + "ConfigGroup", {S(7, "G")}),
        update("setConfigGroupInputRouting", [](Ap x) { x.setConfigGroupInputRouting(A, "AB"); }, P + "ConfigGroup",
               {S(8, "AB")}),
        update("setConfigGroupLoadLimitLow", [](Ap x) { x.setConfigGroupLoadLimitLow(A, 2.5); }, P + "ConfigGroup",
               {D(12, 2.5)}),
        update("setConfigGroupLoadLimitHigh", [](Ap x) { x.setConfigGroupLoadLimitHigh(A, 64.0); }, P + "ConfigGroup",
               {D(13, 64.0)}),
        update("setControlGroupLabel", [](Ap x) { x.setControlGroupLabel(A, "C"); }, P + "ControlGroup", {S(10, "C")}),
        update("setControlGroupColorKey", [](Ap x) { x.setControlGroupColorKey(A, "red"); }, P + "ControlGroup",
               {S(11, "red")}),
        update("setRelativeFaderGain", [](Ap x) { x.setRelativeFaderGain(A, -6.25); }, P + "RelativeFader",
               {D(1, -6.25)}),
        update("setRelativeFaderMute", [](Ap x) { x.setRelativeFaderMute(A, false); }, P + "RelativeFader",
               {Bo(4, false)}),
        update("setXOverFilterHpFrequency", [](Ap x) { x.setXOverFilterHpFrequency(A, 80.5); }, P + "XOverFilter",
               {D(2, 80.5)}),
        update("setXOverFilterHpType", [](Ap x) { x.setXOverFilterHpType(A, 3); }, P + "XOverFilter", {H(3, 3)}),
        update("setXOverFilterLpFrequency", [](Ap x) { x.setXOverFilterLpFrequency(A, 1200.0); }, P + "XOverFilter",
               {D(4, 1200.0)}),
        update("setXOverFilterLpType", [](Ap x) { x.setXOverFilterLpType(A, 7); }, P + "XOverFilter", {H(5, 7)}),
        update("setXOverFilterBypass", [](Ap x) { x.setXOverFilterBypass(A, true); }, P + "XOverFilter",
               {Bo(7, true)}),
        update("setXOverFilterPolarityInv", [](Ap x) { x.setXOverFilterPolarityInv(A, true); }, P + "XOverFilter",
               {Bo(8, true)}),
        update("setXOverFilterTrim", [](Ap x) { x.setXOverFilterTrim(A, -1.5); }, P + "XOverFilter", {D(9, -1.5)}),
        update("setPEQFilterBankBypass", [](Ap x) { x.setPEQFilterBankBypass(A, true); }, P + "PEQFilterBank",
               {Bo(2, true)}),
        update("setGEQFilterBankBypass", [](Ap x) { x.setGEQFilterBankBypass(A, true); }, P + "GEQFilterBank",
               {Bo(3, false)}),
        update("setPEQFilterPointBypass", [](Ap x) { x.setPEQFilterPointBypass(A, false); }, P + "PEQFilterPoint",
               {Bo(2, false)}),
        update("setPEQFilterPointFrequency", [](Ap x) { x.setPEQFilterPointFrequency(A, 1000.1f); }, P + "PEQFilterPoint",
               {D(3, 1000.0999755859375)}),
        update("setPEQFilterPointGain", [](Ap x) { x.setPEQFilterPointGain(A, -3.3f); }, P + "PEQFilterPoint",
               {D(4, -3.299999952316284)}),
        update("setPEQFilterPointGain(12)", [](Ap x) { x.setPEQFilterPointGain(A, 12.0f); }, P + "PEQFilterPoint",
               {D(4, 12.0)}),
        update("setPEQFilterPointQuality", [](Ap x) { x.setPEQFilterPointQuality(A, 0.5f); }, P + "PEQFilterPoint",
               {D(5, 0.5)}),
        update("setPEQFilterPointEqType", [](Ap x) { x.setPEQFilterPointEqType(A, 2); }, P + "PEQFilterPoint",
               {H(6, 2)}),
        update("setPEQFilterPointSlope", [](Ap x) { x.setPEQFilterPointSlope(A, 4); }, P + "PEQFilterPoint",
               {H(7, 4)}),
        update("setPEQFilterPoint", [](Ap x) { x.setPEQFilterPoint(A, 1000.1f, -3.3f, 0.5f); }, P + "PEQFilterPoint",
               {D(3, 1000.0999755859375), D(4, -3.299999952316284), D(5, 0.5)}),
        update("setGEQFilterPointGain", [](Ap x) { x.setGEQFilterPointGain(A, -3.3f); }, P + "GEQFilterPoint",
               {D(2, -3.299999952316284)}),
        update("setGEQFilterPointBypass", [](Ap x) { x.setGEQFilterPointBypass(A, true); }, P + "GEQFilterPoint",
               {Bo(3, true)}),
        update("setDelayBypass", [](Ap x) { x.setDelayBypass(A, false); }, P + "Delay", {Bo(1, false)}),
        update("setDelayUnit", [](Ap x) { x.setDelayUnit(A, 2); }, P + "Delay", {H(2, 2)}),
        update("setDelay", [](Ap x) { x.setDelay(A, 1000.1f); }, P + "Delay", {D(3, 1000.0999755859375)}),
        update("setPeakLimiterThreshold", [](Ap x) { x.setPeakLimiterThreshold(A, 40.0); }, P + "PeakLimiter",
               {D(1, 40.0)}),
        update("setPeakLimiterAttack", [](Ap x) { x.setPeakLimiterAttack(A, 0.25); }, P + "PeakLimiter",
               {D(2, 0.25)}),
        update("setPeakLimiterRelease", [](Ap x) { x.setPeakLimiterRelease(A, 0.75); }, P + "PeakLimiter",
               {D(3, 0.75)}),
        update("setPeakLimiterBypass", [](Ap x) { x.setPeakLimiterBypass(A, true); }, P + "PeakLimiter",
               {Bo(4, true)}),
        update("setSystemSettingTemperatureUnit(C)", [](Ap x) { x.setSystemSettingTemperatureUnit(A, "C"); },
               P + "SystemSetting", {H(1, 0)}),
        update("setSystemSettingTemperatureUnit(F)", [](Ap x) { x.setSystemSettingTemperatureUnit(A, "F"); },
               P + "SystemSetting", {H(1, 1)}),
        update("setSystemSettingTemperatureUnit(c)", [](Ap x) { x.setSystemSettingTemperatureUnit(A, "c"); },
               P + "SystemSetting", {H(1, 1)}),
        update("setSystemSettingTemperatureUnit()", [](Ap x) { x.setSystemSettingTemperatureUnit(A, ""); },
               P + "SystemSetting", {H(1, 1)}),
        update("setSystemSettingTemperature", [](Ap x) { x.setSystemSettingTemperature(A, 21.1); }, P + "SystemSetting",
               {F(2, 21.1f)}),
        update("setSystemSettingDefaultDelayUnit", [](Ap x) { x.setSystemSettingDefaultDelayUnit(A, 1); },
               P + "SystemSetting", {H(5, 1)}),
        update("setApplicationStateProjectName", [](Ap x) { x.setApplicationStateProjectName(A, "Show"); },
               "quibel::server::ApplicationState", {S(1, "Show")}),
        {"setAmplifierName(null)", [](Ap x) { x.setAmplifierName(QUuid(), "n"); }, PUT, P + "Amplifier", nullText,
         false, {S(0, nullText.toLatin1()), S(8, "n")}, true},
        // Workflow requests
        flow("createAmplifierTypeInRack", [](Ap x) { x.createAmplifierTypeInRack(A, 5); }, "/createAmplifierTypeInRack",
             {I(0, 5), S(1, AU)}),
        flow("createAmplifierInRack", [](Ap x) { x.createAmplifierInRack(A, 3); }, "/createAmplifierInRack",
             {I(0, 3), S(1, AU)}),
        flow("rearrangeAmplifierInRack", [](Ap x) { x.rearrangeAmplifierInRack(A, 0); }, "/rearrangeAmplifierInRack",
             {I(0, 0), S(1, AU)}),
        flow("deleteAmplifierFromRack", [](Ap x) { x.deleteAmplifierFromRack(A); }, "/deleteAmplifierFromRack",
             {S(0, AU)}),
        flow("identifyAmp", [](Ap x) { x.identifyAmp(A, true); }, "/identifyAmp", {S(0, AU), Bo(1, true)}),
        flow("identifyDiscoveredDevice", [](Ap x) { x.identifyDiscoveredDevice(A, false); }, "/identifyDiscoveredDevice",
             {S(0, AU), Bo(1, false)}),
        flow("setAmplifierBridged", [](Ap x) { x.setAmplifierBridged(A, true); }, "/setAmplifierBridged",
             {S(0, AU), Bo(1, true)}),
        flow("updateAmplifierFirmware", [](Ap x) { x.updateAmplifierFirmware(A, "fw.bin"); }, "/updateAmplifierFirmware",
             {S(0, AU), S(1, "fw.bin")}),
        flow("createConfigGroup", [](Ap x) { x.createConfigGroup(A); }, "/createConfigGroup", {S(0, AU)}),
        flow("deleteConfigGroup", [](Ap x) { x.deleteConfigGroup(A); }, "/deleteConfigGroup", {S(0, AU)}),
        flow("setConfigGroupChannel", [](Ap x) { x.setConfigGroupChannel(A, B, true); }, "/setConfigGroupChannel",
             {S(0, AU), S(1, BU), Bo(2, true)}),
        flow("setConfigGroupSpeakerSetting", [](Ap x) { x.setConfigGroupSpeakerSetting(A, "/s/x.json"); },
             "/setConfigGroupSpeakerSetting", {S(0, AU), S(1, "/s/x.json")}),
        flow("clearConfigGroupSpeakerSetting", [](Ap x) { x.clearConfigGroupSpeakerSetting(A); },
             "/clearConfigGroupSpeakerSetting", {S(0, AU)}),
        flow("createControlGroupFromConfigGroup", [](Ap x) { x.createControlGroupFromConfigGroup(A, B); },
             "/createControlGroupFromConfigGroup", {S(0, AU), S(1, BU)}),
        flow("createControlGroup", [](Ap x) { x.createControlGroup(A); }, "/createControlGroup", {S(0, AU)}),
        flow("deleteControlGroup", [](Ap x) { x.deleteControlGroup(A); }, "/deleteControlGroup", {S(0, AU)}),
        flow("setControlGroupChannel", [](Ap x) { x.setControlGroupChannel(A, B, false); }, "/setControlGroupChannel",
             {S(0, AU), S(1, BU), Bo(2, false)}),
        flow("setControlGroupPEQ", [](Ap x) { x.setControlGroupPEQ(A, true); }, "/setControlGroupPEQ",
             {S(0, AU), Bo(1, true)}),
        flow("setControlGroupGEQ", [](Ap x) { x.setControlGroupGEQ(A, false); }, "/setControlGroupGEQ",
             {S(0, AU), Bo(1, false)}),
        flow("setControlGroupDelay", [](Ap x) { x.setControlGroupDelay(A, true); }, "/setControlGroupDelay",
             {S(0, AU), Bo(1, true)}),
        flow("setControlGroupIndex", [](Ap x) { x.setControlGroupIndex(A, -2); }, "/setControlGroupIndex",
             {S(0, AU), I(1, -2)}),
        flow("resolveControlGroupErrors", [](Ap x) { x.resolveControlGroupErrors(A); }, "/resolveControlGroupErrors",
             {S(0, AU)}),
        flow("flattenPeq", [](Ap x) { x.flattenPeq(A); }, "/flattenPeq", {S(0, AU)}),
        flow("flattenGeq", [](Ap x) { x.flattenGeq(A); }, "/flattenGeq", {S(0, AU)}),
        flow("resetPeq", [](Ap x) { x.resetPeq(A); }, "/resetPeq", {S(0, AU)}),
        flow("resetGeq", [](Ap x) { x.resetGeq(A); }, "/resetGeq", {S(0, AU)}),
        flow("resetXOver", [](Ap x) { x.resetXOver(A); }, "/resetXOver", {S(0, AU)}),
        flow("resetPeakLimiter", [](Ap x) { x.resetPeakLimiter(A); }, "/resetPeakLimiter", {S(0, AU)}),
        flow("storeSystemPreset", [](Ap x) { x.storeSystemPreset(A, "Night", 2u); }, "/storeSystemPreset",
             {S(0, AU), S(1, "Night"), U(2, 2u)}),
        flow("recallSystemPreset", [](Ap x) { x.recallSystemPreset(A); }, "/recallSystemPreset", {S(0, AU)}),
        flow("clearSystemPreset", [](Ap x) { x.clearSystemPreset(A); }, "/clearSystemPreset", {S(0, AU)}),
    };
}

// A running client joined to a test peer for the length of one test. Member order matters: client
// is built from peer's dispatcher and api from client, so peer has to come first, and destruction
// runs the other way round.
struct Client {
    Peer peer;
    quibel::client::HuxClient client{&peer.dispatcher};
    Api api{&client};
    Client()
    {
        testsupport::app();
        // The endpoint comes from the peer's router, which already exists because members are
        // constructed before this body runs.
        client.connect(peer.router.endpoint);
        client.start();
    }
    // A destructor body runs before the members are destroyed, so the client is stopped while the
    // peer and its dispatcher still exist. This also holds when a fatal assertion leaves a test
    // early.
    ~Client() { client.stop(); }
};

} // namespace

// Makes the calls one after another over a single connection and matches each with the next
// request the peer receives. The pairing rests on order alone, which is why a request that fails
// to arrive ends the whole test instead of shifting every later comparison by one.
TEST(ApiRequests, EveryOperationSendsItsRequest)
{
    Client c;
    for (const Case& k : cases()) {
        // All cases fail on the same source lines, so the trace is what names the operation in a
        // failure message.
        SCOPED_TRACE(k.name);
        // Created before the call and renewed for each case, so the count below covers this
        // operation's messages and not those of earlier ones.
        MessageCapture capture;
        k.call(c.api);
        const auto seen = c.peer.next();
        // Fatal, since seen is dereferenced from here on.
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method, k.method);
        EXPECT_EQ(seen->resource, k.resource);
        EXPECT_EQ(seen->target, k.target);
        // Only the presence of the request id is compared, not its value.
        EXPECT_EQ(!seen->uuid.isNull(), k.withResponse);
        EXPECT_EQ(seen->hasData, 1); // every request of this client marks its data, empty or not
        const QStringList debug = MessageCapture::matching(QtDebugMsg);
        // Exactly one debug line per operation. The check is fatal because debug[0] is indexed
        // next.
        ASSERT_EQ(debug.size(), 1);
        EXPECT_TRUE(debug[0].startsWith("API: ")) << debug[0].toStdString();
        // The quotes are part of the match and make it exact: "pelko::server::Amplifier" with its
        // closing quote is not found in a line that names pelko::server::AmplifierRack.
        EXPECT_TRUE(debug[0].contains("\"" + k.resource + "\"")) << debug[0].toStdString();
        if (!k.payloadExpected) {
            EXPECT_TRUE(seen->payload.isEmpty());
            // There is no table to read, so the field checks are skipped. The data flag was
            // already checked above and is 1 here too.
            continue;
        }
        // Stops before RawTable reads by offset into a payload that is too short. A table without
        // fields, as for projectNew, has to meet this size as well.
        ASSERT_GE(seen->payload.size(), 8);
        const payloadtest::RawTable table(seen->payload);
        // Expected slots in the order the case lists them. The comparison below is sensitive to
        // order, which is why cases keep their fields ascending.
        QList<int> want;
        for (const Field& f : k.fields)
            want << f.slot;
        // Equality catches extra fields as well as missing ones: setPEQFilterPointGain must send
        // slots 0 and 4 only, so a client that also sent frequency or quality would fail. The
        // highest slot in the cases is 13, below the 32 given here.
        EXPECT_EQ(table.presentFields(32), want);
        for (const Field& f : k.fields) {
            // Adds the slot number to the operation's name in failure messages.
            SCOPED_TRACE(f.slot);
            // Strings are compared as text. Scalars are read with the width the case states and
            // compared as hex, so a mismatch prints readable digits instead of raw bytes.
            if (f.width == 0)
                EXPECT_EQ(table.string(f.slot), f.bytes);
            else
                EXPECT_EQ(table.scalar(f.slot, f.width).toHex(), f.bytes.toHex());
        }
    }
    // Nothing else was sent.
    EXPECT_FALSE(c.peer.next(100));
}

// What the debug line carries, token by token, where the logged arguments are not simply all.
TEST(ApiRequests, LogLinesCarryTheListedArguments)
{
    Client c;
    // Checks the wording of the log only; the content of the request is left to the test above.
    struct LogCase {
        const char* name;
        std::function<void(const Api&)> call;
        // Substrings that must all occur in the debug line, in any order. String arguments appear
        // in quotes there, hence tokens such as "\"Show\"".
        QStringList present;
        // Substrings that must not occur, which pins down the arguments an operation leaves out of
        // its log line.
        QStringList absent;
    };
    // The first group of each id is enough to recognise it, and it matches whether or not the id
    // is printed with braces. It is lower case because contains() is case-sensitive by default.
    const QString lowerA = "b131e3a0", lowerB = "0f1e2d3c";
    // Logged arguments can be fewer than those sent: storeSystemPreset logs its id but neither the
    // name nor the number, and createControlGroupFromConfigGroup logs only the first of its two
    // ids. The space in " 2" matters, because the id itself contains a 2 and a bare digit would
    // match there. Index reads are logged as INDEX although their wire method is GET.
    const std::vector<LogCase> logCases = {
        {"projectName", [](const Api& x) { x.setApplicationStateProjectName(A, "Show"); }, {"PUT", "\"Show\""},
         {lowerA}},
        {"storeSystemPreset", [](const Api& x) { x.storeSystemPreset(A, "Night", 2u); }, {"/storeSystemPreset", lowerA},
         {"Night", " 2"}},
        {"fromConfigGroup", [](const Api& x) { x.createControlGroupFromConfigGroup(A, B); },
         {"/createControlGroupFromConfigGroup", lowerA}, {lowerB}},
        {"geqBypass", [](const Api& x) { x.setGEQFilterBankBypass(A, true); }, {"PUT", lowerA, "true"}, {"false"}},
        {"index", [](const Api& x) { x.indexScenes(); }, {"INDEX"}, {}},
        {"get", [](const Api& x) { x.getDelay(A); }, {"GET", lowerA}, {}},
        {"load", [](const Api& x) { x.projectLoad("/p/q.vesk"); }, {"/projectLoad", "\"/p/q.vesk\""}, {}},
        {"gain", [](const Api& x) { x.setPEQFilterPoint(A, 100.0f, -3.0f, 2.0f); }, {lowerA, "100", "-3", " 2"}, {}},
    };
    for (const auto& k : logCases) {
        SCOPED_TRACE(k.name);
        MessageCapture capture;
        k.call(c.api);
        // The request's content is not looked at, but it must be taken from the peer so that the
        // next case waits for its own.
        ASSERT_TRUE(c.peer.next());
        const QStringList debug = MessageCapture::matching(QtDebugMsg);
        // Fatal for the same reason as in the test above: debug[0] is used for every token that
        // follows.
        ASSERT_EQ(debug.size(), 1);
        for (const QString& t : k.present)
            EXPECT_TRUE(debug[0].contains(t)) << debug[0].toStdString() << " lacks " << t.toStdString();
        // Runs even if a token above was missing, since those checks are not fatal, so one run
        // reports both what the line lacks and what it should not have.
        for (const QString& t : k.absent)
            EXPECT_FALSE(debug[0].contains(t)) << debug[0].toStdString() << " has " << t.toStdString();
    }
}
