#pragma once
// How a group block drives the same block of its member channels: a requested value flows down
// to the children, a device value stays where it was reported, and every parent then recomputes
// whether its children still agree with it. Used by the processing-block services only, on the
// entity worker.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>

#include <unordered_set>
#include <vector>

namespace pelko::server::propagation {

// Two doubles agree when they differ by strictly less than this.
constexpr double kTolerance = 0.01;
PELKO_SERVER_EXPORT bool agrees(double a, double b);

// The blocks a block drives and the blocks that drive it. An EQ point has no links of its own:
// its counterparts are the points of the same index in the child (or parent) banks of its bank,
// and a bank without such a point contributes nothing.
#define PELKO_PROPAGATION_LINKS(Block)                                                             \
    PELKO_SERVER_EXPORT std::vector<Block*> childrenOf(Block* block);                              \
    PELKO_SERVER_EXPORT std::vector<Block*> parentsOf(Block* block);                               \
    /* Stores, as a device value, whether every child agrees with the block. */                    \
    PELKO_SERVER_EXPORT void updateConsistent(Block* block);
PELKO_PROPAGATION_LINKS(Delay)
PELKO_PROPAGATION_LINKS(PeakLimiter)
PELKO_PROPAGATION_LINKS(XOverFilter)
PELKO_PROPAGATION_LINKS(GEQFilterBank)
PELKO_PROPAGATION_LINKS(GEQFilterPoint)
PELKO_PROPAGATION_LINKS(PEQFilterPoint)
#undef PELKO_PROPAGATION_LINKS

// The points' consistency by its own name; a missing counterpart counts as a disagreement.
inline void updatePointConsistent(GEQFilterPoint* point) { updateConsistent(point); }
inline void updatePointConsistent(PEQFilterPoint* point) { updateConsistent(point); }

// What a block does right after a value was stored on it: a delay keeps its active flag, a PEQ
// point of a bank that drives nothing is consistent by definition; the others do nothing.
PELKO_SERVER_EXPORT bool delayIsActive(const Delay& delay);
PELKO_SERVER_EXPORT void afterSet(Delay* delay, bool fromDevice);
PELKO_SERVER_EXPORT void afterSet(PEQFilterPoint* point, bool fromDevice);
inline void afterSet(PelkoEntity*, bool) {}

// The blocks one propagation has reached: a link back to one of them (which the product never
// makes) ends there instead of recursing without end.
template <typename Block>
using Visited = std::unordered_set<const Block*>;

template <typename Block, typename Param, typename Value>
void propagateSet(void (Block::*setter)(Param, bool), Block* block, const Value& value, bool fromDevice,
                  Visited<Block>& visited)
{
    if (!block || !visited.insert(block).second)
        return;
    (block->*setter)(value, fromDevice);
    afterSet(block, fromDevice);
    if (!fromDevice) {
        for (Block* child : childrenOf(block))
            propagateSet(setter, child, value, false, visited);
    }
    for (Block* parent : parentsOf(block))
        updateConsistent(parent);
}

// Stores the value on the block with the entity setter, then hands a requested value down to
// every child the same way; every parent recomputes its consistency.
template <typename Block, typename Param, typename Value>
void propagateSet(void (Block::*setter)(Param, bool), Block* block, const Value& value, bool fromDevice)
{
    Visited<Block> visited;
    propagateSet(setter, block, value, fromDevice, visited);
}

// Both directions of a group link; nothing is recomputed here.
template <typename Block>
void link(Block* parent, Block* child)
{
    parent->addChildren(child);
    child->addParent(parent);
}

template <typename Block>
void unlink(Block* parent, Block* child)
{
    parent->removeChildren(child);
    child->removeParent(parent);
}

// Takes the block out of every link before it is deleted; returns its former parents.
template <typename Block>
std::vector<Block*> detach(Block* block)
{
    const std::vector<Block*> children = block->childrens();
    const std::vector<Block*> parents = block->parents();
    for (Block* child : children)
        child->removeParent(block);
    for (Block* parent : parents)
        parent->removeChildren(block);
    return parents;
}

} // namespace pelko::server::propagation
