// Graphic and parametric equaliser services.

#include <pelko-server/service/EqualiserServices.h>

#include <pelko-server/service/Propagation.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace pelko::server {

using propagation::propagateSet;

namespace {

// The position is also the index of the point in a new bank, so index 17 is the 1000 Hz band.
constexpr std::array<double, 31> kIsoCentres = {20,   25,   31.5, 40,   50,   63,    80,    100,   125,   160,  200,
                                                250,  315,  400,  500,  630,  800,   1000,  1250,  1600,  2000, 2500,
                                                3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
// Start frequencies by point index, wrapping round after the sixth.
constexpr std::array<double, 6> kPeqFrequencies = {50, 100, 500, 1000, 5000, 10000};

// A value below the low bound becomes it; otherwise the smaller of the value and the high bound.
double limit(double value, double low, double high)
{
    return value < low ? low : std::min(value, high);
}

// These types have a lower quality limit than the others and count as active even at zero gain.
bool isPassFilter(PEQFilterType type)
{
    return type == HIPASS || type == LOPASS || type == ALLPASS;
}

// The first point of the bank with that index, or null.
template <typename Point, typename Bank>
Point* pointWithIndex(const Bank* bank, std::uint32_t index)
{
    for (Point* point : bank->eqs()) {
        if (point && point->getIndex() == index)
            return point;
    }
    return nullptr;
}

// Every point of the bank is deleted with it; a deleted bank no longer drives or follows anything.
template <typename Bank>
std::vector<Bank*> detachAndCollect(Bank* bank, std::vector<boost::uuids::uuid>& ids)
{
    // Ids are gathered while the bank and its points still exist, the bank's last. The caller
    // deletes by id afterwards and never walks a list that is shrinking under it.
    for (const auto* point : bank->eqs()) {
        if (point)
            ids.push_back(point->id());
    }
    ids.push_back(bank->id());
    return propagation::detach(bank);
}

} // namespace

// The shared value types keep one peaking type, so SYMMETRICAL_Q comes back as PEQ.
quibel::common::EQTYPE toCommonEqType(PEQFilterType type)
{
    using namespace quibel::common;
    switch (type) {
    case PEQ:
    case SYMMETRICAL_Q: return EQ_PEQ;
    case LOSHELV: return EQ_LOSHELV;
    case HISHELV: return EQ_HISHELV;
    case HIPASS: return EQ_HIPASS;
    case LOPASS: return EQ_LOPASS;
    case ALLPASS: return EQ_ALLPASS;
    case PROPORTIONAL_Q: return EQ_PROPORTIONAL_Q;
    case CONSTANT_Q: return EQ_CONSTANT_Q;
    case BANDPASS: return EQ_BANDPASS;
    case NOTCH: return EQ_NOTCH;
    // A value outside the enum ends up as an all-pass, in this direction and in the other.
    default: return EQ_ALLPASS;
    }
}

// Undoes toCommonEqType for each type it knows apart from SYMMETRICAL_Q, which has no counterpart
// of its own among the shared types.
PEQFilterType fromCommonEqType(quibel::common::EQTYPE type)
{
    using namespace quibel::common;
    switch (type) {
    case EQ_PEQ: return PEQ;
    case EQ_LOSHELV: return LOSHELV;
    case EQ_HISHELV: return HISHELV;
    case EQ_HIPASS: return HIPASS;
    case EQ_LOPASS: return LOPASS;
    case EQ_ALLPASS: return ALLPASS;
    case EQ_PROPORTIONAL_Q: return PROPORTIONAL_Q;
    case EQ_CONSTANT_Q: return CONSTANT_Q;
    case EQ_BANDPASS: return BANDPASS;
    case EQ_NOTCH: return NOTCH;
    default: return ALLPASS;
    }
}

// Slopes other than 6 and 12 dB become the null slope, here and on the way back.
quibel::common::SLOPETYPE toCommonSlopeType(PEQSlopeType slope)
{
    switch (slope) {
    case SIX_DB_SLOPE: return quibel::common::SLOPE_SIX_DB_SLOPE;
    case TWELVE_DB_SLOPE: return quibel::common::SLOPE_TWELVE_DB_SLOPE;
    default: return quibel::common::SLOPE_NULL_SLOPE;
    }
}

PEQSlopeType fromCommonSlopeType(quibel::common::SLOPETYPE slope)
{
    switch (slope) {
    case quibel::common::SLOPE_SIX_DB_SLOPE: return SIX_DB_SLOPE;
    case quibel::common::SLOPE_TWELVE_DB_SLOPE: return TWELVE_DB_SLOPE;
    default: return NULL_SLOPE;
    }
}

// ---- graphic equaliser ---------------------------------------------------------------------

GEQFilterBankService::~GEQFilterBankService() = default;

// The active flag is derived from the points, so it is worked out afresh after a load instead of
// relying on the stored one.
void GEQFilterBankService::loaded()
{
    for (GEQFilterBank* bank : db()->all<GEQFilterBank>())
        updateActiveFlag(bank);
}

GEQFilterBank* GEQFilterBankService::create()
{
    return createISO31Bank();
}

// Builds a flat bank of 31 points, one for each centre frequency. The setters are called directly
// on the entities, as nothing is linked to a new bank yet. With all gains at 0 no point makes the
// bank active.
GEQFilterBank* GEQFilterBankService::createISO31Bank()
{
    const auto bank = make<GEQFilterBank>();
    bank->setQuality(4.3, false);
    bank->setEnable(true, false);
    for (std::uint32_t i = 0; i < kIsoCentres.size(); ++i) {
        const auto point = make<GEQFilterPoint>();
        point->setIndex(i, false);
        point->setBypass(false, false);
        point->setGain(0.0, false);
        point->setBank(bank.get());
        point->setFrequency(kIsoCentres[i], false);
        db()->add(point);
        bank->addEq(point.get());
    }
    db()->add(bank);
    // The local shared pointer ends here, so the raw pointer returned relies on the database
    // holding the bank.
    return bank.get();
}

void GEQFilterBankService::setQuality(GEQFilterBank* bank, double quality, bool fromDevice)
{
    propagateSet(&GEQFilterBank::setQuality, bank, quality, fromDevice);
}

void GEQFilterBankService::setType(GEQFilterBank* bank, GEQFilterType type, bool fromDevice)
{
    propagateSet(&GEQFilterBank::setType, bank, type, fromDevice);
}

void GEQFilterBankService::setEnable(GEQFilterBank* bank, bool enable, bool fromDevice)
{
    propagateSet(&GEQFilterBank::setEnable, bank, enable, fromDevice);
    // Enable is part of the active rule, unlike quality and type, whose setters leave the flag
    // alone.
    updateActiveFlag(bank);
}

// A bank is active when it is enabled and at least one point is not bypassed and has a gain other
// than 0. With 30 points at 0 dB and one at 3 dB it is active, and bypassing that one point clears
// the flag.
void GEQFilterBankService::updateActiveFlag(GEQFilterBank* bank)
{
    if (!bank)
        return;
    const auto& points = bank->eqs();
    const bool active = bank->getEnable() && std::any_of(points.begin(), points.end(), [](const GEQFilterPoint* p) {
                            return p && !p->getBypass() && p->getGain() != 0.0;
                        });
    // With no change the children are not visited either.
    if (active == bank->getActive())
        return;
    bank->setActive(active, false);
    // Children take the parent's result and are not judged by their own points. Only direct
    // children are reached from here.
    for (GEQFilterBank* child : bank->childrens()) {
        if (child && child->getActive() != active)
            child->setActive(active, false);
    }
}

// Only the gains go to 0, while bypass, frequency and the bank's settings stay. Each setGain also
// refreshes the active flag, so no separate update is needed.
void GEQFilterBankService::flatten(GEQFilterBank* bank)
{
    if (!bank)
        return;
    auto& points = require<GEQFilterPointService>();
    for (GEQFilterPoint* point : bank->eqs())
        points.setGain(point, 0.0, false);
}

// Copies the bank's settings, then the points by index rather than by position in the list. A
// source point whose index the target lacks is skipped, since the point transfer ignores a null
// target.
void GEQFilterBankService::transfer(GEQFilterBank* source, GEQFilterBank* target)
{
    if (!source || !target)
        return;
    setQuality(target, source->getQuality(), false);
    setType(target, source->getType(), false);
    propagateSet(&GEQFilterBank::setEnable, target, source->getEnable(), false);
    // Reckoned with the target's old gains at this moment. The point transfers below refresh it as
    // they change gain and bypass.
    updateActiveFlag(target);
    auto& points = require<GEQFilterPointService>();
    for (GEQFilterPoint* point : source->eqs()) {
        if (point)
            points.transfer(point, pointWithIndex<GEQFilterPoint>(target, point->getIndex()));
    }
}

void GEQFilterBankService::addChild(GEQFilterBank* parent, GEQFilterBank* child)
{
    if (parent && child)
        propagation::link(parent, child);
}

void GEQFilterBankService::removeChild(GEQFilterBank* parent, GEQFilterBank* child)
{
    if (parent && child)
        propagation::unlink(parent, child);
}

void GEQFilterBankService::destroy(GEQFilterBank* bank)
{
    if (!bank)
        return;
    std::vector<boost::uuids::uuid> ids;
    // The returned parents are not needed here: graphic points have no consistency to recheck,
    // unlike the parametric ones.
    detachAndCollect(bank, ids);
    for (const auto& id : ids)
        db()->deleteEntity(id);
}

GEQFilterPointService::~GEQFilterPointService() = default;

// The gain is taken as given, without the range limit that parametric points have. The flag update
// comes after the new value is stored because it reads the points.
void GEQFilterPointService::setGain(GEQFilterPoint* point, double gain, bool fromDevice)
{
    if (!point)
        return;
    propagateSet(&GEQFilterPoint::setGain, point, gain, fromDevice);
    require<GEQFilterBankService>().updateActiveFlag(point->getBank());
}

void GEQFilterPointService::setBypass(GEQFilterPoint* point, bool bypass, bool fromDevice)
{
    if (!point)
        return;
    propagateSet(&GEQFilterPoint::setBypass, point, bypass, fromDevice);
    require<GEQFilterBankService>().updateActiveFlag(point->getBank());
}

// Frequency has no part in the active rule, so the flag is not touched.
void GEQFilterPointService::setFrequency(GEQFilterPoint* point, double frequency, bool fromDevice)
{
    propagateSet(&GEQFilterPoint::setFrequency, point, frequency, fromDevice);
}

void GEQFilterPointService::transfer(GEQFilterPoint* source, GEQFilterPoint* target)
{
    if (!source || !target)
        return;
    setGain(target, source->getGain(), false);
    setBypass(target, source->getBypass(), false);
    setFrequency(target, source->getFrequency(), false);
}

// ---- parametric equaliser ------------------------------------------------------------------

PEQFilterBankService::~PEQFilterBankService() = default;

// Six points, which use each of the start frequencies once, from 50 to 10000 Hz.
PEQFilterBank* PEQFilterBankService::createSpeakerEq()
{
    return createBank(6);
}

// Five points, so the start frequencies end at 5000 Hz.
PEQFilterBank* PEQFilterBankService::createPEQ()
{
    return createBank(5);
}

// All points start as peaking filters with zero gain and no bypass, so a new bank does not alter
// the sound.
PEQFilterBank* PEQFilterBankService::createBank(std::size_t count)
{
    const auto bank = make<PEQFilterBank>();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto point = make<PEQFilterPoint>();
        point->setIndex(i, false);
        point->setBypass(false, false);
        point->setBypassBackup(false, false);
        point->setQuality(0.707, false);
        point->setGain(0.0, false);
        point->setSlope(SIX_DB_SLOPE, false);
        point->setEqtype(PEQ, false);
        point->setFrequency(kPeqFrequencies[i % kPeqFrequencies.size()], false);
        point->setBank(bank.get());
        point->setConsistent(true, false);
        db()->add(point);
        bank->addEq(point.get());
    }
    bank->setBypass(false, false);
    db()->add(bank);
    return bank.get();
}

// Bypassing saves each point's own bypass in its backup and then bypasses the point; releasing
// restores it. With one point bypassed and another not, both are bypassed meanwhile, and
// afterwards the first is still bypassed and the second is not. Reports from the device are
// ignored, since they would overwrite those choices.
void PEQFilterBankService::setBypass(PEQFilterBank* bank, bool bypass, bool fromDevice)
{
    if (!bank || fromDevice)
        return;
    auto& points = require<PEQFilterPointService>();
    // The bank keeps its previous bypass through the loop, so the points' backups are not overwritten.
    for (PEQFilterPoint* point : bank->eqs()) {
        if (!point)
            continue;
        bool pointBypass = point->getBypassBackup();
        if (bypass) {
            // Has to happen before the point's bypass is overwritten below.
            points.setBypassBackup(point, point->getBypass(), false);
            pointBypass = true;
        }
        // On release the bank still reads as bypassed, so this call writes the backup again, with
        // the value just read from it.
        points.setBypass(point, pointBypass, false);
    }
    bank->setBypass(bypass, false);
}

void PEQFilterBankService::flatten(PEQFilterBank* bank)
{
    if (!bank)
        return;
    auto& points = require<PEQFilterPointService>();
    for (PEQFilterPoint* point : bank->eqs()) {
        if (!point)
            continue;
        // High-pass and low-pass filters shape the sound even at zero gain, so they have to become
        // peaking ones. An all-pass leaves the level alone and keeps its type, which also keeps
        // the bank active while that point is not bypassed.
        if (point->getEqtype() == HIPASS || point->getEqtype() == LOPASS)
            points.setEqtype(point, PEQ, false);
        // Comes after the type change because setGain refreshes the active flag and setEqtype does
        // not. The other way round, the old pass filter would still be counted.
        points.setGain(point, 0.0, false);
    }
}

// Copies points with equal indexes only. The bypass of the bank itself is not carried over.
void PEQFilterBankService::transfer(PEQFilterBank* source, PEQFilterBank* target)
{
    if (!source || !target)
        return;
    auto& points = require<PEQFilterPointService>();
    for (PEQFilterPoint* point : source->eqs()) {
        if (point)
            points.transfer(point, pointWithIndex<PEQFilterPoint>(target, point->getIndex()));
    }
}

void PEQFilterBankService::addChild(PEQFilterBank* parent, PEQFilterBank* child)
{
    if (!parent || !child)
        return;
    propagation::link(parent, child);
    // The consistency of the parent's points depends on which children are linked, so it is
    // rechecked after the link is made, and likewise after one is removed.
    for (PEQFilterPoint* point : parent->eqs())
        propagation::updatePointConsistent(point);
}

void PEQFilterBankService::removeChild(PEQFilterBank* parent, PEQFilterBank* child)
{
    if (!parent || !child)
        return;
    propagation::unlink(parent, child);
    for (PEQFilterPoint* point : parent->eqs())
        propagation::updatePointConsistent(point);
}

void PEQFilterBankService::destroy(PEQFilterBank* bank)
{
    if (!bank)
        return;
    std::vector<boost::uuids::uuid> ids;
    // The former parents are rechecked once the bank is detached, so that it no longer counts in
    // their points' consistency.
    for (PEQFilterBank* parent : detachAndCollect(bank, ids)) {
        for (PEQFilterPoint* point : parent->eqs())
            propagation::updatePointConsistent(point);
    }
    for (const auto& id : ids)
        db()->deleteEntity(id);
}

PEQFilterPointService::~PEQFilterPointService() = default;

double PEQFilterPointService::limitFrequency(double frequency)
{
    return limit(frequency, 20.0, 20000.0);
}

double PEQFilterPointService::limitGain(double gain)
{
    // A gain of 15 becomes 12, and one of -30 becomes -18.
    return limit(gain, -18.0, 12.0);
}

// The upper limit depends on the type: a quality of 10 stays 10 for a peaking filter but becomes 2
// for a low-pass. The lower limit of 0.4 is the same for both.
double PEQFilterPointService::limitQuality(double quality, PEQFilterType type)
{
    return limit(quality, 0.4, isPassFilter(type) ? 2.0 : 40.0);
}

void PEQFilterPointService::setFrequency(PEQFilterPoint* point, double frequency, bool fromDevice)
{
    propagateSet(&PEQFilterPoint::setFrequency, point, limitFrequency(frequency), fromDevice);
}

void PEQFilterPointService::setGain(PEQFilterPoint* point, double gain, bool fromDevice)
{
    if (!point)
        return;
    propagateSet(&PEQFilterPoint::setGain, point, limitGain(gain), fromDevice);
    updateActiveFlag(point);
}

void PEQFilterPointService::setQuality(PEQFilterPoint* point, double quality, bool fromDevice)
{
    if (!point)
        return;
    // Limited by the type the point has now, so a caller changing both must set the type first.
    propagateSet(&PEQFilterPoint::setQuality, point, limitQuality(quality, point->getEqtype()), fromDevice);
}

void PEQFilterPointService::setEqtype(PEQFilterPoint* point, PEQFilterType type, bool fromDevice)
{
    if (!point)
        return;
    if (isPassFilter(point->getEqtype()) && point->getSlope() == TWELVE_DB_SLOPE && point->getQuality() > 2.0)
        setQuality(point, 2.0, false);
    propagateSet(&PEQFilterPoint::setEqtype, point, type, fromDevice);
}

void PEQFilterPointService::setSlope(PEQFilterPoint* point, PEQSlopeType slope, bool fromDevice)
{
    propagateSet(&PEQFilterPoint::setSlope, point, slope, fromDevice);
}

void PEQFilterPointService::setBypass(PEQFilterPoint* point, bool bypass, bool fromDevice)
{
    if (!point)
        return;
    // While the whole bank is bypassed, the point's own choice is what un-bypassing restores; the
    // device then reports the bank's bypass, not the point's own.
    if (!fromDevice && point->getBank() && point->getBank()->getBypass())
        setBypassBackup(point, bypass, fromDevice);
    propagateSet(&PEQFilterPoint::setBypass, point, bypass, fromDevice);
    updateActiveFlag(point);
}

void PEQFilterPointService::setBypassBackup(PEQFilterPoint* point, bool bypass, bool fromDevice)
{
    propagateSet(&PEQFilterPoint::setBypassBackup, point, bypass, fromDevice);
}

// Applies a whole set of values in a fixed order. Frequency, gain and quality are limited as in
// the single setters, but the gain is written directly so that the active flag is refreshed once,
// after it.
void PEQFilterPointService::set(PEQFilterPoint* point, const quibel::common::ParametricEq& eq, bool fromDevice)
{
    if (!point)
        return;
    setBypass(point, eq.bypass, fromDevice);
    setEqtype(point, fromCommonEqType(eq.type), fromDevice);
    propagateSet(&PEQFilterPoint::setFrequency, point, limitFrequency(eq.frequency), fromDevice);
    propagateSet(&PEQFilterPoint::setGain, point, limitGain(eq.gain), fromDevice);
    // Needs the new type and gain in place, as both decide whether the point counts. The refresh
    // inside setBypass above still saw the old ones.
    updateActiveFlag(point);
    // Reads the type that was just set: a quality of 5 arriving with a low-pass is stored as 2.
    propagateSet(&PEQFilterPoint::setQuality, point, limitQuality(eq.quality, point->getEqtype()), fromDevice);
    propagateSet(&PEQFilterPoint::setSlope, point, fromCommonSlopeType(eq.slope), fromDevice);
}

// A null point gives a default-constructed value.
quibel::common::ParametricEq PEQFilterPointService::get(const PEQFilterPoint* point) const
{
    if (!point)
        return {};
    return quibel::common::ParametricEq(point->getBypass(), toCommonEqType(point->getEqtype()), point->getFrequency(),
                                        point->getGain(), point->getQuality(), toCommonSlopeType(point->getSlope()));
}

void PEQFilterPointService::transfer(PEQFilterPoint* source, PEQFilterPoint* target)
{
    // The values pass through the shared types, so a SYMMETRICAL_Q source arrives as PEQ, and they
    // are limited again on the way in.
    if (source && target)
        set(target, get(source), false);
}

// Here a pass filter counts even at zero gain, and there is no enable switch to check. A bypassed
// bank comes out inactive because its points are all bypassed. Unlike the graphic version, this
// one does not hand the result to the children.
void PEQFilterPointService::updateActiveFlag(PEQFilterPoint* point)
{
    PEQFilterBank* bank = point ? point->getBank() : nullptr;
    if (!bank)
        return;
    const auto& points = bank->eqs();
    const bool active = std::any_of(points.begin(), points.end(), [](const PEQFilterPoint* p) {
        return p && !p->getBypass() && (p->getGain() != 0.0 || isPassFilter(p->getEqtype()));
    });
    if (active != bank->getActive())
        bank->setActive(active, false);
}

} // namespace pelko::server
