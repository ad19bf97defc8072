// Links, consistency tests and the per-type step of the group propagation.

#include <pelko-server/service/Propagation.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pelko::server::propagation {

// The limit itself does not agree, and neither does NaN on either side, because every comparison
// with NaN is false. A block holding NaN therefore never matches its parent.
bool agrees(double a, double b)
{
    return std::fabs(a - b) < kTolerance;
}

namespace {

// The first point of the bank with that index, or null.
template <typename Point, typename Bank>
Point* counterpart(const Bank* bank, std::uint32_t index)
{
    if (!bank)
        return nullptr;
    for (Point* point : bank->eqs()) {
        if (point && point->getIndex() == index)
            return point;
    }
    return nullptr;
}

// A bank without a point of this index adds nothing, so the result can be shorter than the list of
// banks and its positions need not match theirs.
template <typename Point, typename Banks>
std::vector<Point*> counterparts(const Point* point, const Banks& banks)
{
    std::vector<Point*> result;
    for (const auto* bank : banks) {
        if (Point* other = counterpart<Point>(bank, point->getIndex()))
            result.push_back(other);
    }
    return result;
}

// True when there are no children or every one passes; stops at the first that fails.
template <typename Block>
bool allChildrenAgree(const std::vector<Block*>& children, const std::function<bool(const Block&)>& passes)
{
    // A null child counts as a failure and is never dereferenced.
    return std::all_of(children.begin(), children.end(),
                       [&passes](const Block* child) { return child && passes(*child); });
}

// A point's consistency looks at its counterpart in every child bank; a missing one disagrees.
template <typename Point, typename Test>
void updatePoint(Point* point, const Test& agreesWithParent)
{
    if (!point)
        return;
    // Stays true for a point without a bank or whose bank has no child banks, as nothing can
    // contradict it.
    bool result = true;
    if (const auto* bank = point->getBank()) {
        for (const auto* childBank : bank->childrens()) {
            const Point* child = counterpart<Point>(childBank, point->getIndex());
            if (!child || !agreesWithParent(*point, *child)) {
                result = false;
                break;
            }
        }
    }
    point->setConsistent(result, true);
}

} // namespace

// One overload per type lets the same call walk up or down the links of any block type. Whole
// blocks carry their own links, while the point overloads further down derive theirs from the
// banks. The argument is dereferenced unchecked, so it must not be null.
std::vector<Delay*> childrenOf(Delay* block) { return block->childrens(); }
std::vector<Delay*> parentsOf(Delay* block) { return block->parents(); }
std::vector<PeakLimiter*> childrenOf(PeakLimiter* block) { return block->childrens(); }
std::vector<PeakLimiter*> parentsOf(PeakLimiter* block) { return block->parents(); }
std::vector<XOverFilter*> childrenOf(XOverFilter* block) { return block->childrens(); }
std::vector<XOverFilter*> parentsOf(XOverFilter* block) { return block->parents(); }
std::vector<GEQFilterBank*> childrenOf(GEQFilterBank* block) { return block->childrens(); }
std::vector<GEQFilterBank*> parentsOf(GEQFilterBank* block) { return block->parents(); }

// Points have no links of their own: the children are the points with the same index in the child
// banks. Point 3 of a bank with two child banks yields up to two results, and a point outside a
// bank yields none.
std::vector<GEQFilterPoint*> childrenOf(GEQFilterPoint* point)
{
    return point->getBank() ? counterparts(point, point->getBank()->childrens()) : std::vector<GEQFilterPoint*>();
}

std::vector<GEQFilterPoint*> parentsOf(GEQFilterPoint* point)
{
    return point->getBank() ? counterparts(point, point->getBank()->parents()) : std::vector<GEQFilterPoint*>();
}

std::vector<PEQFilterPoint*> childrenOf(PEQFilterPoint* point)
{
    return point->getBank() ? counterparts(point, point->getBank()->childrens()) : std::vector<PEQFilterPoint*>();
}

std::vector<PEQFilterPoint*> parentsOf(PEQFilterPoint* point)
{
    return point->getBank() ? counterparts(point, point->getBank()->parents()) : std::vector<PEQFilterPoint*>();
}

// A delay without children becomes consistent. Otherwise each child must match in bypass, time and
// unit.
void updateConsistent(Delay* block)
{
    if (!block)
        return;
    const Delay& parent = *block;
    block->setConsistent(allChildrenAgree<Delay>(block->childrens(),
                                                 [&parent](const Delay& child) {
                                                     // The child's own flag counts too, so a mismatch two
                                                     // levels down also marks this block. That works only
                                                     // if the children are updated before their parents.
                                                     return child.getConsistent()
                                                         && child.getBypass() == parent.getBypass()
                                                         && agrees(child.getDelay(), parent.getDelay())
                                                         && child.getUnit() == parent.getUnit();
                                                 }),
                         true);
}

// Works from the children upwards like the delay: a limiter group is consistent only if its
// members are consistent themselves and share attack, threshold, release and bypass.
void updateConsistent(PeakLimiter* block)
{
    if (!block)
        return;
    const PeakLimiter& parent = *block;
    block->setConsistent(allChildrenAgree<PeakLimiter>(block->childrens(),
                                                       [&parent](const PeakLimiter& child) {
                                                           return child.getConsistent()
                                                               && agrees(child.getAttack(), parent.getAttack())
                                                               && agrees(child.getThresholdDBu(),
                                                                         parent.getThresholdDBu())
                                                               && agrees(child.getRelease(), parent.getRelease())
                                                               && child.getBypass() == parent.getBypass();
                                                       }),
                         true);
}

// Trim, polarity and bypass of a crossover are the member's own.
void updateConsistent(XOverFilter* block)
{
    if (!block)
        return;
    const XOverFilter& parent = *block;
    // Only the two frequencies and filter types are compared, and the child's own flag is not
    // read, so this looks just one level down.
    block->setConsistent(allChildrenAgree<XOverFilter>(block->childrens(),
                                                       [&parent](const XOverFilter& child) {
                                                           return agrees(child.getHpFrequency(), parent.getHpFrequency())
                                                               && child.getHpType() == parent.getHpType()
                                                               && agrees(child.getLpFrequency(), parent.getLpFrequency())
                                                               && child.getLpType() == parent.getLpType();
                                                       }),
                         true);
}

// Covers the bank's own settings only. Gains and frequencies are judged point by point in the
// overload for GEQFilterPoint, so a bank can be consistent while one of its points is not.
void updateConsistent(GEQFilterBank* block)
{
    if (!block)
        return;
    const GEQFilterBank& parent = *block;
    block->setConsistent(allChildrenAgree<GEQFilterBank>(block->childrens(),
                                                         [&parent](const GEQFilterBank& child) {
                                                             return child.getEnable() == parent.getEnable()
                                                                 && agrees(child.getQuality(), parent.getQuality())
                                                                 && child.getType() == parent.getType();
                                                         }),
                         true);
}

void updateConsistent(GEQFilterPoint* point)
{
    // The index test already holds here, because updatePoint chose the child by that index.
    // Frequency and gain are compared within the tolerance, bypass exactly.
    updatePoint(point, [](const GEQFilterPoint& parent, const GEQFilterPoint& child) {
        return child.getIndex() == parent.getIndex() && child.getBypass() == parent.getBypass()
            && agrees(child.getFrequency(), parent.getFrequency()) && agrees(child.getGain(), parent.getGain());
    });
}

// Besides what a GEQ point compares, the filter type, quality and slope must match, since each PEQ
// point carries its own.
void updateConsistent(PEQFilterPoint* point)
{
    updatePoint(point, [](const PEQFilterPoint& parent, const PEQFilterPoint& child) {
        return child.getIndex() == parent.getIndex() && child.getBypass() == parent.getBypass()
            && child.getEqtype() == parent.getEqtype() && agrees(child.getFrequency(), parent.getFrequency())
            && agrees(child.getGain(), parent.getGain()) && agrees(child.getQuality(), parent.getQuality())
            && child.getSlope() == parent.getSlope();
    });
}

// A delay that is not a number is not 0.0 and so counts as active.
bool delayIsActive(const Delay& delay)
{
    // The comparison with zero is exact and does not use agrees, so even a delay shorter than the
    // tolerance counts as active.
    return !delay.getBypass() && !(delay.getDelay() == 0.0);
}

// Active is derived from bypass and time, so it has to be worked out again after either changes.
// Writing it only when it differs avoids a needless change, and fromDevice passes on where the
// original one came from.
void afterSet(Delay* delay, bool fromDevice)
{
    const bool active = delayIsActive(*delay);
    if (active != delay->getActive())
        delay->setActive(active, fromDevice);
}

void afterSet(PEQFilterPoint* point, bool)
{
    // Without child banks nothing can disagree, so the flag is set at once. With child banks it is
    // left alone here, and updateConsistent has to decide it.
    const PEQFilterBank* bank = point->getBank();
    if (!bank || bank->childrens().empty())
        point->setConsistent(true, true);
}

} // namespace pelko::server::propagation
