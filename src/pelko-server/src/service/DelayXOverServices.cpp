// Delay and crossover services.

#include <pelko-server/service/DelayXOverServices.h>

#include <pelko-server/service/Propagation.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelcommon-math/Conversions.h>

#include <algorithm>

namespace pelko::server {

using propagation::propagateSet;

// The cast carries the number across, so both enumerations must keep the same order from US to
// METER. A value outside that range becomes milliseconds.
quibel::common::DELAYUNIT toCommonDelayUnit(DelayUnitType unit)
{
    return unit >= US && unit <= METER ? static_cast<quibel::common::DELAYUNIT>(unit) : quibel::common::MS;
}

// The same mapping backwards, with the same dependence on matching order and the same fallback to
// milliseconds.
DelayUnitType fromCommonDelayUnit(quibel::common::DELAYUNIT unit)
{
    return unit >= quibel::common::US && unit <= quibel::common::METER ? static_cast<DelayUnitType>(unit) : MS;
}

// Relies on both filter type enumerations listing their types in the same order. A value outside
// the range becomes the 6 dB type instead of being cast.
quibel::common::XOVERTYPE toCommonXOverType(XOverFilterType type)
{
    return type >= XOVER_TYP_OFF && type <= XOVER_TYP_LINKWZ24 ? static_cast<quibel::common::XOVERTYPE>(type)
                                                               : quibel::common::XOVER_SIX_DB;
}

// Reverse of toCommonXOverType; a type outside the known range becomes XOVER_TYP_BUTTER6.
XOverFilterType fromCommonXOverType(quibel::common::XOVERTYPE type)
{
    return type >= quibel::common::XOVER_THRU && type <= quibel::common::XOVER_LINKWITZ_TWENTYFOUR_DB
               ? static_cast<XOverFilterType>(type)
               : XOVER_TYP_BUTTER6;
}

// ---- delay ---------------------------------------------------------------------------------

namespace {

// The temperature matters for distances, since the speed of sound depends on it.
double convert(DelayUnitType from, DelayUnitType to, double value, double temperature)
{
    return quibel::common::convertDelay(toCommonDelayUnit(from), toCommonDelayUnit(to), value,
                                        DelayService::kSampleRate, temperature);
}

// Members that take a new unit from their group keep their own maximum, converted from their own
// milliseconds, so that a member switched to seconds is not left with a maximum of 650 seconds.
void convertMembersMaximum(Delay* delay, DelayUnitType unit, double temperature,
                           propagation::Visited<Delay>& visited)
{
    // A delay can be reached through more than one parent. The visited set handles it once and
    // also ends the walk if the links form a loop.
    if (!visited.insert(delay).second)
        return;
    for (Delay* child : std::vector<Delay*>(delay->childrens())) {
        // Members already in the new unit are skipped, so this must run while they still hold
        // their old one. A member with a maximum of 650 ms that is going to seconds gets 0.65.
        if (child->getUnit() != unit)
            child->setMaxDelay(convert(MS, unit, child->getMaxDelayMS(), temperature), false);
        convertMembersMaximum(child, unit, temperature, visited);
    }
}

// Starts the walk with an empty visited set. The maximum of the delay passed in is not changed,
// only those of the delays below it.
void convertMembersMaximum(Delay* delay, DelayUnitType unit, double temperature)
{
    propagation::Visited<Delay> visited;
    convertMembersMaximum(delay, unit, temperature, visited);
}

} // namespace

DelayService::~DelayService() = default;

Delay* DelayService::create(DelayUnitType unit, double maximumMS)
{
    const auto delay = make<Delay>();
    delay->setBypass(false, false);
    delay->setDelay(0.0, false);
    delay->setUnit(unit, false);
    // Both maxima start as the same number, which fits a delay created in milliseconds. The
    // millisecond one stays as the base from which setUnit derives the other.
    delay->setMaxDelay(maximumMS, false);
    delay->setMaxDelayMS(maximumMS, false);
    delay->setConsistent(true, true);
    delay->setActive(false, false);
    db()->add(delay);
    return delay.get();
}

void DelayService::setBypass(Delay* delay, bool bypass, bool fromDevice)
{
    propagateSet(&Delay::setBypass, delay, bypass, fromDevice);
}

void DelayService::setDelay(Delay* delay, double value, bool fromDevice)
{
    // The limit is the maximum in the delay's current unit: with a maximum of 650, a value of 700
    // becomes 650. Only the upper end is limited here.
    if (delay)
        propagateSet(&Delay::setDelay, delay, std::min(value, delay->getMaxDelay()), fromDevice);
}

double DelayService::temperatureCelsius() const
{
    // Without a stored system setting the conversions work with 0 degrees Celsius, and the
    // settings service is not asked.
    if (!db()->first<SystemSetting>())
        return 0.0;
    return require<SystemSettingService>().getTemperatureCelsius();
}

// Changes the unit while keeping the same delay time, so value and maximum are converted along
// with it. A unit reported by the device is stored alone, without converting either.
void DelayService::setUnit(Delay* delay, DelayUnitType unit, bool fromDevice)
{
    if (!delay)
        return;
    if (!fromDevice) {
        const double temperature = temperatureCelsius();
        if (delay->getUnit() != unit) {
            // The old unit is still set at this point and serves as the source of the conversion:
            // 500 ms turned to seconds gives 0.5.
            const double value = convert(delay->getUnit(), unit, delay->getDelay(), temperature);
            // The maximum is derived from the fixed millisecond figure each time, so repeated unit
            // changes do not pile up rounding errors.
            const double maximum = convert(MS, unit, delay->getMaxDelayMS(), temperature);
            delay->setMaxDelay(maximum, false);
            propagateSet(&Delay::setDelay, delay, std::min(value, maximum), false);
        }
        // Runs even if this delay already has the unit, because members below it may still be on
        // another one.
        convertMembersMaximum(delay, unit, temperature);
    }
    // The unit is written last, since the conversions above and the check of each member compare
    // against the old one.
    propagateSet(&Delay::setUnit, delay, unit, fromDevice);
}

void DelayService::set(Delay* delay, const quibel::common::Delay& record, bool fromDevice)
{
    if (!delay)
        return;
    propagateSet(&Delay::setBypass, delay, record.bypass, fromDevice);
    // The unit has to come before the value. For a target in milliseconds and a record of 0.5 s,
    // setUnit first turns a maximum of 650 into 0.65 and then 0.5 is stored. The other way round,
    // 0.5 would be taken as milliseconds and converted to 0.0005 s.
    setUnit(delay, fromCommonDelayUnit(record.unit), fromDevice);
    propagateSet(&Delay::setDelay, delay, std::min(delay->getMaxDelay(), double(record.value)), fromDevice);
}

// A null delay yields a default record. The value is narrowed from double to float on the way out.
quibel::common::Delay DelayService::get(const Delay* delay) const
{
    quibel::common::Delay record;
    if (!delay)
        return record;
    record.bypass = delay->getBypass();
    record.value = static_cast<float>(delay->getDelay());
    record.unit = toCommonDelayUnit(delay->getUnit());
    return record;
}

// Copies bypass, unit and value through a record. The source's maximum is not part of it, so the
// target limits the value by its own.
void DelayService::transfer(Delay* source, Delay* target)
{
    if (source && target)
        set(target, get(source), false);
}

void DelayService::addChild(Delay* parent, Delay* child)
{
    if (!parent || !child)
        return;
    // The link comes first, so that the parent's consistency is judged with the new child
    // included.
    propagation::link(parent, child);
    propagation::updateConsistent(parent);
}

void DelayService::removeChild(Delay* parent, Delay* child)
{
    if (!parent || !child)
        return;
    // The parent is judged again after the child has gone, as the remaining members may now agree.
    propagation::unlink(parent, child);
    propagation::updateConsistent(parent);
}

void DelayService::destroy(Delay* delay)
{
    if (!delay)
        return;
    // Detaching returns the parents that lost this child. Each has its consistency worked out
    // again before the delay is erased.
    for (Delay* parent : propagation::detach(delay))
        propagation::updateConsistent(parent);
    erase(delay);
}

// ---- crossover -----------------------------------------------------------------------------

XOverFilterService::~XOverFilterService() = default;

XOverFilter* XOverFilterService::create()
{
    const auto xover = make<XOverFilter>();
    // Each crossover gets a delay of its own, with the crossover maximum and not the channel one.
    // It is destroyed together with the crossover.
    xover->setDelay(require<DelayService>().create(MS, DelayService::kXOverMaxDelayMS));
    // The corner frequencies start at the edges of the audible range, 20 Hz and 20 kHz.
    xover->setHpFrequency(20.0, false);
    xover->setLpFrequency(20000.0, false);
    xover->setBypass(false, false);
    xover->setTrim(0.0, false);
    xover->setPolarityInv(false, false);
    db()->add(xover);
    return xover.get();
}

void XOverFilterService::setHpFrequency(XOverFilter* xover, double frequency, bool fromDevice)
{
    propagateSet(&XOverFilter::setHpFrequency, xover, frequency, fromDevice);
}

void XOverFilterService::setLpFrequency(XOverFilter* xover, double frequency, bool fromDevice)
{
    propagateSet(&XOverFilter::setLpFrequency, xover, frequency, fromDevice);
}

void XOverFilterService::setTrim(XOverFilter* xover, double trim, bool fromDevice)
{
    propagateSet(&XOverFilter::setTrim, xover, trim, fromDevice);
}

void XOverFilterService::setHpType(XOverFilter* xover, XOverFilterType type, bool fromDevice)
{
    propagateSet(&XOverFilter::setHpType, xover, type, fromDevice);
}

void XOverFilterService::setLpType(XOverFilter* xover, XOverFilterType type, bool fromDevice)
{
    propagateSet(&XOverFilter::setLpType, xover, type, fromDevice);
}

void XOverFilterService::setBypass(XOverFilter* xover, bool bypass, bool fromDevice)
{
    propagateSet(&XOverFilter::setBypass, xover, bypass, fromDevice);
}

void XOverFilterService::setPolarityInv(XOverFilter* xover, bool inverted, bool fromDevice)
{
    propagateSet(&XOverFilter::setPolarityInv, xover, inverted, fromDevice);
}

// Takes both frequency and type from the record, with an unknown type replaced by the fallback of
// fromCommonXOverType.
void XOverFilterService::setHipass(XOverFilter* xover, const quibel::common::XOver& filter, bool fromDevice)
{
    propagateSet(&XOverFilter::setHpFrequency, xover, filter.frequency, fromDevice);
    propagateSet(&XOverFilter::setHpType, xover, fromCommonXOverType(filter.type), fromDevice);
}

void XOverFilterService::setLopass(XOverFilter* xover, const quibel::common::XOver& filter, bool fromDevice)
{
    propagateSet(&XOverFilter::setLpFrequency, xover, filter.frequency, fromDevice);
    propagateSet(&XOverFilter::setLpType, xover, fromCommonXOverType(filter.type), fromDevice);
}

// Writes both filter edges, polarity and trim. Bypass and the attached delay are not part of it,
// so they keep their values.
void XOverFilterService::set(XOverFilter* xover, const quibel::common::XOver& hipass,
                             const quibel::common::XOver& lopass, bool polarityInv, double trim, bool fromDevice)
{
    propagateSet(&XOverFilter::setHpFrequency, xover, hipass.frequency, fromDevice);
    propagateSet(&XOverFilter::setHpType, xover, fromCommonXOverType(hipass.type), fromDevice);
    propagateSet(&XOverFilter::setLpFrequency, xover, lopass.frequency, fromDevice);
    propagateSet(&XOverFilter::setLpType, xover, fromCommonXOverType(lopass.type), fromDevice);
    propagateSet(&XOverFilter::setPolarityInv, xover, polarityInv, fromDevice);
    propagateSet(&XOverFilter::setTrim, xover, trim, fromDevice);
}

// The flag chooses which edge is returned, high-pass for true and low-pass for false. A null
// crossover yields a default record.
quibel::common::XOver XOverFilterService::get(const XOverFilter* xover, bool hipass) const
{
    if (!xover)
        return {};
    return hipass ? quibel::common::XOver(toCommonXOverType(xover->getHpType()), xover->getHpFrequency())
                  : quibel::common::XOver(toCommonXOverType(xover->getLpType()), xover->getLpFrequency());
}

void XOverFilterService::transfer(XOverFilter* source, XOverFilter* target)
{
    if (!source || !target)
        return;
    set(target, get(source, true), get(source, false), source->getPolarityInv(), source->getTrim(), false);
    // The delay is copied separately because set does not cover it, and it goes through the unit
    // conversion and limit of DelayService.
    require<DelayService>().transfer(source->getDelay(), target->getDelay());
}

void XOverFilterService::addChild(XOverFilter* parent, XOverFilter* child)
{
    if (!parent || !child)
        return;
    // The delays are linked in parallel with their crossovers, so a change to the parent's delay
    // has the same members to reach.
    require<DelayService>().addChild(parent->getDelay(), child->getDelay());
    propagation::link(parent, child);
}

void XOverFilterService::removeChild(XOverFilter* parent, XOverFilter* child)
{
    if (!parent || !child)
        return;
    // Both links made by addChild are undone, the one between the delays and the one between the
    // crossovers.
    require<DelayService>().removeChild(parent->getDelay(), child->getDelay());
    propagation::unlink(parent, child);
}

void XOverFilterService::destroy(XOverFilter* xover)
{
    if (!xover)
        return;
    // The delay was created for this crossover alone, so it goes first, while the crossover can
    // still name it.
    if (Delay* delay = xover->getDelay())
        require<DelayService>().destroy(delay);
    // The crossover is taken out of its links before it is erased.
    propagation::detach(xover);
    erase(xover);
}

} // namespace pelko::server
