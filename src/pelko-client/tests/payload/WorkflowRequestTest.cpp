// The workflow request beans at the Hux boundary: sent by a real client through firePut, each
// arrives at a real server as a PUT on the workflow resource with its path and its fields.

#include <pelko-client/payload/Beans.h>

#include <quibelclient-hux/HuxClient.h>

#include <quibelserver-hux/HuxServer.h>

#include "RawTable.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

using namespace pelko::server::fbs;
using payloadtest::RawTable;
using quibel::client::HuxPayload;
namespace server = quibel::server;

namespace {

// Used for the recorder's resource, for every PUT that is fired and for the check on arrival, so
// the three stay equal.
const char* const Workflow = "pelko::server::Workflow";

// Keeps a copy of each request the server hands it and ignores the replier, so no PUT is ever
// answered. The test learns of arrivals only by polling updates().
class WorkflowRecorder : public server::IHuxController {
public:
    WorkflowRecorder() : IHuxController(Workflow) {}
    void update(std::weak_ptr<server::IHuxReplier>, std::shared_ptr<server::HuxRequest> request) override
    {
        // The same mutex guards the reader below, so update() may run on another thread than the
        // one that polls.
        std::lock_guard<std::mutex> guard(m_mutex);
        // Stores the request by value: the entry stays valid whatever becomes of the shared
        // request afterwards.
        m_updates.push_back(*request);
    }
    std::vector<server::HuxRequest> updates()
    {
        // The list is copied under the lock, so a caller can walk its snapshot while further
        // requests are being added.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_updates;
    }

private:
    std::mutex m_mutex;
    std::vector<server::HuxRequest> m_updates;
};

// The ids differ from one another, so two id fields swapped in a bean show up as a wrong expected
// text. Each holds letters, which makes the upper-case form distinguishable.
const QUuid Amp("{3a0f5e2c-71d4-4b8a-9c6e-0f1d2e3c4b5a}");
const QUuid Group("{8c2d4e6f-1a3b-4c5d-8e7f-9a0b1c2d3e4f}");
const QUuid Channel("{5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9}");
const QUuid Thing("{b1c2d3e4-f5a6-4b7c-8d9e-0f1a2b3c4d5e}");

// QUuid writes lower case, so the expected form is upper case without braces: Amp becomes
// 3A0F5E2C-71D4-4B8A-9C6E-0F1D2E3C4B5A. A bean that sent the id in lower case would fail the
// comparison.
QString text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The fields present, in field order: "k=" and the string, or the scalar's bytes in hex.
// The layout names each field's wire form: s string, 1 one byte, 4 four bytes.
QString describe(const QByteArray& bytes, const char* layout)
{
    const RawTable raw(bytes);
    QStringList out;
    // The position in the layout is the field's index in the table. Absent fields are skipped
    // rather than printed, so the layout "ss" with the expected text "0=..." also states that
    // field 1 was not sent.
    for (std::size_t k = 0; layout[k]; ++k) {
        if (!raw.present(k))
            continue;
        // Strings appear as they are and scalars get a leading #. The bytes are shown in wire
        // order, lowest first: -3 is fffffffd as a number and comes out as #fdffffff.
        const QString value = layout[k] == 's' ? QString::fromUtf8(raw.string(k))
                                               : "#" + QString::fromLatin1(raw.scalar(k, layout[k] == '1' ? 1 : 4).toHex());
        out << QString("%1=%2").arg(k).arg(value);
    }
    // A FlatBuffers vtable starts with two 16-bit sizes, followed by a 16-bit offset for each
    // field. The layout "ss1" therefore allows 4 + 2 * 3 = 10 bytes, and a larger vtable has room
    // for a field the layout does not name. A smaller one passes, as trailing absent fields may be
    // left out of it.
    if (raw.vtableSize() > 4 + 2 * std::strlen(layout))
        out << "beyond the table's fields";
    return out.join(' ');
}

// One workflow request: where it goes, how its bean is made and what must be read from its bytes.
struct Row {
    const char* path;
    // Called once for the row, at the moment its PUT is fired.
    std::function<QSharedPointer<HuxPayload>()> make;
    const char* layout;
    // The complete text describe() must give, so an extra or a missing field fails as well as a
    // wrong value.
    QString expected;
};

// Turns a function that fills a bean into a factory for it. B is named by the row and F is
// deduced, so rows with different bean types fit the one std::function type in Row.
template <typename B, typename F>
std::function<QSharedPointer<HuxPayload>()> request(F fill)
{
    return [fill] {
        auto bean = B::create();
        fill(*bean);
        return QSharedPointer<HuxPayload>(bean);
    };
}

const QUuid NewGroup = QUuid::createUuid(); // lower case in its own text form

// Each path may occur only once, since the test looks requests up by path, and the number of rows
// is asserted there too.
std::vector<Row> rows()
{
    const QString amp = text(Amp), group = text(Group), channel = text(Channel), thing = text(Thing);
    // Several rows set a zero value on purpose: slot 0 must arrive as #00000000 and false as #00,
    // so a field that was set has to travel even when it is zero. In the last but one row the null
    // description must arrive as a present, empty string, which reads "1=" with nothing behind it.
    return {
        {"/deleteAmplifierFromRack", request<DeleteAmplifierInRackQBean>([](auto& b) { b.setAmplifierId(Amp); }), "s", "0=" + amp},
        {"/identifyAmp", request<IdentifyAmplifierInRackQBean>([](auto& b) { b.setAmplifierId(Amp); b.setActive(false); }), "s1", "0=" + amp + " 1=#00"},
        {"/clearConfigGroupSpeakerSetting", request<WorkflowClearConfigGroupSpeakerSettingQBean>([](auto& b) { b.setConfigGroupId(Group); }), "s", "0=" + group},
        {"/clearSystemPreset", request<WorkflowClearSystemPresetQBean>([](auto& b) { b.setSystemPresetId(Thing); }), "s", "0=" + thing},
        {"/createAmplifierInRack", request<WorkflowCreateAmplifierInRackQBean>([](auto& b) { b.setSlotIndex(0); b.setDiscoveredDeviceId(Thing); }), "4s", "0=#00000000 1=" + thing},
        {"/createAmplifierTypeInRack", request<WorkflowCreateAmplifierTypeInRackQBean>([](auto& b) { b.setSlotIndex(0); b.setAmplifierTypeId(Thing); }), "4s", "0=#00000000 1=" + thing},
        {"/createConfigGroup", request<WorkflowCreateConfigGroupQBean>([](auto& b) { b.setConfigGroupId(NewGroup); }), "s", "0=" + text(NewGroup)},
        {"/createControlGroup", request<WorkflowCreateControlGroupQBean>([](auto& b) { b.setControlGroupId(Group); }), "ss", "0=" + group},
        {"/createControlGroupFromConfigGroup", request<WorkflowCreateControlGroupFromConfigGroupQBean>([](auto& b) { b.setConfigGroupId(Group); b.setControlGroupId(Thing); }), "ss", "0=" + group + " 1=" + thing},
        {"/deleteConfigGroup", request<WorkflowDeleteConfigGroupQBean>([](auto& b) { b.setConfigGroupId(Group); }), "s", "0=" + group},
        {"/deleteControlGroup", request<WorkflowDeleteControlGroupQBean>([](auto& b) { b.setControlGroupId(Group); }), "s", "0=" + group},
        {"/flattenGeq", request<WorkflowFlattenGeqQBean>([](auto& b) { b.setEqFilterBankId(Thing); }), "s", "0=" + thing},
        {"/flattenPeq", request<WorkflowFlattenPeqQBean>([](auto& b) { b.setEqFilterBankId(Thing); }), "s", "0=" + thing},
        {"/rearrangeAmplifierInRack", request<WorkflowRearrangeAmplifierInRackQBean>([](auto& b) { b.setSlotIndex(0); b.setAmplifierId(Amp); }), "4s", "0=#00000000 1=" + amp},
        {"/recallSystemPreset", request<WorkflowRecallSystemPresetQBean>([](auto& b) { b.setSystemPresetId(Thing); }), "s", "0=" + thing},
        {"/resetGeq", request<WorkflowResetGEQQBean>([](auto& b) { b.setEqFilterBankId(Thing); }), "s", "0=" + thing},
        {"/resetPeq", request<WorkflowResetPEQQBean>([](auto& b) { b.setEqFilterBankId(Thing); }), "s", "0=" + thing},
        {"/resetPeakLimiter", request<WorkflowResetPeakLimiterQBean>([](auto& b) { b.setPeakLimiterId(Thing); }), "s", "0=" + thing},
        {"/resetXOver", request<WorkflowResetXOverQBean>([](auto& b) { b.setXOverFilterId(Thing); }), "s", "0=" + thing},
        {"/resolveControlGroupErrors", request<WorkflowResolveControlGroupErrorsQBean>([](auto& b) { b.setControlGroupId(Group); }), "ss", "0=" + group},
        {"/setAmplifierBridged", request<WorkflowSetAmplifierBridgedQBean>([](auto& b) { b.setAmplifierId(Amp); b.setBridged(true); }), "s1", "0=" + amp + " 1=#01"},
        {"/setConfigGroupChannel", request<WorkflowSetConfigGroupChannelQBean>([](auto& b) { b.setConfigGroupId(Group); b.setChannelId(Channel); b.setSelected(false); }), "ss1", "0=" + group + " 1=" + channel + " 2=#00"},
        {"/setConfigGroupSpeakerSetting", request<WorkflowSetConfigGroupSpeakerSettingQBean>([](auto& b) { b.setConfigGroupId(Group); b.setSpeakerSettingFilePath("/home/user/Sprecher \u00e4.xml"); }), "ss", "0=" + group + " 1=/home/user/Sprecher \u00e4.xml"},
        {"/setControlGroupChannel", request<WorkflowSetControlGroupChannelQBean>([](auto& b) { b.setControlGroupId(Group); b.setChannelId(Channel); b.setSelected(true); }), "ss1", "0=" + group + " 1=" + channel + " 2=#01"},
        {"/setControlGroupDelay", request<WorkflowSetControlGroupDelayQBean>([](auto& b) { b.setControlGroupId(Group); b.setActive(false); }), "s1", "0=" + group + " 1=#00"},
        {"/setControlGroupGEQ", request<WorkflowSetControlGroupGEQQBean>([](auto& b) { b.setControlGroupId(Group); b.setActive(true); }), "s1", "0=" + group + " 1=#01"},
        {"/setControlGroupIndex", request<WorkflowSetControlGroupIndexQBean>([](auto& b) { b.setControlGroupId(Group); b.setIndexOffset(-3); }), "s4", "0=" + group + " 1=#fdffffff"},
        {"/setControlGroupPEQ", request<WorkflowSetControlGroupPEQQBean>([](auto& b) { b.setControlGroupId(Group); b.setActive(false); }), "s1", "0=" + group + " 1=#00"},
        {"/identifyDiscoveredDevice", request<WorkflowSetDiscoveredDeviceFindQBean>([](auto& b) { b.setDiscoveredDeviceId(Thing); b.setActive(true); }), "s1", "0=" + thing + " 1=#01"},
        {"/storeSystemPreset", request<WorkflowStoreSystemPresetQBean>([](auto& b) { b.setSystemPresetId(Thing); b.setDescription(QString()); b.setGpi(0); }), "ss4", "0=" + thing + " 1= 2=#00000000"},
        {"/updateAmplifierFirmware", request<WorkflowUpdateAmplifierFirmwareQBean>([](auto& b) { b.setAmplifierId(Amp); b.setFileName("/tmp/fw 2.1.bin"); }), "ss", "0=" + amp + " 1=/tmp/fw 2.1.bin"},
    };
}

} // namespace

// Fires the whole table first and compares afterwards, so the order in which the requests arrive
// does not matter.
TEST(WorkflowRequests, EachArrivesAsAPutWithItsPathAndFields)
{
    testsupport::app();
    auto hux = std::make_shared<server::HuxServer>();
    auto recorder = std::make_shared<WorkflowRecorder>();
    hux->start();
    // The recorder is mounted before the first PUT is fired, so each request finds its resource
    // served.
    hux->mount(recorder);
    quibel::client::HuxClient client(nullptr);
    client.connect(QString::fromStdString(hux->getEndpoint()));
    client.start();

    const auto table = rows();
    // A row added or removed has to be matched here, which keeps a request from dropping out of
    // the table unnoticed.
    ASSERT_EQ(table.size(), 31u);
    for (const Row& row : table)
        client.firePut(QString(Workflow), QString(row.path), row.make());
    // The result is kept instead of asserted at once: a fatal assertion returns from the test, and
    // the client and the server are to be stopped first.
    const bool all = testsupport::waitUntil([&] { return recorder->updates().size() >= table.size(); }, 20000);
    client.stop();
    hux->stop(true);
    ASSERT_TRUE(all);

    // emplace keeps the first request for a path and ignores later ones. If 31 requests came in
    // with one path twice and another lost, the map would hold 30 and the size check would fail.
    std::map<std::string, server::HuxRequest> byPath;
    for (const server::HuxRequest& r : recorder->updates())
        byPath.emplace(r.target, r);
    ASSERT_EQ(byPath.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].path);
        // Fatal, because at() would throw for a path that never arrived.
        ASSERT_EQ(byPath.count(table[i].path), 1u);
        const server::HuxRequest& r = byPath.at(table[i].path);
        EXPECT_EQ(r.method, 2);
        EXPECT_EQ(r.resource, Workflow);
        EXPECT_EQ(r.target, table[i].path);
        EXPECT_TRUE(std::all_of(std::begin(r.uuid.data), std::end(r.uuid.data), [](std::uint8_t b) { return b == 0; }))
            << "no request id";
        EXPECT_EQ(r.hasData, 1);
        const QByteArray payload(reinterpret_cast<const char*>(r.payload.data()), int(r.payload.size()));
        EXPECT_EQ(describe(payload, table[i].layout), table[i].expected);
    }
}
