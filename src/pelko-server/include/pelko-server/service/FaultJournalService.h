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
#include <memory>
#include <string>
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
    void resolveReferences() override;
    bool reads(const std::string& name) const override { return name == FILENAME; }
    void save(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    void saveInMemory(quibel::server::ProjectFiles& files) override;
    void unload() override;

    // Adds an entry for this amplifier (none for the whole project) at the current time.
    FaultJournalEntry* record(const Amplifier* amplifier, const std::string& channel, const std::string& event,
                              const std::string& change);
    // The journaled flags of a device or a channel ("A" or "B"), read before a new word is
    // applied; after it, recordFlags adds an entry for each flag that rose or fell.
    static std::vector<bool> flagValues(const AmplifierErrorFlags& flags);
    static std::vector<bool> flagValues(const AmplifierChannelErrorFlags& flags);
    void recordFlags(const Amplifier* amplifier, const std::vector<bool>& before, const AmplifierErrorFlags& now);
    void recordFlags(const Amplifier* amplifier, const std::string& channel, const std::vector<bool>& before,
                     const AmplifierChannelErrorFlags& now);

    // Entries oldest first.
    std::vector<FaultJournalEntry*> entries() const;

    // Milliseconds since 1970; tests give their own clock.
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The journal's file form, oldest entry first.
    std::string text() const;

private:
    void add(const std::shared_ptr<FaultJournalEntry>& entry);
    void forget(const boost::uuids::uuid& id);

    Clock m_clock;
    std::deque<boost::uuids::uuid> m_order;
    std::vector<std::shared_ptr<FaultJournalEntry>> m_pending;
    // The entries of the file the last load could not take, or that it could read none.
    std::size_t m_leftOut = 0;
    bool m_unreadable = false;
};

} // namespace pelko::server
