// Channel, error-flag and rack services.

#include <pelko-server/service/ChannelRackServices.h>

#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-common/Uuid.h>

#include <algorithm>

namespace pelko::server {

// ---- channel -------------------------------------------------------------------------------

AmplifierChannelService::~AmplifierChannelService() = default;

// The blocks come from their own services, and the channel is added to the database last, so a
// listener for added channels finds its blocks, names and error flags already set.
AmplifierChannel* AmplifierChannelService::create()
{
    const auto channel = make<AmplifierChannel>();
    const auto flags = make<AmplifierChannelErrorFlags>();
    db()->add(flags);

    auto& peq = require<PEQFilterBankService>();
    channel->setSpeakerPeq(peq.createSpeakerEq());
    channel->setGeq(require<GEQFilterBankService>().create());
    channel->setPeq(peq.createPEQ());
    channel->setDelay(require<DelayService>().create(MS, DelayService::kChannelMaxDelayMS));
    channel->setVu(require<VuService>().create());
    channel->setFader(require<RelativeFaderService>().create());
    channel->setXover(require<XOverFilterService>().create());
    channel->setPeakLimiter(require<PeakLimiterService>().create());
    // The channel is handed a plain pointer, so the flags were added to the database above before
    // this link is made.
    channel->setErrorFlags(flags.get());

    channel->setSpeakerSettingsName("linear", false);
    channel->setSpeakerSettingEdited(false, false);
    db()->add(channel);
    return channel.get();
}

// The blocks go first, while the channel can still be asked for them, and the channel itself goes
// last. A block that is not set is skipped, so a partly filled channel can be destroyed too.
void AmplifierChannelService::destroy(AmplifierChannel* channel)
{
    if (!channel)
        return;
    if (RelativeFader* fader = channel->getFader())
        require<RelativeFaderService>().destroy(fader);
    if (Vu* vu = channel->getVu())
        require<VuService>().destroy(vu);
    if (Delay* delay = channel->getDelay())
        require<DelayService>().destroy(delay);
    if (PEQFilterBank* peq = channel->getPeq())
        require<PEQFilterBankService>().destroy(peq);
    if (GEQFilterBank* geq = channel->getGeq())
        require<GEQFilterBankService>().destroy(geq);
    if (PEQFilterBank* speakerPeq = channel->getSpeakerPeq())
        require<PEQFilterBankService>().destroy(speakerPeq);
    if (XOverFilter* xover = channel->getXover())
        require<XOverFilterService>().destroy(xover);
    if (PeakLimiter* limiter = channel->getPeakLimiter())
        require<PeakLimiterService>().destroy(limiter);
    // The flags are deleted straight from the database by their id, not through a service, and an
    // unset id skips the step.
    if (const auto& flags = channel->errorFlagsId())
        db()->deleteEntity(*flags);
    erase(channel);
}

void AmplifierChannelService::setLabel(AmplifierChannel* channel, const std::string& label)
{
    if (channel)
        channel->setLabel(label, false);
}

void AmplifierChannelService::setSpeakerSettingsName(AmplifierChannel* channel, const std::string& name)
{
    if (channel)
        channel->setSpeakerSettingsName(name, false);
}

void AmplifierChannelService::setInputRouting(AmplifierChannel* channel, const std::string& routing)
{
    if (channel)
        channel->setInputRouting(routing, false);
}

void AmplifierChannelService::setLoadLimitLow(AmplifierChannel* channel, double limit)
{
    if (channel)
        channel->setLoadLimitLow(limit, false);
}

void AmplifierChannelService::setLoadLimitHigh(AmplifierChannel* channel, double limit)
{
    if (channel)
        channel->setLoadLimitHigh(limit, false);
}

void AmplifierChannelService::setSpeakerSettingEdited(AmplifierChannel* channel, bool edited)
{
    if (channel)
        channel->setSpeakerSettingEdited(edited, false);
}

// ---- error flags ---------------------------------------------------------------------------

#define PELKO_DEFINE_FLAG_FORWARDER(Service, C, Name)                                              \
    void Service::set##Name(C* flags, bool value, bool fromDevice)                                 \
    {                                                                                              \
        if (flags)                                                                                 \
            flags->set##Name(value, fromDevice);                                                   \
    }
// A field comes with six arguments, and this adapter passes on just the class and Name, adding the
// service that gets the setter. The resulting setter ignores a null flags pointer.
#define PELKO_CHANNEL_FLAG(C, Name, field, FIELD, Type, uuidText)                                  \
    PELKO_DEFINE_FLAG_FORWARDER(AmplifierChannelErrorFlagsService, C, Name)
#define PELKO_AMPLIFIER_FLAG(C, Name, field, FIELD, Type, uuidText)                                \
    PELKO_DEFINE_FLAG_FORWARDER(AmplifierErrorFlagsService, C, Name)
// Relations need no forwarder, so this expands to nothing and fills both relation slots of
// PELKO_FIELDS.
#define PELKO_NO_RELATION(C, Name, name, Target)

AmplifierChannelErrorFlagsService::~AmplifierChannelErrorFlagsService() = default;
PELKO_FIELDS(AmplifierChannelErrorFlags, AmplifierChannelErrorFlags, PELKO_CHANNEL_FLAG, PELKO_NO_RELATION,
             PELKO_NO_RELATION)

void AmplifierChannelErrorFlagsService::setWord(AmplifierChannelErrorFlags* flags, std::uint32_t word, bool fromDevice)
{
    if (!flags)
        return;
    using Flags = AmplifierChannelErrorFlags;
    struct Bit {
        bool (Flags::*get)() const;
        void (Flags::*set)(bool, bool);
    };
    // The order of the rows is the bit order of the word, from the top down: getClip is bit 31,
    // getOpenFlag bit 30, and so on to getLimitamp at bit 23. Inserting or moving a row shifts the
    // bits of those after it. The word 0x88000000 has bits 31 and 27 set, so it turns Clip and
    // Limitpeak on and the other seven off.
    static constexpr Bit kBits[] = {
        {&Flags::getClip, &Flags::setClip},
        {&Flags::getOpenFlag, &Flags::setOpenFlag},
        {&Flags::getShortFlag, &Flags::setShortFlag},
        {&Flags::getInputpilot, &Flags::setInputpilot},
        {&Flags::getLimitpeak, &Flags::setLimitpeak},
        {&Flags::getLimitpower, &Flags::setLimitpower},
        {&Flags::getLimitspeaker, &Flags::setLimitspeaker},
        {&Flags::getLimitvoltage, &Flags::setLimitvoltage},
        {&Flags::getLimitamp, &Flags::setLimitamp},
    };
    // Walked by element: an indexed call through this table is miscompiled by GCC 12's bounds
    // sanitizer. A flag the word leaves as it is stays unannounced: each report holds all nine.
    unsigned int bit = 31;
    for (const Bit& flag : kBits) {
        // The postfix decrement reads the current bit and steps down for the next row. After nine
        // rows bit stands at 22, so the shift stays in range and bits 22 to 0 are not read.
        const bool value = ((word >> bit--) & 1u) != 0;
        if ((flags->*flag.get)() != value)
            (flags->*flag.set)(value, fromDevice);
    }
}

AmplifierErrorFlagsService::~AmplifierErrorFlagsService() = default;
PELKO_FIELDS(AmplifierErrorFlags, AmplifierErrorFlags, PELKO_AMPLIFIER_FLAG, PELKO_NO_RELATION, PELKO_NO_RELATION)

#undef PELKO_NO_RELATION
#undef PELKO_AMPLIFIER_FLAG
#undef PELKO_CHANNEL_FLAG
#undef PELKO_DEFINE_FLAG_FORWARDER

// ---- rack ----------------------------------------------------------------------------------

const boost::uuids::uuid AmplifierRackService::RACK_ID =
    quibel::server::UuidFromS("e97d583c-2c02-4247-8df5-2c5f8b863f01");

// The watcher calls updateStandby when the standby field of an amplifier changes, so the rack's
// summary also follows an amplifier that is switched singly.
AmplifierRackService::AmplifierRackService(const std::shared_ptr<quibel::server::Database>& database,
                                           const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                                           quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                                           quibel::server::ServiceResolver* services)
    : PelkoService(database, zeitgeist, loop, services)
    , m_standbyWatcher(Amplifier::FIELD_STANDBY, database, [this] { updateStandby(); })
{
}

AmplifierRackService::~AmplifierRackService() = default;

void AmplifierRackService::loaded()
{
    getOrCreateRack();
}

// Returns the first rack in the database whatever its id; RACK_ID is used just for a newly made
// one. Calling this again therefore adds no second rack.
AmplifierRack* AmplifierRackService::getOrCreateRack()
{
    if (AmplifierRack* rack = db()->first<AmplifierRack>())
        return rack;
    const auto rack = std::make_shared<AmplifierRack>(RACK_ID);
    // The start values fit a rack without amplifiers: there is no standby to show, and it is
    // consistent because no two amplifiers can differ.
    rack->setStandbyVisible(false, false);
    rack->setStandbyConsistent(true, false);
    rack->setLoadedSystemPreset("", false);
    rack->setGpiSupported(false, false);
    rack->setStandby(false, false);
    rack->setState("", false);
    rack->setSpeakerSettingChanged(false, false);
    db()->add(rack);
    return rack.get();
}

void AmplifierRackService::setState(AmplifierRack* rack, const std::string& state)
{
    if (rack)
        rack->setState(state, false);
}

void AmplifierRackService::setSpeakerSettingChanged(bool changed)
{
    if (AmplifierRack* rack = db()->first<AmplifierRack>())
        rack->setSpeakerSettingChanged(changed, false);
}

// The visibility is worked out again even for a null rack, because updateStandbyVisible reads the
// amplifiers from the database and not from the rack given here.
void AmplifierRackService::addAmplifier(AmplifierRack* rack, Amplifier* amplifier)
{
    if (rack)
        rack->addAmplifier(amplifier);
    updateStandbyVisible();
}

// A request is passed on to the amplifiers, while a report from the device ends here.
// updateStandby writes its summary with fromDevice true, so the summary counts as a report and not
// as a new request to switch them all.
void AmplifierRackService::setStandby(AmplifierRack*, bool standby, bool fromDevice)
{
    if (fromDevice)
        return;
    auto& amplifiers = require<AmplifierService>();
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifiers.setStandby(amplifier, standby, false);
    updateStandby();
}

void AmplifierRackService::removeAmplifier(AmplifierRack*, Amplifier* amplifier)
{
    if (!amplifier)
        return;
    // The id is copied out first, because the amplifier may be gone once removeAmplifier returns.
    // The visibility has to be worked out after the removal.
    const boost::uuids::uuid id = amplifier->id();
    require<AmplifierService>().removeAmplifier(id);
    updateStandbyVisible();
}

// The first amplifier gives the rack's value and the others are compared with it. With the values
// true, true and false the rack shows true and is marked not consistent. Without amplifiers the
// rack keeps its value, and all_of over an empty list makes it consistent.
void AmplifierRackService::updateStandby()
{
    AmplifierRack* rack = db()->first<AmplifierRack>();
    if (!rack)
        return;
    const std::vector<Amplifier*> amplifiers = db()->all<Amplifier>();
    const bool summary = amplifiers.empty() ? rack->getStandby() : amplifiers.front()->getStandby();
    const bool consistent = std::all_of(amplifiers.begin(), amplifiers.end(),
                                        [summary](const Amplifier* a) { return a->getStandby() == summary; });
    rack->setStandby(summary, true);
    rack->setStandbyConsistent(consistent, false);
}

// One amplifier with a standby function is enough to show the control, and the same answer is
// stored as GPI support. Without amplifiers any_of gives false, so both are switched off.
void AmplifierRackService::updateStandbyVisible()
{
    AmplifierRack* rack = db()->first<AmplifierRack>();
    if (!rack)
        return;
    const std::vector<Amplifier*> amplifiers = db()->all<Amplifier>();
    const bool visible = std::any_of(amplifiers.begin(), amplifiers.end(),
                                     [](const Amplifier* a) { return a->getHasStandby(); });
    rack->setStandbyVisible(visible, false);
    rack->setGpiSupported(visible, false);
}

} // namespace pelko::server
