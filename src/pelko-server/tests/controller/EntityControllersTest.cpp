// The entity controllers at the Hux boundary: a raw peer sends the frames, a real server, worker
// and the real services answer.

#include "ControllerRig.h"

#include <quibelserver-common/Uuid.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace pelko::server;
using namespace pelko::server::test;
using apptest::Bytes;
using apptest::Event;
using apptest::LogCapture;
using quibel::server::UuidFromS;

namespace {

// One field of an update table by its vtable slot, with the wire type of that field.
struct F {
    // Byte offset of the field's entry in the vtable, as given by the generated VT_ constants, not
    // the field's ordinal number.
    flatbuffers::voffset_t vt;
    // The alternative held decides how many bytes are written, so callers spell the type out:
    // std::int16_t(HIPASS) for an enum, std::int32_t(0) for an index. Texts are wrapped in
    // std::string so that a literal cannot turn into a bool.
    std::variant<bool, std::int16_t, std::int32_t, std::int64_t, float, double, std::string> value;
};

// Builds one update frame for any entity class. It relies on the id being the first field of each
// table, whose vtable slot is 4; an empty field list gives an update that carries the id alone.
Bytes update(const std::string& id, const std::vector<F>& fields, bool withId = true)
{
    // tableBytes forces defaults, so a false or 0 is really written. Without that, a row that
    // sends index 0 would look the same as one that sends no index.
    return tableBytes([&](flatbuffers::FlatBufferBuilder& b) {
        // FlatBuffers does not allow a string to be built while a table is open, so the id and the
        // texts are all created before StartTable.
        const auto idText = b.CreateString(id);
        // Runs parallel to fields: entries that are not text get a null offset, which keeps
        // texts[i] belonging to fields[i].
        std::vector<flatbuffers::Offset<flatbuffers::String>> texts;
        for (const F& f : fields)
            texts.push_back(std::holds_alternative<std::string>(f.value) ? b.CreateString(std::get<std::string>(f.value))
                                                                         : flatbuffers::Offset<flatbuffers::String>());
        const auto start = b.StartTable();
        // Leaves the id out of the table for the "no id" case; its text then sits in the buffer
        // with nothing pointing to it.
        if (withId)
            b.AddOffset(4, idText);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const F& f = fields[i];
            // Writes the field with the type held in the variant. Bool needs its own branch
            // because FlatBuffers stores it as a single uint8_t.
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::string>)
                        b.AddOffset(f.vt, texts[i]);
                    else if constexpr (std::is_same_v<V, bool>)
                        b.AddElement<std::uint8_t>(f.vt, v ? 1 : 0, 0);
                    else
                        b.AddElement<V>(f.vt, v, V{});
                },
                f.value);
        }
        return b.EndTable(start);
    });
}

std::string idOf(const quibel::server::Entity* entity) { return entity->strId(); }

// GoogleTest builds a new fixture for each test, so each one starts with its own server, database,
// worker and peer, and no entity carries over from one test to the next.
class EntityControllersTest : public ::testing::Test {
protected:
    ControllerRig rig;

    // Sends one request and waits for its response. Updates leave the target empty because their
    // id travels in the payload.
    apptest::Response ask(int method, const std::string& resource, const std::string& target, const Bytes& payload = {})
    {
        return rig.peer->respond(method, resource, target, payload);
    }
    // An update that the server must not answer: nothing arrives for it once all is settled.
    void putUnanswered(const std::string& resource, const Bytes& payload)
    {
        // request() only sends. Waiting for a response here would be waiting for something that
        // must not come.
        const auto id = rig.peer->request(PUT, resource, "", payload);
        // Once settled, the server has handled the frame and run its job, so an answer would
        // already have arrived and a wait of 0 ms is enough to prove silence.
        rig.settle();
        apptest::Response response;
        EXPECT_FALSE(rig.peer->awaitResponse(id, response, std::chrono::milliseconds(0)))
            << resource << " answered " << response.status;
    }
    // Meant for updates that are refused: an applied one gets no response to take a status from,
    // and belongs in putUnanswered.
    int putStatus(const std::string& resource, const Bytes& payload)
    {
        return ask(PUT, resource, "", payload).status;
    }
};

} // namespace

TEST_F(EntityControllersTest, ChannelShowIndexAndRefusedMethods)
{
    AmplifierChannel* channels[3] = {};
    Amplifier* amplifier = nullptr;
    // Entities are created and changed on the worker, since the services run there. Only the
    // pointers are carried back to the test thread.
    rig.onWorker([&] {
        for (auto& c : channels)
            c = rig.service<AmplifierChannelService>().create();
        auto amp = std::make_shared<Amplifier>(quibel::server::random_uuid());
        // The shared pointer ends with this job; the raw pointer stays usable because the database
        // holds the entity.
        amplifier = amp.get();
        rig.db().add(amp);
    });
    // Creating entities can publish events of its own. Settling first and clearing afterwards
    // makes sure that the events seen below come from the requests below.
    rig.settle();
    rig.peer->events().clear();
    const std::string resource = AmplifierChannel::CLASS_NAME;

    {
        LogCapture log;
        // A target that is no uuid is a bad request and is logged, while a proper uuid that
        // belongs to another class, as with the amplifier below, is simply not found.
        EXPECT_EQ(ask(GET, resource, "abc").status, 400);
        rig.settle();
        EXPECT_EQ(log.recordsWith("Bad show request with bad id").size(), 1u);
    }
    EXPECT_EQ(ask(GET, resource, idOf(amplifier)).status, 404);

    // Showing one entity has two results: the 200 response and a CHANGED event with the same
    // bytes.
    const auto shown = ask(GET, resource, idOf(channels[1]));
    ASSERT_EQ(shown.status, 200);
    ASSERT_TRUE(rig.peer->awaitEvent([&](const Event& e) { return e.type == CHANGED; }));
    EXPECT_EQ(rig.peer->events().back().payload, shown.payload);
    EXPECT_EQ(rig.peer->events().back().resource, resource);
    EXPECT_EQ(flatbuffers::GetRoot<fbs::AmplifierChannel>(shown.payload.data())->id()->str(), idOf(channels[1]));
    rig.peer->events().clear();

    // The ids are random, so creation order says nothing about the order of the listing. Sorting
    // the texts gives the ascending order that the listing must have.
    std::vector<std::string> ascending = {idOf(channels[0]), idOf(channels[1]), idOf(channels[2])};
    std::sort(ascending.begin(), ascending.end());
    // An empty target asks for the whole class. The response carries only ids; the entities
    // themselves follow as events.
    const auto listed = ask(GET, resource, "");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(apptest::listedIds(listed.payload), ascending);
    rig.settle();
    std::vector<std::string> evented;
    for (const Event& e : rig.peer->events()) {
        // The list must come before the entities it names, so that a client knows the ids when
        // their contents arrive.
        EXPECT_GT(e.arrival, listed.arrival);
        evented.push_back(boost::uuids::to_string(e.uuid));
    }
    // One event per listed entity, in the order of the list: no gaps and no repeats.
    EXPECT_EQ(evented, ascending);
    rig.peer->events().clear();

    // No control group was created, so the list is empty. Its ids vector must still be there with
    // size 0, since a client that reads it straight away would otherwise meet a null pointer.
    const auto none = ask(GET, ControlGroup::CLASS_NAME, "");
    ASSERT_EQ(none.status, 200);
    const auto* list = flatbuffers::GetRoot<fbs::ControlGroups>(none.payload.data());
    ASSERT_NE(list->ids(), nullptr);
    EXPECT_EQ(list->ids()->size(), 0u);

    // The id is valid and the entity exists, so 501 speaks of the method alone. None of these
    // requests may publish an event either.
    for (const int method : {POST, DEL, SUB, UNSUB})
        EXPECT_EQ(ask(method, resource, idOf(channels[0])).status, 501) << method;
    rig.settle();
    EXPECT_TRUE(rig.peer->events().empty());
}

TEST_F(EntityControllersTest, ChannelUpdateTestsAndAppliedFields)
{
    AmplifierChannel* channel = nullptr;
    rig.onWorker([&] {
        channel = rig.service<AmplifierChannelService>().create();
        rig.service<AmplifierChannelService>().setLabel(channel, "Old");
        // Gives the low limit a known value, so that the later update, which sends only the high
        // one, can be shown to leave it alone.
        rig.service<AmplifierChannelService>().setLoadLimitLow(channel, 2.0);
    });
    const std::string resource = AmplifierChannel::CLASS_NAME;
    // Copied now because the channel is destroyed before the last update, which still needs its
    // id.
    const std::string id = idOf(channel);
    using T = fbs::AmplifierChannel;

    // A well-formed update, used as the source of the truncated frames. It would be applied if
    // sent whole, so those rows fail for their length alone.
    const Bytes full = update(id, {{T::VT_LABEL, std::string("X")}});
    struct Bad {
        const char* what;
        Bytes payload;
    };
    // Most rows also carry a label that is fine by itself. The refused part must therefore stop
    // the whole update, not just its own field; index 0 and the empty input routing count because
    // they are present in the table.
    for (const Bad& c : std::vector<Bad>{
             {"empty", Bytes()},
             {"three bytes", full.substr(0, 3)},
             {"cut short", full.substr(0, full.size() - 6)},
             {"no id", update(id, {{T::VT_LABEL, std::string("X")}}, false)},
             {"index unchanged", update(id, {{T::VT_LABEL, std::string("X")}, {T::VT_INDEX, std::int32_t(0)}})},
             {"input routing", update(id, {{T::VT_LABEL, std::string("X")}, {T::VT_INPUTROUTING, std::string()}})},
             {"id not uuid", update("abc", {{T::VT_LABEL, std::string("X")}})},
             {"infinite limit", update(id, {{T::VT_LOADLIMITHIGH, std::numeric_limits<double>::infinity()}})},
         })
        EXPECT_EQ(putStatus(resource, c.payload), 400) << c.what;
    rig.settle();
    // The label "X" was sent in several refused updates, so "Old" shows that nothing is applied
    // before the checks are done.
    rig.onWorker([&] { EXPECT_EQ(channel->getLabel(), "Old"); });

    // A VU reference may be present without the update being refused, unlike index or input
    // routing above.
    putUnanswered(resource, update(id, {{T::VT_LABEL, std::string("L")},
                                        {T::VT_VU, std::string(id)},
                                        {T::VT_LOADLIMITHIGH, 40.0}}));
    // Fields that are absent keep their value: the low limit is still 2.0 although the high one
    // changed.
    rig.onWorker([&] {
        EXPECT_EQ(channel->getLabel(), "L");
        EXPECT_DOUBLE_EQ(channel->getLoadLimitHigh(), 40.0);
        EXPECT_DOUBLE_EQ(channel->getLoadLimitLow(), 2.0);
    });
    // Texts end at their first zero byte.
    putUnanswered(resource, update(id, {{T::VT_LABEL, std::string("A\0B", 3)}}));
    // The length 3 given to std::string puts the zero byte and the "B" into the frame; without it
    // the text would already end at "A" on the client's side.
    rig.onWorker([&] { EXPECT_EQ(channel->getLabel(), "A"); });

    rig.onWorker([&] { rig.service<AmplifierChannelService>().destroy(channel); });
    // The frame is as valid as the ones before, so only the missing entity can lead to 404.
    EXPECT_EQ(putStatus(resource, update(id, {{T::VT_LABEL, std::string("Z")}})), 404);
}

// One refused field per class gives 400; an id that no entity of the class has gives 404.
TEST_F(EntityControllersTest, EveryControllerRefusesItsFieldsAndOtherClassesIds)
{
    std::string channelId, amplifierId;
    rig.onWorker([&] {
        channelId = idOf(rig.service<AmplifierChannelService>().create());
        auto amp = std::make_shared<Amplifier>(quibel::server::random_uuid());
        amplifierId = idOf(amp.get());
        rig.db().add(amp);
    });
    // refused is a field that the class does not take from a client, or a value that it does not
    // take.
    struct Case {
        const char* resource;
        F refused;
    };
    // Many rows send false, 0 or an empty text: being present is enough for a refusal. The
    // SystemSetting row differs by sending a NaN.
    const std::vector<Case> cases = {
        {SystemPreset::CLASS_NAME, {fbs::SystemPreset::VT_NAME, std::string("n")}},
        {Scene::CLASS_NAME, {fbs::Scene::VT_USEDCOUNT, std::int32_t(0)}},
        {RelativeFader::CLASS_NAME, {fbs::RelativeFader::VT_MUTECONSISTENT, false}},
        {Vu::CLASS_NAME, {fbs::Vu::VT_IMPEDANCE, 0.0}},
        {ErrorFlags::CLASS_NAME, {fbs::ErrorFlags::VT_FLAGS, std::string()}},
        {PeakLimiter::CLASS_NAME, {fbs::PeakLimiter::VT_CONSISTENT, true}},
        {Delay::CLASS_NAME, {fbs::Delay::VT_MAXDELAY, 20.0}},
        {PEQFilterPoint::CLASS_NAME, {fbs::PEQFilterPoint::VT_INDEX, std::int32_t(0)}},
        {PEQFilterBank::CLASS_NAME, {fbs::PEQFilterBank::VT_ACTIVE, false}},
        {GEQFilterPoint::CLASS_NAME, {fbs::GEQFilterPoint::VT_FREQUENCY, 1000.0}},
        {GEQFilterBank::CLASS_NAME, {fbs::GEQFilterBank::VT_TYPE, std::int16_t(0)}},
        {XOverFilter::CLASS_NAME, {fbs::XOverFilter::VT_CONSISTENT, false}},
        {ControlGroup::CLASS_NAME, {fbs::ControlGroup::VT_PEQSELECTED, true}},
        {ConfigGroup::CLASS_NAME, {fbs::ConfigGroup::VT_INDEX, std::int32_t(1)}},
        {AmplifierChannelErrorFlags::CLASS_NAME, {fbs::AmplifierChannelErrorFlags::VT_INPUTPILOT, false}},
        {AmplifierErrorFlags::CLASS_NAME, {fbs::AmplifierErrorFlags::VT_PROTECT, false}},
        {AmplifierChannel::CLASS_NAME, {fbs::AmplifierChannel::VT_ENABLED, true}},
        {Amplifier::CLASS_NAME, {fbs::Amplifier::VT_UPTIME, std::int64_t(5)}},
        {AmplifierRack::CLASS_NAME, {fbs::AmplifierRack::VT_GPISUPPORTED, false}},
        {SystemSetting::CLASS_NAME, {fbs::SystemSetting::VT_TEMPERATURE, std::numeric_limits<float>::quiet_NaN()}},
        {DiscoveredDevice::CLASS_NAME, {fbs::DiscoveredDevice::VT_SERIALNUMBER, std::string("1")}},
        {FirmwareUpdate::CLASS_NAME, {fbs::FirmwareUpdate::VT_PROGRESS, 0.5}},
        {AmplifierType::CLASS_NAME, {fbs::AmplifierType::VT_MODEL, std::string("m")}},
        {FaultJournalEntry::CLASS_NAME, {fbs::FaultJournalEntry::VT_EVENT, std::string("clip")}},
    };
    // A controller added without a row here fails this line, so the table cannot silently fall
    // behind.
    ASSERT_EQ(cases.size(), createEntityControllers().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        const bool isChannel = std::string(c.resource) == AmplifierChannel::CLASS_NAME;
        // The id of a real entity from another class, which shows that the lookup goes by class
        // and not just by uuid. The channel controller needs the amplifier's id, because a
        // channel's id would be found there.
        const std::string other = isChannel ? amplifierId : channelId;
        // The order of the checks shows here: with the same foreign id, a refused field gives 400
        // before the entity is looked up, and only the clean update below gets as far as 404.
        EXPECT_EQ(putStatus(c.resource, update(other, {c.refused})), 400);
        EXPECT_EQ(putStatus(c.resource, update(other, {})), 404);
        EXPECT_EQ(ask(GET, c.resource, other).status, 404);
    }
}

// Values pass to the services as the table holds them; the limits are the services'.
TEST_F(EntityControllersTest, AppliedFieldsReachTheServices)
{
    PEQFilterBank* peq = nullptr;
    GEQFilterBank* geq = nullptr;
    Delay* delay = nullptr;
    Delay* msDelay = nullptr;
    XOverFilter* xover = nullptr;
    PeakLimiter* limiter = nullptr;
    RelativeFader* fader = nullptr;
    SystemSetting* setting = nullptr;
    AmplifierRack* rack = nullptr;
    rig.onWorker([&] {
        peq = rig.service<PEQFilterBankService>().createPEQ();
        geq = rig.service<GEQFilterBankService>().create();
        delay = rig.service<DelayService>().create(MS, 20.0);
        msDelay = rig.service<DelayService>().create(MS, 20.0);
        // Starts at 10 ms with a maximum of 20 ms, so the change of unit has two different numbers
        // to convert.
        rig.service<DelayService>().setDelay(msDelay, 10.0, false);
        xover = rig.service<XOverFilterService>().create();
        limiter = rig.service<PeakLimiterService>().create();
        fader = rig.service<RelativeFaderService>().create();
        setting = rig.service<SystemSettingService>().getOrCreateSystemSetting();
        rack = rig.service<AmplifierRackService>().getOrCreateRack();
    });
    // Only one point of each bank is used. The pointers stay valid as long as the banks are not
    // destroyed, which this test does not do.
    PEQFilterPoint* point = peq->eqs()[0];
    GEQFilterPoint* band = geq->eqs()[0];
    using P = fbs::PEQFilterPoint;
    using D = fbs::Delay;
    using S = fbs::SystemSetting;

    struct Case {
        const char* what;
        const char* resource;
        std::string id;
        std::vector<F> fields;
        std::function<void()> check;
    };
    // Read before any case runs; the check in volts compares with it to prove that the dBu value
    // really moved.
    const double thresholdDBuBefore = limiter->getThresholdDBu();
    // The rows run in order and build on each other. The delay goes to 20.0 and then to -5.0, and
    // the three setting rows go to Fahrenheit, back to Celsius and to Fahrenheit again, so they
    // cannot be reordered freely.
    const std::vector<Case> cases = {
        {"peq gain held", PEQFilterPoint::CLASS_NAME, idOf(point), {{P::VT_GAIN, 20.0}},
         [&] { EXPECT_DOUBLE_EQ(point->getGain(), 12.0); }},
        {"peq frequency held", PEQFilterPoint::CLASS_NAME, idOf(point), {{P::VT_FREQUENCY, 5.0}},
         [&] { EXPECT_DOUBLE_EQ(point->getFrequency(), 20.0); }},
        {"peq quality before type", PEQFilterPoint::CLASS_NAME, idOf(point),
         {{P::VT_QUALITY, 10.0}, {P::VT_EQTYPE, std::int16_t(HIPASS)}},
         [&] {
             // Both fields arrive in one update, and the change to HIPASS must not alter the
             // quality sent with it.
             EXPECT_DOUBLE_EQ(point->getQuality(), 10.0);
             EXPECT_EQ(point->getEqtype(), HIPASS);
         }},
        {"geq gain unlimited", GEQFilterPoint::CLASS_NAME, idOf(band), {{fbs::GEQFilterPoint::VT_GAIN, 20.0}},
         [&] { EXPECT_DOUBLE_EQ(band->getGain(), 20.0); }},
        {"delay held at its maximum", Delay::CLASS_NAME, idOf(delay), {{D::VT_DELAY, 50.0}},
         [&] { EXPECT_DOUBLE_EQ(delay->getDelay(), 20.0); }},
        {"delay without lower limit", Delay::CLASS_NAME, idOf(delay), {{D::VT_DELAY, -5.0}},
         [&] { EXPECT_DOUBLE_EQ(delay->getDelay(), -5.0); }},
        {"delay unit converts value and maximum", Delay::CLASS_NAME, idOf(msDelay), {{D::VT_UNIT, std::int16_t(FEET)}},
         [&] {
             EXPECT_EQ(msDelay->getUnit(), FEET);
             // 20 °C: about 1.126 ft per millisecond.
             EXPECT_NEAR(msDelay->getDelay(), 11.26, 0.05);
             // The maximum is converted along with the value: 20 ms times 1.126 ft gives 22.52 ft.
             // Were it left at 20, the limit would mean a different time after each change of
             // unit.
             EXPECT_NEAR(msDelay->getMaxDelay(), 22.52, 0.1);
         }},
        {"threshold in volts moves dBu", PeakLimiter::CLASS_NAME, idOf(limiter),
         {{fbs::PeakLimiter::VT_THRESHOLDVPK, 10.0}},
         [&] {
             EXPECT_DOUBLE_EQ(limiter->getThresholdVpk(), 10.0);
             // Peak volts become RMS and then relate to the 0 dBu voltage: 10 / 1.4142 is 7.071 V,
             // divided by 0.7746 V that is 9.129, and 20 times its log10 gives about 19.21 dBu.
             EXPECT_NEAR(limiter->getThresholdDBu(), 20 * std::log10(10.0 / std::sqrt(2.0) / 0.7745966692414834), 1e-9);
             EXPECT_NE(limiter->getThresholdDBu(), thresholdDBuBefore);
         }},
        {"fader gain held, uigain as asked", RelativeFader::CLASS_NAME, idOf(fader), {{fbs::RelativeFader::VT_GAIN, 6.0}},
         [&] {
             // The two values part on purpose: the gain stops at its limit of 0.0 while uigain
             // keeps the 6.0 that was asked for.
             EXPECT_DOUBLE_EQ(fader->getGain(), 0.0);
             EXPECT_DOUBLE_EQ(fader->getUigain(), 6.0);
         }},
        {"to Fahrenheit", SystemSetting::CLASS_NAME, idOf(setting), {{S::VT_TEMPERATUREUNIT, std::int16_t(FAHRENHEIT)}},
         [&] {
             // Value and limits all follow C * 9 / 5 + 32: 20 becomes 68, -20 becomes -4 and 60
             // becomes 140.
             EXPECT_FLOAT_EQ(setting->getTemperature(), 68.0f);
             EXPECT_FLOAT_EQ(setting->getTemperatureMin(), -4.0f);
             EXPECT_FLOAT_EQ(setting->getTemperatureMax(), 140.0f);
         }},
        {"back to Celsius", SystemSetting::CLASS_NAME, idOf(setting), {{S::VT_TEMPERATUREUNIT, std::int16_t(CELSIUS)}},
         [&] {
             EXPECT_FLOAT_EQ(setting->getTemperature(), 20.0f);
             EXPECT_FLOAT_EQ(setting->getTemperatureMin(), -20.0f);
             EXPECT_FLOAT_EQ(setting->getTemperatureMax(), 60.0f);
         }},
        {"unit first, then the sent minimum", SystemSetting::CLASS_NAME, idOf(setting),
         {{S::VT_TEMPERATUREUNIT, std::int16_t(FAHRENHEIT)}, {S::VT_TEMPERATUREMIN, 0.0f}},
         [&] {
             // The order counts: the unit change makes the minimum -4 °F and the sent 0 then
             // replaces it. The other way round, 0 would be taken as Celsius and end up as 32 °F.
             EXPECT_FLOAT_EQ(setting->getTemperatureMin(), 0.0f);
             EXPECT_FLOAT_EQ(setting->getTemperatureMax(), 140.0f);
         }},
        {"rack state", AmplifierRack::CLASS_NAME, idOf(rack), {{fbs::AmplifierRack::VT_STATE, std::string("busy")}},
         [&] { EXPECT_EQ(rack->getState(), "busy"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putUnanswered(c.resource, update(c.id, c.fields));
        // Checks run as worker jobs, so they read the entity on the thread that changes it and
        // after the update's own job.
        rig.onWorker(c.check);
    }

    // A number that is not finite, or an enumerator outside its table, is refused before
    // anything is applied.
    EXPECT_EQ(putStatus(PEQFilterPoint::CLASS_NAME,
                        update(idOf(point), {{P::VT_BYPASS, true}, {P::VT_GAIN, std::nan("")}})),
              400);
    // The type 40 lies beyond the crossover table, which ends at 18. The bypass sent beside it is
    // valid and must be dropped with it.
    EXPECT_EQ(putStatus(XOverFilter::CLASS_NAME,
                        update(idOf(xover), {{fbs::XOverFilter::VT_BYPASS, true}, {fbs::XOverFilter::VT_HPTYPE, std::int16_t(40)}})),
              400);
    EXPECT_EQ(putStatus(SystemSetting::CLASS_NAME, update(idOf(setting), {{S::VT_TEMPERATUREUNIT, std::int16_t(5)}})), 400);
    rig.settle();
    // Both bypass flags were sent as true next to a refused field, so false shows that an update
    // is applied as a whole or not at all.
    rig.onWorker([&] {
        EXPECT_FALSE(point->getBypass());
        EXPECT_FALSE(xover->getBypass());
        EXPECT_EQ(setting->getTemperatureUnit(), FAHRENHEIT) << "as the last accepted update left it";
        EXPECT_FLOAT_EQ(setting->getTemperatureMax(), 140.0f);
    });
}

TEST_F(EntityControllersTest, BankBypassKeepsAndRestoresEachPoint)
{
    PEQFilterBank* bank = nullptr;
    rig.onWorker([&] {
        bank = rig.service<PEQFilterBankService>().createPEQ();
        // One point is bypassed before the bank is. It is the one whose own state would be lost if
        // the bank merely switched all points on and off.
        rig.service<PEQFilterPointService>().setBypass(bank->eqs()[1], true, false);
    });
    const auto bypass = [&](bool on) {
        putUnanswered(PEQFilterBank::CLASS_NAME, update(idOf(bank), {{fbs::PEQFilterBank::VT_BYPASS, on}}));
    };
    bypass(true);
    // While the bank is bypassed, each point's backup holds its earlier state: true for point 1,
    // false for point 0.
    rig.onWorker([&] {
        for (const PEQFilterPoint* p : bank->eqs())
            EXPECT_TRUE(p->getBypass());
        EXPECT_TRUE(bank->eqs()[1]->getBypassBackup());
        EXPECT_FALSE(bank->eqs()[0]->getBypassBackup());
    });
    bypass(false);
    rig.onWorker([&] {
        // Releasing the bank restores the backups instead of clearing all flags, so only point 1
        // is still bypassed.
        for (std::size_t i = 0; i < bank->eqs().size(); ++i)
            EXPECT_EQ(bank->eqs()[i]->getBypass(), i == 1) << i;
    });
}

// An applied field changes the entity and the subscription service publishes it; the update
// itself is never answered.
TEST_F(EntityControllersTest, AnUpdateIsSeenOnlyAsItsChangeEvent)
{
    Delay* delay = nullptr;
    rig.onWorker([&] { delay = rig.service<DelayService>().create(MS, 20.0); });
    // Clears away whatever the creation published, so the event awaited below can only stem from
    // the update.
    rig.settle();
    rig.peer->events().clear();
    putUnanswered(Delay::CLASS_NAME, update(idOf(delay), {{fbs::Delay::VT_DELAY, 7.5}}));
    // The type is tested first, so only the payload of a change is read as a Delay. Comparing with
    // == is exact here because 7.5 has an exact binary form.
    ASSERT_TRUE(rig.peer->awaitEvent([&](const Event& e) {
        return e.type == CHANGED && flatbuffers::GetRoot<fbs::Delay>(e.payload.data())->delay() == 7.5;
    }));
    EXPECT_EQ(rig.peer->events().back().resource, Delay::CLASS_NAME);
}

// The classes served by the later services: their applied fields reach them, an id alone is
// taken silently, and the rack's standby goes to every amplifier.
TEST_F(EntityControllersTest, EveryClassReachesItsService)
{
    std::map<std::string, quibel::server::Entity*> entity;
    Amplifier* amplifiers[2] = {};
    AmplifierRack* rack = nullptr;
    ConfigGroup* config = nullptr;
    ControlGroup* control = nullptr;
    DiscoveredDevice* device = nullptr;
    FirmwareUpdate* firmware = nullptr;
    rig.onWorker([&] {
        // Takes any kind of entity, files it under its class name for the table below and hands
        // back the typed pointer for the checks.
        const auto add = [&](auto made) {
            entity[made->className()] = made.get();
            rig.db().add(made);
            return made.get();
        };
        add(std::make_shared<SystemPreset>(quibel::server::random_uuid()));
        add(std::make_shared<Scene>(quibel::server::random_uuid()));
        add(std::make_shared<ErrorFlags>(quibel::server::random_uuid()));
        add(std::make_shared<AmplifierType>(quibel::server::random_uuid()));
        device = add(std::make_shared<DiscoveredDevice>(quibel::server::random_uuid()));
        firmware = add(std::make_shared<FirmwareUpdate>(quibel::server::random_uuid()));
        config = rig.service<ConfigGroupService>().create(quibel::server::random_uuid(), "Mains");
        control = rig.service<ControlGroupService>().create(quibel::server::random_uuid(), "Subs");
        for (auto& a : amplifiers)
            a = rig.service<AmplifierService>().createAmplifier("", USB_TBX);
        rack = rig.service<AmplifierRackService>().getOrCreateRack();
    });

    struct Case {
        const char* what;
        const char* resource;
        std::string id;
        std::vector<F> fields;
        std::function<void()> check;
    };
    // For an update with an id alone there is no field to look at; the silence checked by
    // putUnanswered is the whole test.
    const auto nothing = [] {};
    // operator[] would add a null entry for a class that was not filed above, so each class looked
    // up here has to go through add first.
    const std::vector<Case> cases = {
        {"system preset, id alone", SystemPreset::CLASS_NAME, entity[SystemPreset::CLASS_NAME]->strId(), {}, nothing},
        {"scene, id alone", Scene::CLASS_NAME, entity[Scene::CLASS_NAME]->strId(), {}, nothing},
        {"error flags, id alone", ErrorFlags::CLASS_NAME, entity[ErrorFlags::CLASS_NAME]->strId(), {}, nothing},
        {"amplifier type, id alone", AmplifierType::CLASS_NAME, entity[AmplifierType::CLASS_NAME]->strId(), {},
         nothing},
        {"control group label and colour", ControlGroup::CLASS_NAME, idOf(control),
         {{fbs::ControlGroup::VT_LABEL, std::string("Fills")}, {fbs::ControlGroup::VT_COLORKEY, std::string("red")}},
         [&] {
             EXPECT_EQ(control->getLabel(), "Fills");
             EXPECT_EQ(control->getColorKey(), "red");
         }},
        {"config group label and limits", ConfigGroup::CLASS_NAME, idOf(config),
         {{fbs::ConfigGroup::VT_LABEL, std::string("Front")}, {fbs::ConfigGroup::VT_LOADLIMITHIGH, 16.0}},
         [&] {
             EXPECT_EQ(config->getLabel(), "Front");
             EXPECT_DOUBLE_EQ(config->getLoadLimitHigh(), 16.0);
         }},
        {"amplifier name, then identify", Amplifier::CLASS_NAME, idOf(amplifiers[0]),
         {{fbs::Amplifier::VT_NAME, std::string("Left")}, {fbs::Amplifier::VT_FINDACTIVE, true}},
         [&] {
             // Both fields come from one update, so neither may keep the other from being applied.
             EXPECT_EQ(amplifiers[0]->getName(), "Left");
             EXPECT_TRUE(amplifiers[0]->getFindActive());
         }},
        {"discovered device identify", DiscoveredDevice::CLASS_NAME, idOf(device),
         {{fbs::DiscoveredDevice::VT_FINDACTIVE, true}}, [&] { EXPECT_TRUE(device->getFindActive()); }},
        {"firmware update log", FirmwareUpdate::CLASS_NAME, idOf(firmware),
         {{fbs::FirmwareUpdate::VT_LOG, std::string("note")}}, [&] { EXPECT_EQ(firmware->getLog(), "note"); }},
        {"rack state, then standby for every amplifier", AmplifierRack::CLASS_NAME, idOf(rack),
         {{fbs::AmplifierRack::VT_STATE, std::string("x")}, {fbs::AmplifierRack::VT_STANDBY, true}},
         [&] {
             // One standby field reaches three places: both amplifiers, the rack's own flag, and
             // the flag that says the amplifiers agree.
             EXPECT_EQ(rack->getState(), "x");
             for (const Amplifier* a : amplifiers)
                 EXPECT_TRUE(a->getStandby());
             EXPECT_TRUE(rack->getStandby());
             EXPECT_TRUE(rack->getStandbyConsistent());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putUnanswered(c.resource, update(c.id, c.fields));
        rig.onWorker(c.check);
    }
}

// Fader updates wait keyed by the fader and the fields they set.
TEST_F(EntityControllersTest, FaderUpdatesCoalescePerFaderAndFieldSet)
{
    std::vector<RelativeFader*> faders;
    // One counter per fader, sized in advance so that the callbacks' reference stays good. It is
    // declared before the connections, which are therefore cut before the counters go away.
    std::vector<int> changes(10, 0);
    std::vector<boost::signals2::scoped_connection> counting;
    rig.onWorker([&] {
        for (int i = 0; i < 10; ++i) {
            faders.push_back(rig.service<RelativeFaderService>().create());
            // Counts changes that reach the entity, not requests sent; this is what tells merged
            // updates from ones applied one by one. The index is captured by value because the
            // loop moves on.
            counting.emplace_back(faders.back()->onAnyFieldChanged(
                [&changes, i](quibel::server::Entity*, const char*, bool) { ++changes[std::size_t(i)]; }));
        }
    });
    using R = fbs::RelativeFader;
    const auto gainUpdate = [&](RelativeFader* f, double gain) { return update(idOf(f), {{R::VT_GAIN, gain}}); };
    // Holds the worker with a job that waits, lets send() queue its updates behind it, then frees
    // the worker. send() must not wait for the worker, as putUnanswered or onWorker would, because
    // nothing runs there until the release.
    const auto behindABlockingJob = [&](const std::function<void()>& send) {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        rig.context->post([released](quibel::server::EntityContext&) { released.wait(); });
        send();
        // Makes sure that the server has taken in every request before the worker goes on.
        // Otherwise an early update could run before the next one arrives, and the counts would
        // depend on timing.
        rig.peer->sync();
        release.set_value();
        rig.settle();
    };

    // Same fader and same field, so each update replaces the waiting one: of -1 to -10 only -10 is
    // applied, as a single change.
    behindABlockingJob([&] {
        for (int k = 1; k <= 10; ++k)
            rig.peer->request(PUT, RelativeFader::CLASS_NAME, "", gainUpdate(faders[0], -1.0 * k));
    });
    rig.onWorker([&] {
        EXPECT_EQ(changes[0], 1);
        EXPECT_DOUBLE_EQ(faders[0]->getGain(), -10.0);
    });

    // Now one update for each of the ten faders. The counters restart at zero so the change from
    // the round before is not counted again.
    std::fill(changes.begin(), changes.end(), 0);
    behindABlockingJob([&] {
        for (RelativeFader* f : faders)
            rig.peer->request(PUT, RelativeFader::CLASS_NAME, "", gainUpdate(f, -3.0));
    });
    // Updates for different faders must not replace each other: each fader changes exactly once
    // and all reach -3.0.
    rig.onWorker([&] {
        for (std::size_t i = 0; i < faders.size(); ++i) {
            EXPECT_EQ(changes[i], 1) << i;
            EXPECT_DOUBLE_EQ(faders[i]->getGain(), -3.0) << i;
        }
    });

    // Same fader but different fields. If the fader alone were the key, the gain update would
    // replace the mute and the mute would be lost.
    behindABlockingJob([&] {
        rig.peer->request(PUT, RelativeFader::CLASS_NAME, "", update(idOf(faders[1]), {{R::VT_MUTE, true}}));
        rig.peer->request(PUT, RelativeFader::CLASS_NAME, "", gainUpdate(faders[1], -10.0));
    });
    rig.onWorker([&] {
        EXPECT_TRUE(faders[1]->getMute());
        EXPECT_DOUBLE_EQ(faders[1]->getGain(), -10.0);
    });

    // An id that is no uuid is a bad request, as for every other class.
    EXPECT_EQ(putStatus(RelativeFader::CLASS_NAME, update("abc", {{R::VT_GAIN, 1.0}})), 400);
    // HUGE_VAL is infinity for a double, so this is refused for its value, while the next line is
    // refused for its field.
    EXPECT_EQ(putStatus(RelativeFader::CLASS_NAME, update(idOf(faders[2]), {{R::VT_GAIN, HUGE_VAL}})), 400);
    EXPECT_EQ(putStatus(RelativeFader::CLASS_NAME, update(idOf(faders[2]), {{R::VT_GAINCONSISTENT, true}})), 400);
    rig.settle();
    // The waiting updates were sent without reading responses, so an answer to any of them would
    // still be lying here.
    for (const auto& r : rig.peer->responses())
        ADD_FAILURE() << "unexpected answer " << r.status;
}

// A drag of an equaliser band, a crossover or a limiter while the worker is busy (a long copy):
// its steps wait, each in place of the one before, so none is refused as one too many in
// progress and the value the user let go at is the one the entity ends with.
TEST_F(EntityControllersTest, ADragWaitingOnABusyWorkerIsNeverRefusedAndItsLastValueLands)
{
    PEQFilterPoint* point = nullptr;
    GEQFilterPoint* band = nullptr;
    XOverFilter* xover = nullptr;
    PeakLimiter* limiter = nullptr;
    rig.onWorker([&] {
        point = rig.service<PEQFilterBankService>().createPEQ()->eqs()[0];
        band = rig.service<GEQFilterBankService>().create()->eqs()[0];
        xover = rig.service<XOverFilterService>().create();
        limiter = rig.service<PeakLimiterService>().create();
    });
    // A drag is described by one field and its two end values; value reads back what the entity
    // holds after it.
    struct Case {
        const char* resource;
        std::string id;
        flatbuffers::voffset_t field;
        double from;
        double to;
        std::function<double()> value;
    };
    const std::vector<Case> cases = {
        {PEQFilterPoint::CLASS_NAME, idOf(point), fbs::PEQFilterPoint::VT_GAIN, -10.0, 6.5,
         [&] { return point->getGain(); }},
        {GEQFilterPoint::CLASS_NAME, idOf(band), fbs::GEQFilterPoint::VT_GAIN, -10.0, 4.5,
         [&] { return band->getGain(); }},
        {XOverFilter::CLASS_NAME, idOf(xover), fbs::XOverFilter::VT_HPFREQUENCY, 40.0, 180.0,
         [&] { return xover->getHpFrequency(); }},
        {PeakLimiter::CLASS_NAME, idOf(limiter), fbs::PeakLimiter::VT_THRESHOLDVPK, 10.0, 42.0,
         [&] { return limiter->getThresholdVpk(); }},
    };
    // More steps than a peer may have in progress.
    constexpr int Steps = 600;
    // With fewer steps than the limit the test would pass even if no step ever replaced another,
    // so a raised limit must stop the build.
    static_assert(Steps > static_cast<int>(quibel::server::HuxServer::kMaxInFlightPerPeer));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        rig.context->post([released](quibel::server::EntityContext&) { released.wait(); });
        for (int i = 0; i < Steps; ++i) {
            // Even steps from the first value to the last: for the PEQ gain, i = 0 gives -10 and i
            // = 599 gives -10 + 16.5 * 599 / 599 = 6.5, the end value itself.
            const double value = c.from + (c.to - c.from) * i / (Steps - 1);
            rig.peer->request(PUT, c.resource, "", update(c.id, {{c.field, value}}));
        }
        // All 600 steps have to reach the server while the worker is still held; only then do they
        // pile up as the test intends.
        rig.peer->sync();
        release.set_value();
        rig.settle();
        for (const auto& r : rig.peer->responses())
            ADD_FAILURE() << "a step was answered " << r.status;
        // Emptied so that a failure in one class is not reported again for the next.
        rig.peer->responses().clear();
        rig.onWorker([&] { EXPECT_DOUBLE_EQ(c.value(), c.to); });
    }
}

// A finite number that a float cannot hold would become infinite on its way to the amplifier and
// come back so: refused like a number that is not finite, and nothing changes.
TEST_F(EntityControllersTest, NumbersBeyondAFloatsRangeAreRefused)
{
    // One entity and those of its number fields that are tried one at a time.
    struct Block {
        const char* resource;
        std::string id;
        std::vector<flatbuffers::voffset_t> fields;
    };
    std::vector<Block> blocks;
    rig.onWorker([&] {
        const PEQFilterBank* peq = rig.service<PEQFilterBankService>().createPEQ();
        const GEQFilterBank* geq = rig.service<GEQFilterBankService>().create();
        using P = fbs::PEQFilterPoint;
        using L = fbs::PeakLimiter;
        using X = fbs::XOverFilter;
        using R = fbs::RelativeFader;
        // The limiter has to stay first, because the check at the end takes blocks[0] as the
        // limiter.
        blocks = {
            {PeakLimiter::CLASS_NAME, idOf(rig.service<PeakLimiterService>().create()),
             {L::VT_THRESHOLDVPK, L::VT_ATTACK, L::VT_RELEASE}},
            {RelativeFader::CLASS_NAME, idOf(rig.service<RelativeFaderService>().create()),
             {R::VT_GAIN, R::VT_MINVALUE, R::VT_MAXVALUE}},
            {Delay::CLASS_NAME, idOf(rig.service<DelayService>().create(MS, 20.0)), {fbs::Delay::VT_DELAY}},
            {PEQFilterPoint::CLASS_NAME, idOf(peq->eqs()[0]), {P::VT_FREQUENCY, P::VT_GAIN, P::VT_QUALITY}},
            {GEQFilterPoint::CLASS_NAME, idOf(geq->eqs()[0]), {fbs::GEQFilterPoint::VT_GAIN}},
            {GEQFilterBank::CLASS_NAME, idOf(geq), {fbs::GEQFilterBank::VT_QUALITY}},
            {XOverFilter::CLASS_NAME, idOf(rig.service<XOverFilterService>().create()),
             {X::VT_HPFREQUENCY, X::VT_LPFREQUENCY, X::VT_TRIM}},
            {AmplifierChannel::CLASS_NAME, idOf(rig.service<AmplifierChannelService>().create()),
             {fbs::AmplifierChannel::VT_LOADLIMITLOW, fbs::AmplifierChannel::VT_LOADLIMITHIGH}},
            {ConfigGroup::CLASS_NAME, idOf(rig.service<ConfigGroupService>().create(quibel::server::random_uuid(), "G")),
             {fbs::ConfigGroup::VT_LOADLIMITLOW, fbs::ConfigGroup::VT_LOADLIMITHIGH}},
        };
    });
    rig.settle();
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.resource);
        // The entity as serialized before the attempts. Comparing the full bytes later also
        // notices a change in a field that was not sent.
        const Bytes before = ask(GET, block.resource, block.id).payload;
        for (const auto field : block.fields) {
            // A float ends near 3.4e38. 1e39 lies just beyond that and 1e308 is close to the limit
            // of a double; both signs are tried, since a check for large values alone would miss
            // the negative ones.
            for (const double value : {1e308, -1e308, 1e39, -1e39})
                EXPECT_EQ(putStatus(block.resource, update(block.id, {{field, value}})), 400)
                    << "field slot " << field << ", value " << value;
        }
        rig.settle();
        EXPECT_EQ(ask(GET, block.resource, block.id).payload, before) << "nothing changed";
    }
    // The largest float passes.
    const Block& limiter = blocks[0];
    // Every float fits a double exactly, so this is the limit itself and not a rounded neighbour:
    // the bound is inclusive. Sent without waiting, since an accepted update has no answer.
    rig.peer->request(PUT, limiter.resource, "",
                      update(limiter.id, {{fbs::PeakLimiter::VT_ATTACK, double(std::numeric_limits<float>::max())}}));
    rig.settle();
    rig.onWorker([&] {
        // The attack time comes back unchanged, which shows that the value was neither refused nor
        // cut down to a smaller maximum.
        EXPECT_DOUBLE_EQ(rig.db().get<PeakLimiter>(UuidFromS(limiter.id))->getAttack(),
                         double(std::numeric_limits<float>::max()));
    });
}
