/*
 * Holds change sets in three places that read as one timeline: the history from oldest to newest,
 * the open set, and the future from next redo to last. Commands take effect as they are run and
 * gather in the open set, which a commit appends to the history. Undo moves a set from the back of
 * the history to the front of the future, and redo moves it back. Sets beyond the capacity are
 * trimmed after a commit or a capacity change.
 */
#include <quibelserver-zeitgeist/VuriDuzad.h>

#include <quibelserver-common/Uuid.h>

namespace quibel {
namespace server {

VuriDuzadCommand::~VuriDuzadCommand() = default;

VuriDuzadChangeSet::VuriDuzadChangeSet()
    : id_(random_uuid())
{
}

void VuriDuzadChangeSet::set_id(const boost::uuids::uuid id)
{
    id_ = id;
}

void VuriDuzadChangeSet::add(const std::shared_ptr<VuriDuzadCommand>& command)
{
    commands_.push_back(command);
}

void VuriDuzadChangeSet::undo()
{
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
        (*it)->undo();
}

void VuriDuzadChangeSet::redo()
{
    for (const auto& command : commands_)
        command->redo();
}

void VuriDuzadChangeSet::clear()
{
    commands_.clear();
}

bool VuriDuzadChangeSet::empty() const
{
    return commands_.empty();
}

VuriDuzad::VuriDuzad()
    : open_(std::make_shared<VuriDuzadChangeSet>())
{
}

VuriDuzad::~VuriDuzad() = default;

void VuriDuzad::run(const std::shared_ptr<VuriDuzadCommand>& command)
{
    command->redo();
    open_->add(command);
}

void VuriDuzad::commit(const boost::uuids::uuid& id, const std::string& label)
{
    if (open_->empty())
        return;
    open_->set_id(id);
    open_->set_label(label);
    // Emptied before trim, which counts undone sets too: with capacity 3, one set in the history
    // and two undone, the commit leaves two sets and none is let go.
    future_.clear();
    history_.push_back(open_);
    // A new object, since the history now holds the old one: clearing that would empty the set
    // just committed.
    open_ = std::make_shared<VuriDuzadChangeSet>();
    trim();
}

void VuriDuzad::commit()
{
    commit(random_uuid());
}

void VuriDuzad::undo()
{
    // The open commands were applied on top of the history, so a set below them cannot be reverted
    // first.
    if (!open_->empty() || history_.empty())
        return;
    auto set = history_.back();
    history_.pop_back();
    set->undo();
    future_.push_front(set);
}

void VuriDuzad::redo()
{
    if (!open_->empty() || future_.empty())
        return;
    auto set = future_.front();
    future_.pop_front();
    set->redo();
    history_.push_back(set);
}

void VuriDuzad::rollback()
{
    open_->undo();
    open_->clear();
}

void VuriDuzad::clear()
{
    history_.clear();
    open_ = std::make_shared<VuriDuzadChangeSet>();
    future_.clear();
    floor_ = boost::uuids::uuid();
}

std::uint64_t VuriDuzad::historySize() const
{
    return history_.size();
}

std::uint64_t VuriDuzad::futureSize() const
{
    return future_.size();
}

std::shared_ptr<const VuriDuzadChangeSet> VuriDuzad::nextUndo() const
{
    return history_.empty() ? nullptr : history_.back();
}

std::shared_ptr<const VuriDuzadChangeSet> VuriDuzad::nextRedo() const
{
    return future_.empty() ? nullptr : future_.front();
}

void VuriDuzad::setCapacity(std::uint64_t sets)
{
    capacity_ = sets < 1 ? 1 : sets;
    trim();
}

// Undone sets count too: each was committed, and redo brings it back.
void VuriDuzad::trim()
{
    // With A, B and C in the history, D undone and capacity 2, A and B go and the floor ends as
    // B's id.
    while (!history_.empty() && history_.size() + future_.size() > capacity_) {
        floor_ = history_.front()->id();
        history_.pop_front();
    }
    // Runs only once the history is empty. The back holds the sets redo would reach last, so the
    // next redo stays; the floor does not move.
    while (future_.size() > capacity_)
        future_.pop_back();
}

} // namespace server
} // namespace quibel
