#pragma once
// The user's changes as undoable units in the context's change-set history: one unit per
// gesture (the steps of a drag become one), each with a label the menus show. Used on the
// entity worker only.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-model/Service.h>
#include <quibelserver-zeitgeist/VuriDuzadCommand.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quibel::server {

class EntityContext;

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

    HistoryService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                   QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ~HistoryService() override;

    // Applies the command as a unit of its own, or as the next step of the newest unit when key
    // is that unit's key and it came within the gesture gap.
    void run(const std::shared_ptr<HistoryCommand>& command, const std::string& label, const std::string& key);
    // False when there was nothing to take back or apply again, or the unit refused (the user is
    // told why; the unit stays).
    bool undo();
    bool redo();
    // Forgets every unit without reverting (a load, going online with reading).
    void clear();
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
    // A unit as the menus name it, with its first command, which answers for the whole unit.
    struct Unit {
        std::string label;
        std::shared_ptr<HistoryCommand> command;
        // Never reused: names the place in the history after this unit.
        std::uint64_t serial = 0;
    };

    // The newest unit's serial, 0 for none.
    std::uint64_t position() const;

    // Moves the newest unit (and its label) from one list to the other.
    bool replay(std::uint64_t units, void (VuriDuzad::*step)(), std::vector<Unit>& from, std::vector<Unit>& to);

    std::vector<Unit> m_undoUnits;
    std::vector<Unit> m_redoUnits;
    std::shared_ptr<HistoryCommand> m_last;
    std::string m_lastKey;
    std::chrono::steady_clock::time_point m_lastStep;
    bool m_replaying = false;
    int m_applying = 0;
    std::uint64_t m_serials = 0;
    // Empty when no undo leads back to the saved state.
    std::optional<std::uint64_t> m_savedAt{0};
};

} // namespace quibel::server
