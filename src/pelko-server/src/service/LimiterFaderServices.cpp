// Peak limiter and relative fader services.

#include <pelko-server/service/LimiterFaderServices.h>

#include <pelko-server/service/Propagation.h>

#include <quibelcommon-log/Log.h>
#include <quibelcommon-math/Conversions.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pelko::server {

using propagation::propagateSet;

// ---- peak limiter --------------------------------------------------------------------------

PeakLimiterService::~PeakLimiterService() = default;

// Both directions go through RMS volts, so the two thresholds of a limiter are related by the same
// steps.
double PeakLimiterService::dBuToVpk(double dBu)
{
    return quibel::common::calculate_Vrms2Vpk(quibel::common::calculate_dBu2Vrms(dBu));
}

double PeakLimiterService::vpkToDBu(double vpk)
{
    return quibel::common::calculate_Vrms2dBu(quibel::common::calculate_Vpk2Vrms(vpk));
}

// The first comparison also rejects NaN, and the second rejects infinity and values too large for
// a float.
bool PeakLimiterService::validThresholdVpk(double vpk)
{
    return vpk > 0.0 && vpk <= std::numeric_limits<float>::max();
}

PeakLimiter* PeakLimiterService::create()
{
    // The limiter gets all its values before it enters the database, and both thresholds start
    // from the same dBu default.
    const auto limiter = make<PeakLimiter>();
    limiter->setAttack(0.0, false);
    limiter->setBypass(true, false);
    limiter->setRelease(100.0, false);
    limiter->setConsistent(true, true);
    propagateSet(&PeakLimiter::setThresholdDBu, limiter.get(), kDefaultThresholdDBu, false);
    propagateSet(&PeakLimiter::setThresholdVpk, limiter.get(), dBuToVpk(kDefaultThresholdDBu), false);
    db()->add(limiter);
    return limiter.get();
}

// The value is stored as given and only the other unit is derived, so the unit the caller used
// suffers no rounding. The logarithm behind vpkToDBu needs a vpk above zero.
void PeakLimiterService::setThresholdVpk(PeakLimiter* limiter, double vpk, bool fromDevice)
{
    propagateSet(&PeakLimiter::setThresholdVpk, limiter, vpk, fromDevice);
    propagateSet(&PeakLimiter::setThresholdDBu, limiter, vpkToDBu(vpk), fromDevice);
}

void PeakLimiterService::setThresholdDBu(PeakLimiter* limiter, double dBu, bool fromDevice)
{
    propagateSet(&PeakLimiter::setThresholdDBu, limiter, dBu, fromDevice);
    propagateSet(&PeakLimiter::setThresholdVpk, limiter, dBuToVpk(dBu), fromDevice);
}

void PeakLimiterService::setAttack(PeakLimiter* limiter, double attack, bool fromDevice)
{
    propagateSet(&PeakLimiter::setAttack, limiter, attack, fromDevice);
}

void PeakLimiterService::setRelease(PeakLimiter* limiter, double release, bool fromDevice)
{
    propagateSet(&PeakLimiter::setRelease, limiter, release, fromDevice);
}

void PeakLimiterService::setBypass(PeakLimiter* limiter, bool bypass, bool fromDevice)
{
    propagateSet(&PeakLimiter::setBypass, limiter, bypass, fromDevice);
}

// Bypass, attack and release are applied before the threshold is checked, so a bad threshold costs
// only itself and both stored thresholds keep their last values.
void PeakLimiterService::set(PeakLimiter* limiter, const quibel::common::Limiter& record, bool fromDevice)
{
    propagateSet(&PeakLimiter::setBypass, limiter, record.bypass, fromDevice);
    propagateSet(&PeakLimiter::setAttack, limiter, double(record.attack), fromDevice);
    propagateSet(&PeakLimiter::setRelease, limiter, double(record.release), fromDevice);
    // A threshold with no voltage (a garbled record's) would keep the project from loading again.
    if (!validThresholdVpk(dBuToVpk(record.threshold))) {
        QB_LOG_WARNING << "limiter threshold of " << record.threshold << " dBu ignored";
        return;
    }
    // The record carries dBu only, so the voltage is derived here to keep the pair matched.
    propagateSet(&PeakLimiter::setThresholdDBu, limiter, double(record.threshold), fromDevice);
    propagateSet(&PeakLimiter::setThresholdVpk, limiter, dBuToVpk(record.threshold), fromDevice);
}

quibel::common::Limiter PeakLimiterService::get(const PeakLimiter* limiter) const
{
    quibel::common::Limiter record;
    // A null limiter yields a default record.
    if (!limiter)
        return record;
    record.bypass = limiter->getBypass();
    record.threshold = static_cast<float>(limiter->getThresholdDBu());
    record.attack = static_cast<float>(limiter->getAttack());
    record.release = static_cast<float>(limiter->getRelease());
    return record;
}

// Copies by way of the record, so values pass through float and the target derives its own peak
// voltage. Links to parents and children are not part of it.
void PeakLimiterService::transfer(PeakLimiter* source, PeakLimiter* target)
{
    if (source && target)
        set(target, get(source), false);
}

void PeakLimiterService::addChild(PeakLimiter* parent, PeakLimiter* child)
{
    if (parent && child)
        propagation::link(parent, child);
}

void PeakLimiterService::removeChild(PeakLimiter* parent, PeakLimiter* child)
{
    if (parent && child)
        propagation::unlink(parent, child);
}

void PeakLimiterService::destroy(PeakLimiter* limiter)
{
    if (!limiter)
        return;
    // The links go first, while the limiter still exists.
    propagation::detach(limiter);
    erase(limiter);
}

// ---- relative fader ------------------------------------------------------------------------

namespace {

// True for a fader without members.
bool allChildrenGainConsistent(const RelativeFader* fader)
{
    const auto& children = fader->childrens();
    return std::all_of(children.begin(), children.end(),
                       [](const RelativeFader* child) { return child->getGainConsistent(); });
}

// The gains stand in the order of the member list, which destroy relies on when it compares them
// with the stored ones.
std::vector<double> childrenUigains(const RelativeFader* fader)
{
    std::vector<double> gains;
    for (const RelativeFader* child : fader->childrens())
        gains.push_back(child->getUigain());
    return gains;
}

// Only a flag that changes touches its fader: an untouched fader is not published again.
void setGainConsistent(RelativeFader* fader, bool consistent)
{
    if (fader->getGainConsistent() != consistent)
        fader->setGainConsistent(consistent, false);
}

// A member agrees with its groups when its position is their sum.
void updateOwnGainConsistent(RelativeFader* fader)
{
    // With groups at -10 and -5 a member at -15 agrees, while one at -12 does not. The position is
    // compared, not the limited gain, so a sum beyond the range can still be matched.
    setGainConsistent(fader,
                      std::fabs(fader->getUigain() - RelativeFaderService::sumOfGroupGains(fader)) < propagation::kTolerance);
}

// Reads the flags of the members, so the fader's own flag must be up to date before this is
// called.
void updateGroupsGainConsistent(RelativeFader* fader)
{
    for (RelativeFader* group : fader->parents()) {
        group->setGainConsistent(allChildrenGainConsistent(group), false);
        group->notifyChanged(false);
    }
}

// The members agree when they share one mute; a group without members keeps its own.
void updateMuteAgreement(RelativeFader* group)
{
    // Looks only at the mutes of direct members, not at their consistency flags, and does not
    // climb to groups further up. With one member muted and one not, the group keeps its mute and
    // only its flag turns false.
    const auto& children = group->childrens();
    const bool reference = children.empty() ? group->getMute() : children.front()->getMute();
    const bool agreed = std::all_of(children.begin(), children.end(),
                                    [reference](const RelativeFader* child) { return child->getMute() == reference; });
    if (agreed && group->getMute() != reference)
        group->setMute(reference, false);
    if (group->getMuteConsistent() != agreed)
        group->setMuteConsistent(agreed, false);
}

} // namespace

RelativeFaderService::~RelativeFaderService() = default;

// Adds positions, which may lie beyond a group's range. Without groups the sum is 0.
double RelativeFaderService::sumOfGroupGains(const RelativeFader* fader)
{
    double sum = 0.0;
    for (const RelativeFader* group : fader->parents())
        sum += group->getUigain();
    return sum;
}

RelativeFader* RelativeFaderService::create()
{
    const auto fader = make<RelativeFader>();
    fader->setMaxValue(0.0, false);
    fader->setMinValue(-80.0, false);
    fader->setGain(0.0, false);
    fader->setUigain(0.0, false);
    fader->setMute(false, false);
    fader->setMuteConsistent(true, false);
    fader->setGainConsistent(true, false);
    db()->add(fader);
    return fader.get();
}

// A fader holds two values: uigain is the position and may leave the range, gain is what is played
// and stays within it. With a maximum of 0, a request for 5 stores a uigain of 5 and a gain of 0.
void RelativeFaderService::applyGain(RelativeFader* fader, double value, bool fromDevice)
{
    if (fromDevice) {
        fader->setGain(value, true);
        // A device reports a position pushed beyond its range by the groups as the limit: that
        // position stays. Any other value is what the amplifier plays, and the fader shows it.
        const double position = fader->getUigain();
        // With a position of 5 and a maximum of 0, a report of 0 leaves the position at 5, while a
        // report of -3 moves it to -3.
        const bool beyondMax = value >= fader->getMaxValue() && position > fader->getMaxValue();
        const bool beyondMin = value <= fader->getMinValue() && position < fader->getMinValue();
        if (!beyondMax && !beyondMin)
            fader->setUigain(value, true);
        return;
    }
    fader->setUigain(value, false);
    double limited = value > fader->getMaxValue() ? fader->getMaxValue() : value;
    limited = limited < fader->getMinValue() ? fader->getMinValue() : limited;
    fader->setGain(limited, false);
}

void RelativeFaderService::setGain(RelativeFader* fader, double value, bool fromDevice)
{
    // A fresh set for each call, shared by the whole walk below.
    Visited visited;
    walkGain(fader, value, fromDevice, visited);
}

void RelativeFaderService::walkGain(RelativeFader* fader, double value, bool fromDevice, Visited& visited)
{
    // A fader reached by more than one path is handled once, which also ends the walk if the links
    // form a loop.
    if (!fader || !visited.insert(fader).second)
        return;
    const double gainBefore = fader->getGain();
    const double uigainBefore = fader->getUigain();
    applyGain(fader, value, fromDevice);
    // A report that repeats the known state stops here: members are not moved and nobody is
    // notified.
    if (fromDevice && std::fabs(fader->getGain() - gainBefore) < propagation::kTolerance
        && std::fabs(fader->getUigain() - uigainBefore) < propagation::kTolerance)
        return;

    // A member that agreed with its groups takes their new sum; one that did not moves by as much
    // as the group did and keeps its distance: no move changes what a member plays by more than
    // the move.
    const double moved = fader->getUigain() - uigainBefore;
    // Loops over a copy, so the walk does not depend on the member list staying unchanged. By now
    // this fader holds its new position, and the sum taken for each member includes it.
    for (RelativeFader* child : std::vector<RelativeFader*>(fader->childrens())) {
        const double sum = sumOfGroupGains(child);
        // Taking the move off the new sum gives the old one. A group goes from -10 to -4, so moved
        // is 6; with a second group at -5 the sum is -9 and was -15. A member at -15 agreed and
        // goes to -9, one at -12 did not and goes to -6.
        const bool agreed = std::fabs(child->getUigain() - (sum - moved)) < propagation::kTolerance;
        walkGain(child, agreed ? sum : child->getUigain() + moved, fromDevice, visited);
    }

    // A fader with groups is judged by its own distance from their sum, a top fader by the flags
    // of its members. This comes after the members have moved, so their flags are current.
    if (!fader->parents().empty()) {
        updateOwnGainConsistent(fader);
    } else {
        fader->setGainConsistent(allChildrenGainConsistent(fader), false);
        updateChildrenGains(fader);
    }
    // Runs after the fader's own flag is set, because each group's flag is built from it. It
    // covers all groups of the fader, not only the one the walk came from.
    for (RelativeFader* group : fader->parents()) {
        group->setGainConsistent(allChildrenGainConsistent(group), false);
        updateChildrenGains(group);
        group->notifyChanged(fromDevice);
    }
    fader->notifyChanged(fromDevice);
}

// Changes the bound only; the stored gain is not limited again until the next gain is applied.
void RelativeFaderService::setMinValue(RelativeFader* fader, double value)
{
    if (!fader)
        return;
    fader->setMinValue(value, false);
    fader->notifyChanged(false);
}

void RelativeFaderService::setMaxValue(RelativeFader* fader, double value)
{
    if (!fader)
        return;
    fader->setMaxValue(value, false);
    fader->notifyChanged(false);
}

// The group keeps a copy of its members' positions, so this must be called whenever a member
// moves, joins or leaves.
void RelativeFaderService::updateChildrenGains(RelativeFader* fader)
{
    fader->setChildrenGains(childrenUigains(fader), false);
}

void RelativeFaderService::setMute(RelativeFader* fader, bool mute, bool fromDevice)
{
    Visited visited;
    walkMute(fader, mute, fromDevice, visited);
}

// Mutes downwards first and then lets the groups above judge the result. Each fader is walked once
// for a call, however many groups lead to it.
void RelativeFaderService::walkMute(RelativeFader* fader, bool mute, bool fromDevice, Visited& visited)
{
    if (!fader || !visited.insert(fader).second)
        return;
    fader->setMute(mute, fromDevice);
    if (fader->childrens().empty()) {
        // Set as requested, it would be told again each time the mute is reported.
        if (!fader->getMuteConsistent())
            fader->setMuteConsistent(true, false);
    } else {
        for (RelativeFader* child : std::vector<RelativeFader*>(fader->childrens())) {
            // Set here as well as in the walk, so a member already visited still receives the
            // mute.
            child->setMute(mute, fromDevice);
            walkMute(child, mute, fromDevice, visited);
        }
    }
    // The members below are done by now, so the groups see their final mutes and flags.
    for (RelativeFader* group : fader->parents()) {
        updateMuteConsistent(group, fromDevice);
        group->notifyChanged(fromDevice);
    }
    fader->notifyChanged(fromDevice);
}

void RelativeFaderService::updateMuteConsistent(RelativeFader* fader, bool fromDevice)
{
    Visited visited;
    updateMuteConsistent(fader, fromDevice, visited);
}

// Climbs from a group to its own groups, judging each once. Unlike updateMuteAgreement it also
// needs the members to be consistent themselves, so a disagreement deep down shows at every level
// on the way up.
void RelativeFaderService::updateMuteConsistent(RelativeFader* fader, bool fromDevice, Visited& visited)
{
    if (!visited.insert(fader).second)
        return;
    const auto& children = fader->childrens();
    // A group without members keeps its mute and flag, and the climb ends here.
    if (children.empty())
        return;
    const bool reference = children.front()->getMute();
    // Starts from the first member's own flag, as the loop begins with the second.
    bool result = children.front()->getMuteConsistent();
    for (std::size_t i = 1; i < children.size(); ++i) {
        if (!children[i]->getMuteConsistent() || children[i]->getMute() != reference)
            result = false;
    }
    // The group takes over the mute only when its members agree; otherwise its last mute stays and
    // just the flag changes.
    if (result)
        fader->setMute(reference, fromDevice);
    fader->setMuteConsistent(result, fromDevice);
    // Comes last, because the groups above read the mute and flag set just before.
    for (RelativeFader* group : fader->parents())
        updateMuteConsistent(group, fromDevice, visited);
}

// Joining moves no fader: the positions stay and only the flags, the group's copy of the gains and
// the group's mute are brought up to date. followGroups is the call that moves a member to the
// sum.
void RelativeFaderService::addChild(RelativeFader* group, RelativeFader* fader)
{
    if (!group || !fader)
        return;
    propagation::link(group, fader);
    updateChildrenGains(group);
    // The member's flag has to be settled before its groups read it in the next call.
    updateOwnGainConsistent(fader);
    updateGroupsGainConsistent(fader);
    updateMuteAgreement(group);
    group->notifyChanged(false);
    fader->notifyChanged(false);
}

void RelativeFaderService::removeChild(RelativeFader* group, RelativeFader* fader)
{
    if (!group || !fader)
        return;
    propagation::unlink(group, fader);
    updateChildrenGains(group);
    // After the unlink the group is no longer among the fader's parents, so
    // updateGroupsGainConsistent would not reach it.
    group->setGainConsistent(allChildrenGainConsistent(group), false);
    updateOwnGainConsistent(fader);
    updateGroupsGainConsistent(fader);
    updateMuteAgreement(group);
    group->notifyChanged(false);
    fader->notifyChanged(false);
}

// Gives up the distance the fader had from its groups. The move goes through setGain, so its own
// members move too, and a fader without groups ends at 0.
void RelativeFaderService::followGroups(RelativeFader* fader)
{
    if (!fader)
        return;
    setGain(fader, sumOfGroupGains(fader), false);
    for (RelativeFader* group : fader->parents())
        group->setGainConsistent(allChildrenGainConsistent(group), false);
}

// Steps from the member's position rather than its limited gain: a sum beyond the member's range
// is then still reached, so the repeating step ends once the member agrees with its groups.
void RelativeFaderService::resolveErrorsStep(RelativeFader* group)
{
    // Moves each member towards the sum of all its groups, by at most kResolveStep a call. A
    // member 2.5 steps away needs three calls while its groups stand still: two full steps, then
    // the rest.
    if (!group)
        return;
    for (RelativeFader* child : std::vector<RelativeFader*>(group->childrens())) {
        const double target = sumOfGroupGains(child);
        const double position = child->getUigain();
        const double distance = target - position;
        // The last step lands on the target itself, so it cannot overshoot and swing back and
        // forth.
        double next = target;
        if (std::fabs(distance) > kResolveStep)
            next = distance > 0 ? position + kResolveStep : position - kResolveStep;
        setGain(child, next, false);
    }
}

// Copies position and gain separately instead of going through applyGain, so a position beyond the
// range arrives as it is. The range is not copied, and the target's members and groups are not
// moved.
void RelativeFaderService::transfer(RelativeFader* source, RelativeFader* target)
{
    if (!source || !target)
        return;
    target->setMute(source->getMute(), false);
    target->setMuteConsistent(source->getMuteConsistent(), false);
    target->setUigain(source->getUigain(), false);
    // Set to true whatever the source has; the source's flag was judged against its own groups.
    target->setGainConsistent(true, false);
    target->setGain(source->getGain(), false);
    target->notifyChanged(false);
}

void RelativeFaderService::destroy(RelativeFader* fader)
{
    if (!fader)
        return;
    // Once detached, the fader no longer tells who its relatives were, which is why the code below
    // goes through all remaining faders.
    propagation::detach(fader);
    erase(fader);
    // Fetched after the erase, so the destroyed fader is not in the list.
    const auto left = db()->all<RelativeFader>();
    // A member is judged against the groups it has left, and before the groups that read its flag.
    for (RelativeFader* other : left)
        if (!other->parents().empty())
            updateOwnGainConsistent(other);
    for (RelativeFader* other : left) {
        // Top faders only; those with groups were judged in the loop before, and their flags are
        // read here.
        if (other->parents().empty())
            setGainConsistent(other, allChildrenGainConsistent(other));
        // Stores the gains only where the list differs, so a fader that was not related to the
        // destroyed one keeps its copy untouched.
        if (other->getChildrenGains() != childrenUigains(other))
            updateChildrenGains(other);
        updateMuteAgreement(other);
        other->notifyChanged(false);
    }
}

} // namespace pelko::server
