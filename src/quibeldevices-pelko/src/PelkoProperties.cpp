// The property families of the driver, expanded from the table in PelkoProperties.h.

#include "PelkoDriverTemplates.h"

namespace quibel::devices::pelko {

// A property's Shape token picks one of these lookups through token pasting. They name index,
// channel and band without declaring them, so the parameter lists that QUIBEL_PELKO_PARAMS_ and
// QUIBEL_PELKO_ARGS_ give for a shape must use exactly those names.
#define QUIBEL_PELKO_AT_DEV(table) slotAt(table, 0)
#define QUIBEL_PELKO_AT_CH(table) slotAt(table, index)
// The band tables are flat: AddTBXChannelObjects files a user band at channel * kUserEqBands +
// band, so the same band count has to go into the lookup.
#define QUIBEL_PELKO_AT_UEQ(table) slotAt(table, channel, band, kUserEqBands)
#define QUIBEL_PELKO_AT_SEQ(table) slotAt(table, channel, band, kSpeakerEqBands)
#define QUIBEL_PELKO_AT_UPRE(table) slotAt(table, index)
#define QUIBEL_PELKO_AT_FPRE(table) slotAt(table, index)

// For shape CH and a getter g, the getter body becomes getProperty<V>(slotAt(m_g, index)), and the
// two connect functions find their object through the same lookup. The macro takes the full column
// list of the table, used or not, because the table passes every column.
#define QUIBEL_PELKO_DEFINE_GETTERS(Name, getter, Shape, Kind, Root, Stored, V)                                  \
    V PelkoDriver::getter(QUIBEL_PELKO_PARAMS_##Shape)                                                           \
    {                                                                                                            \
        return getProperty<V>(QUIBEL_PELKO_AT_##Shape(m_##getter));                                              \
    }                                                                                                            \
    boost::signals2::connection PelkoDriver::on##Name##Changed(QUIBEL_PELKO_ARGS_##Shape const ChangedSlot& slot) \
    {                                                                                                            \
        return connectChanged(QUIBEL_PELKO_AT_##Shape(m_##getter), slot);                                        \
    }                                                                                                            \
    boost::signals2::connection PelkoDriver::on##Name##ValueChanged(QUIBEL_PELKO_ARGS_##Shape const ValueSlot<V>& \
                                                                        slot)                                    \
    {                                                                                                            \
        return connectValue<V>(QUIBEL_PELKO_AT_##Shape(m_##getter), slot);                                       \
    }
// Adds the setter and leaves the rest to the getters macro, so reading and subscribing are written
// once for both tables.
#define QUIBEL_PELKO_DEFINE_PROPERTY(Name, getter, Shape, Kind, Root, Stored, V)                                 \
    bool PelkoDriver::set##Name(QUIBEL_PELKO_ARGS_##Shape V value)                                               \
    {                                                                                                            \
        return setProperty(QUIBEL_PELKO_AT_##Shape(m_##getter), value);                                          \
    }                                                                                                            \
    QUIBEL_PELKO_DEFINE_GETTERS(Name, getter, Shape, Kind, Root, Stored, V)

// Rows of the read-only table get no setter here; a row defined through the second table gets one.
QUIBEL_PELKO_READONLY_PROPERTIES(QUIBEL_PELKO_DEFINE_GETTERS)
QUIBEL_PELKO_PROPERTIES(QUIBEL_PELKO_DEFINE_PROPERTY)

namespace {

// The raw forms set the record itself and announce the value class read back from it.
template <typename VO, typename Raw>
bool setRaw(PelkoDriver& driver, std::shared_ptr<VO>* slot, const Raw& value)
{
    // Covers both a null slot and a slot whose object was not created. The caller gets false, the
    // same answer as for a value that did not change.
    if (!slot || !*slot)
        return false;
    bool changed = false;
    std::shared_ptr<common::IObject> device;
    {
        // The record is changed and the change is pushed under one lock, which ends before the
        // result is returned.
        detail::Lock lock(driver.mutex);
        changed = (*slot)->setRawValue(value);
        // The device stays null when the record already held the value, and pushChange is called
        // with that null pointer.
        if (changed)
            device = (*slot)->object();
        detail::pushChange(driver, device);
    }
    return changed;
}

template <typename VO, typename Raw>
void getRaw(PelkoDriver& driver, std::shared_ptr<VO>* slot, Raw& value)
{
    // Without an object the caller's variable is still overwritten, with a value-initialised
    // record, so it does not keep old contents.
    if (!slot || !*slot) {
        value = Raw{};
        return;
    }
    detail::Lock lock(driver.mutex);
    // The cast to the base selects the value() that yields the raw record instead of the value
    // class of VO. VO must therefore derive from VariableValueObject with this same Raw type.
    value = static_cast<common::VariableValueObject<DEVICE_PRESET, Raw>&>(**slot).value();
}

} // namespace

bool PelkoDriver::setOutputSpeakerEqSetting(unsigned int channel, unsigned int band, PEQ_PRM value)
{
    return setRaw(*this, slotAt(m_outputspeakereqsetting, channel, band, kSpeakerEqBands), value);
}

void PelkoDriver::outputspeakereqsetting(unsigned int channel, unsigned int band, PEQ_PRM& value)
{
    getRaw(*this, slotAt(m_outputspeakereqsetting, channel, band, kSpeakerEqBands), value);
}

bool PelkoDriver::setOutputSpeakerSetting(unsigned int channel, SPEAKER_SETTING value)
{
    return setRaw(*this, slotAt(m_outputspeakersetting, channel), value);
}

void PelkoDriver::outputspeakersetting(unsigned int channel, SPEAKER_SETTING& value)
{
    getRaw(*this, slotAt(m_outputspeakersetting, channel), value);
}

} // namespace quibel::devices::pelko
