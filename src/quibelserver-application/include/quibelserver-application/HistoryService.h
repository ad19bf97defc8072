#pragma once
// The user's changes as undoable units in the context's change-set history: one unit per
// gesture (the steps of a drag become one), each keeping the label the menus show. The newest
// units are kept up to the capacity; the older ones go, and what they held with them. Used on
// the entity worker only.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-model/Service.h>
#include <quibelserver-zeitgeist/VuriDuzadCommand.h>

#include <boost/uuid/uuid.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quibel::server {

class EntityContext;
class VuriDuzadChangeSet;

// A change that a later step of the same gesture can extend.
class QUIBELSERVER_APPLICATION_EXPORT HistoryCommand : public VuriDuzadCommand {
public:
    // Takes over what later applies; later is of the same gesture (same key) and class.
    virtual void absorb(const HistoryCommand& later) = 0;
    // Why the unit cannot be taken back or applied again now, for the user; empty when it can.
    virtual std::string refusal() const { return std::string(); }
};

class QUIBELSERVER_APPLICATION_EXPORT HistoryService : public Service {
public:
    // Steps of one gesture follow each other at least this closely.
    static constexpr std::chrono::milliseconds GESTURE_GAP{1500};
    static constexpr std::uint64_t DEFAULT_CAPACITY = 200;

    enum class Replay {
        Done,
        Nothing, // no unit to take back or apply again
        Refused, // the unit cannot be replayed now; the user is told why and the unit stays
    };

    HistoryService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                   QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ~HistoryService() override;

    // Applies the command as a unit of its own, or as the next step of the newest unit when key
    // is that unit's key and it came within the gesture gap.
    void run(const std::shared_ptr<HistoryCommand>& command, const std::string& label, const std::string& key);
    // A unit that fails part-way is lost, and the failure propagates.
    Replay undo();
    Replay redo();
    // Forgets every unit without reverting (a load, going online with reading).
    void clear();
    // How many units are kept (at least 1): a new unit beyond it lets the oldest go.
    void setCapacity(std::uint64_t units);
    std::uint64_t capacity() const;
    // The unit undo takes back and the one redo applies again; empty when none.
    std::string undoLabel() const;
    std::string redoLabel() const;
    // True while an undo or redo runs: what it changes is no new unit.
    bool replaying() const { return m_replaying; }

    // The saved point: where in the history the project equals its file. markSaved puts it here
    // (a save, a load); a later step of the newest unit's gesture then makes a unit of its own.
    void markSaved();
    // Undo and redo have led back to the saved point, and nothing else changed meanwhile.
    bool atSavedPoint() const;
    // Something changed outside the units (a device's report, an edit made as no unit): no undo
    // leads back to the saved state any more.
    void forgetSavedPoint();
    // True while a unit is made, taken back or applied again: what changes then is the unit's.
    bool applying() const { return m_applying > 0; }
    // Held around an edit that is made a unit (by run) once it has run.
    class Applying {
    public:
        explicit Applying(HistoryService& history) : m_history(history) { ++m_history.m_applying; }
        ~Applying() { --m_history.m_applying; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;

    private:
        HistoryService& m_history;
    };

    // The context clears the history with the database after this.
    void unload() override;

private:
    Replay replay(const std::shared_ptr<const VuriDuzadChangeSet>& unit, void (VuriDuzad::*step)());

    // The newest unit's id; with none left, the id of the newest unit let go (the nil uuid when
    // none was): names the place in the history.
    boost::uuids::uuid position() const;

    // The newest unit's command while a later step of its gesture may extend it; not kept alive.
    std::weak_ptr<HistoryCommand> m_last;
    std::string m_lastKey;
    std::chrono::steady_clock::time_point m_lastStep;
    bool m_replaying = false;
    int m_applying = 0;
    // Empty when no undo leads back to the saved state.
    std::optional<boost::uuids::uuid> m_savedAt{boost::uuids::uuid()};
};

} // namespace quibel::server
