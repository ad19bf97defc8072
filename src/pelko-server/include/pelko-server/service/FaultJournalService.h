#pragma once
// The fault journal: one entry per rise and per fall of an amplifier's fault flags (as debounced
// by the driver), per lost and regained connection, per firmware update started, ended or failed,
// and per project going online or offline. The newest entries are kept, in the project file as
// a file of their own, and every entry is a log line.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelko::server {

class PELKO_SERVER_EXPORT FaultJournalService : public PelkoService {
public:
    // The archive entry; an older project has none, an older reader leaves it alone.
    static constexpr const char* FILENAME = "journal.json";
    static constexpr std::size_t MAXIMUM_ENTRIES = 10000;

    using PelkoService::PelkoService;
    ~FaultJournalService() override;

    // Reads the file; its entries join once the project's entities are in (resolveReferences),
    // where what was left out of it is journaled and announced.
    bool load(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    // Starts reading the file of a project about to be opened, beside the staging of the other
    // parts and the work of giving up the open one; the load of that same folder takes what it read.
    void readAhead(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    void dropStaged() override;
    void resolveReferences() override;
    bool reads(const std::string& name) const override { return name == FILENAME; }
    void save(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    void saveInMemory(quibel::server::ProjectFiles& files) override;
    void unload() override;

    // Adds an entry for this amplifier (none for the whole project) at the current time.
    FaultJournalEntry* record(const Amplifier* amplifier, const std::string& channel, const std::string& event,
                              const std::string& change);
    // The flags of a device or a channel ("A" or "B") as the connected amplifier reports them:
    // an entry for each journaled flag that rose or fell since the journal last knew them
    // (nothing known: all clear). Flags unknown meanwhile (the amplifier away) are not given.
    void recordFlags(const Amplifier* amplifier, const AmplifierErrorFlags& now);
    void recordFlags(const Amplifier* amplifier, const std::string& channel, const AmplifierChannelErrorFlags& now);

    // Entries oldest first.
    std::vector<FaultJournalEntry*> entries() const;

    // Milliseconds since 1970; tests give their own clock.
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The journal's file form, oldest entry first. An entry never changes once recorded, so its
    // text is written once, when the file is first asked for after it came: a copy of a full
    // journal costs its bytes, not serializing it again.
    std::string text() const;

private:
    struct Kept {
        boost::uuids::uuid id;
        // Where its text (",\n  " and its object) begins in m_texts, once written.
        std::size_t at = 0;
    };

    // An entry read, and where its text as the file held it lies in m_pendingTexts (none: 0 bytes).
    struct Pending {
        std::shared_ptr<FaultJournalEntry> entry;
        std::size_t at = 0;
        std::size_t bytes = 0;
    };

    // What reading the file gave: its entries, their texts, and what went wrong.
    struct Read {
        std::vector<Pending> pending;
        std::string texts;
        std::size_t damaged = 0;
        std::vector<std::string> damages;
        // Why no entry of the file could be taken; empty when it was read.
        std::string failure;
    };
    struct Staged {
        std::string path;
        std::future<Read> read;
    };

    // Uses nothing of the service: it may run on a thread of its own.
    static Read read(std::string_view bytes, quibel::server::EntityJsonSerializer& serializer);
    Read readFile(const quibel::server::FileContainer& container) const;

    void add(const std::shared_ptr<FaultJournalEntry>& entry);
    // Forgets the oldest entries past the journal's length.
    void trim();
    void forget(const boost::uuids::uuid& id);
    void clearTexts();

    Clock m_clock;
    mutable std::deque<Kept> m_order;
    // The journaled flags as last recorded, by the id of their flags entity.
    std::map<boost::uuids::uuid, std::vector<bool>> m_known;
    std::vector<Pending> m_pending;
    std::string m_pendingTexts;
    std::optional<Staged> m_staged;
    // The texts of the first m_written entries of m_order, one after another; what trimmed entries
    // left before m_order.front() is cut away now and then.
    mutable std::string m_texts;
    mutable std::size_t m_written = 0;
    // The entries of the file the last load could not take, or that it could read none.
    std::size_t m_leftOut = 0;
    bool m_unreadable = false;
};

} // namespace pelko::server
