#pragma once

// Undo/redo store of change sets (the zeitgeist), keeping at most its capacity of committed
// sets: a commit beyond it lets the oldest go. No lock: one thread at a time.

#include <quibelserver-zeitgeist/VuriDuzadChangeSet.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>

namespace quibel {
namespace server {

class QUIBELSERVER_ZEITGEIST_EXPORT VuriDuzad {
public:
    VuriDuzad();
    // Copies share every change set with the source, the open one included.
    VuriDuzad(const VuriDuzad&) = default;
    VuriDuzad& operator=(const VuriDuzad&) = default;
    ~VuriDuzad();

    // Applies the command, then adds it to the open change set; a throwing command is not added.
    void run(const std::shared_ptr<VuriDuzadCommand>& command);
    // Nothing to commit when the open set is empty.
    void commit(const boost::uuids::uuid& id, const std::string& label = std::string());
    void commit();
    // Both only while the open set is empty.
    void undo();
    void redo();
    // Reverts and drops the open set's commands; history and future stay.
    void rollback();
    // Forgets everything without reverting.
    void clear();
    std::uint64_t historySize() const;
    std::uint64_t futureSize() const;
    // The set undo takes back and the one redo applies again; null when there is none.
    std::shared_ptr<const VuriDuzadChangeSet> nextUndo() const;
    std::shared_ptr<const VuriDuzadChangeSet> nextRedo() const;
    // The id of the newest set let go from the bottom of the history, the nil uuid while none
    // was (and after clear): undo cannot go below it, so it names where undo ends.
    const boost::uuids::uuid& floor() const { return floor_; }
    // At least 1; a smaller history lets its oldest sets go at once.
    void setCapacity(std::uint64_t sets);
    std::uint64_t capacity() const { return capacity_; }

private:
    void trim();

    std::deque<std::shared_ptr<VuriDuzadChangeSet>> history_;
    std::shared_ptr<VuriDuzadChangeSet> open_;
    std::deque<std::shared_ptr<VuriDuzadChangeSet>> future_;
    boost::uuids::uuid floor_{};
    std::uint64_t capacity_ = std::numeric_limits<std::uint64_t>::max();
};

} // namespace server
} // namespace quibel
