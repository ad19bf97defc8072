#include <quibelserver-application/HistoryService.h>

#include <quibelserver-application/FrameworkServices.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-zeitgeist/VuriDuzad.h>

namespace quibel::server {

HistoryService::HistoryService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                               QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
}

HistoryService::~HistoryService() = default;

void HistoryService::run(const std::shared_ptr<HistoryCommand>& command, const std::string& label,
                         const std::string& key)
{
    if (!command)
        return;
    if (m_replaying) {
        command->redo();
        return;
    }
    const Applying applying(*this);
    const auto now = std::chrono::steady_clock::now();
    if (m_last && !key.empty() && key == m_lastKey && now - m_lastStep < GESTURE_GAP) {
        command->redo();
        m_last->absorb(*command);
        m_lastStep = now;
        return;
    }
    zg()->run(command);
    zg()->commit();
    m_undoUnits.push_back(Unit{label, command, ++m_serials});
    m_redoUnits.clear();
    m_last = command;
    m_lastKey = key;
    m_lastStep = now;
}

bool HistoryService::undo()
{
    return replay(zg()->historySize(), &VuriDuzad::undo, m_undoUnits, m_redoUnits);
}

bool HistoryService::redo()
{
    return replay(zg()->futureSize(), &VuriDuzad::redo, m_redoUnits, m_undoUnits);
}

bool HistoryService::replay(std::uint64_t units, void (VuriDuzad::*step)(), std::vector<Unit>& from,
                            std::vector<Unit>& to)
{
    if (units == 0 || from.empty())
        return false;
    if (const std::string why = from.back().command->refusal(); !why.empty()) {
        QB_LOG_WARNING << "Not replaying \"" << from.back().label << "\": " << why;
        if (const auto notifications = services()->get<NotificationService>())
            notifications->create(why);
        return false;
    }
    m_last.reset();
    m_replaying = true;
    const Applying applying(*this);
    try {
        (zg().get()->*step)();
    } catch (...) {
        m_replaying = false;
        // The unit is lost from both lists (the history's rule): so is its label, and what it
        // left half done is nowhere in the history.
        from.pop_back();
        forgetSavedPoint();
        throw;
    }
    m_replaying = false;
    to.push_back(from.back());
    from.pop_back();
    return true;
}

void HistoryService::clear()
{
    // At the saved point, the project is still its file's with no units left.
    m_savedAt = atSavedPoint() ? std::optional<std::uint64_t>(0) : std::nullopt;
    zg()->clear();
    m_undoUnits.clear();
    m_redoUnits.clear();
    m_last.reset();
    m_lastKey.clear();
}

std::uint64_t HistoryService::position() const
{
    return m_undoUnits.empty() ? 0 : m_undoUnits.back().serial;
}

void HistoryService::markSaved()
{
    m_savedAt = position();
    m_last.reset();
}

bool HistoryService::atSavedPoint() const
{
    return m_savedAt && *m_savedAt == position();
}

void HistoryService::forgetSavedPoint()
{
    m_savedAt.reset();
}

std::string HistoryService::undoLabel() const
{
    return m_undoUnits.empty() ? std::string() : m_undoUnits.back().label;
}

std::string HistoryService::redoLabel() const
{
    return m_redoUnits.empty() ? std::string() : m_redoUnits.back().label;
}

void HistoryService::unload()
{
    clear();
}

} // namespace quibel::server
