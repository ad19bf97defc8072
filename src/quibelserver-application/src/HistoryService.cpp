/*
 * Runs commands as undoable units, replays them, and remembers at which unit the project was last
 * saved. New work enters through run(), which either joins it to the previous step of the same
 * gesture or commits a unit of its own. Undo and redo share replay(), which asks the unit's
 * commands for refusals before it touches anything. The saved point is a unit id compared with the
 * current position, so undoing back to it makes the project count as saved again.
 */
#include <quibelserver-application/HistoryService.h>

#include <quibelserver-application/FrameworkServices.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-zeitgeist/VuriDuzad.h>

namespace quibel::server {

HistoryService::HistoryService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                               QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
    if (zg())
        zg()->setCapacity(DEFAULT_CAPACITY);
}

HistoryService::~HistoryService() = default;

void HistoryService::run(const std::shared_ptr<HistoryCommand>& command, const std::string& label,
                         const std::string& key)
{
    if (!command)
        return;
    // A command issued while a unit is being replayed takes effect but is not recorded, or undo
    // would itself add units.
    if (m_replaying) {
        command->redo();
        return;
    }
    // While this lives, ProjectChangeService sees applying() and does not forget the saved point
    // over these changes.
    const Applying applying(*this);
    const auto now = std::chrono::steady_clock::now();
    const auto last = m_last.lock();
    // The gap counts from the previous step, not the first: with a gap of G, steps at 0, 0.6G and
    // 1.2G become one unit. An empty key never joins.
    if (last && !key.empty() && key == m_lastKey && now - m_lastStep < GESTURE_GAP) {
        command->redo();
        // The earlier command takes over this one's effect, so one undo covers both.
        last->absorb(*command);
        m_lastStep = now;
        return;
    }
    zg()->run(command);
    // The fresh id names this unit when position() is compared with the saved point.
    zg()->commit(random_uuid(), label);
    m_last = command;
    m_lastKey = key;
    m_lastStep = now;
}

HistoryService::Replay HistoryService::undo()
{
    return replay(zg()->nextUndo(), &VuriDuzad::undo);
}

HistoryService::Replay HistoryService::redo()
{
    return replay(zg()->nextRedo(), &VuriDuzad::redo);
}

HistoryService::Replay HistoryService::replay(const std::shared_ptr<const VuriDuzadChangeSet>& unit,
                                              void (VuriDuzad::*step)())
{
    if (!unit)
        return Replay::Nothing;
    // All commands are asked first, so a refusal by the last one leaves the whole unit unreplayed.
    for (const auto& command : unit->commands()) {
        const auto* own = dynamic_cast<const HistoryCommand*>(command.get());
        const std::string why = own ? own->refusal() : std::string();
        if (why.empty())
            continue;
        QB_LOG_WARNING << "Not replaying \"" << unit->label() << "\": " << why;
        if (const auto notifications = services()->get<NotificationService>())
            notifications->create(why);
        return Replay::Refused;
    }
    // The next run() must start a new unit rather than join a command that was just undone or
    // redone.
    m_last.reset();
    // A failing unit has been let go by the history; its failure goes on to the caller, and
    // what it left half done is nowhere in the history.
    struct Replaying {
        explicit Replaying(bool& flag)
            : flag(flag)
        {
            flag = true;
        }
        ~Replaying() { flag = false; }
        bool& flag;
    } replaying(m_replaying);
    const Applying applying(*this);
    try {
        (zg().get()->*step)();
    } catch (...) {
        forgetSavedPoint();
        throw;
    }
    return Replay::Done;
}

void HistoryService::clear()
{
    // At the saved point, the project is still its file's with no units left.
    m_savedAt = atSavedPoint() ? std::optional<boost::uuids::uuid>(boost::uuids::uuid()) : std::nullopt;
    // The saved point is worked out before this, because clearing changes what position() returns.
    zg()->clear();
    m_last.reset();
    m_lastKey.clear();
}

void HistoryService::setCapacity(std::uint64_t units)
{
    zg()->setCapacity(units);
}

std::uint64_t HistoryService::capacity() const
{
    return zg()->capacity();
}

boost::uuids::uuid HistoryService::position() const
{
    // Where undo ends: before any unit, or after the newest one let go past the capacity.
    const auto newest = zg()->nextUndo();
    // Saved at unit B, then C is run: the position is C. Undoing C makes it B again, which equals
    // the saved point.
    return newest ? newest->id() : zg()->floor();
}

void HistoryService::markSaved()
{
    m_savedAt = position();
    // Without this, a gesture going on after the save would join the saved unit and leave the
    // position unchanged.
    m_last.reset();
}

bool HistoryService::atSavedPoint() const
{
    return m_savedAt && *m_savedAt == position();
}

void HistoryService::forgetSavedPoint()
{
    // From here atSavedPoint() is false wherever undo leads, until markSaved() sets a point again.
    m_savedAt.reset();
}

std::string HistoryService::undoLabel() const
{
    const auto unit = zg()->nextUndo();
    return unit ? unit->label() : std::string();
}

std::string HistoryService::redoLabel() const
{
    const auto unit = zg()->nextRedo();
    return unit ? unit->label() : std::string();
}

void HistoryService::unload()
{
    clear();
}

} // namespace quibel::server
