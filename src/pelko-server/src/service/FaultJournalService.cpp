#include <pelko-server/service/FaultJournalService.h>

#include <pelko-server/serializer/Serializers.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-common/ErrorText.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-database/EntitySerializer.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace pelko::server {

namespace {

using nlohmann::json;

// Some hundred entries.
constexpr std::uint64_t kReadAheadBytes = 64 * 1024;

std::uint64_t wallClockMs()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// UTC with milliseconds, as the log and the export show it.
std::string timeText(std::uint64_t ms)
{
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, unsigned(ms % 1000));
    return text;
}

template <typename Flags>
struct Watched {
    bool (Flags::*get)() const;
    const char* event;
};

const Watched<AmplifierErrorFlags> kDeviceFlags[] = {
    {&AmplifierErrorFlags::getProtect, "protect"},
};

const Watched<AmplifierChannelErrorFlags> kChannelFlags[] = {
    {&AmplifierChannelErrorFlags::getClip, "clip"},
    {&AmplifierChannelErrorFlags::getLimitamp, "amplifier limit"},
    {&AmplifierChannelErrorFlags::getLimitpeak, "peak limit"},
    {&AmplifierChannelErrorFlags::getLimitspeaker, "speaker limit"},
    {&AmplifierChannelErrorFlags::getLimitpower, "power limit"},
    {&AmplifierChannelErrorFlags::getLimitvoltage, "voltage limit"},
    {&AmplifierChannelErrorFlags::getOpenFlag, "open load"},
    {&AmplifierChannelErrorFlags::getShortFlag, "short load"},
};

template <typename Flags, std::size_t N, typename Record>
void changesOf(std::vector<bool>& known, const Flags& now, const Watched<Flags> (&table)[N], Record record)
{
    known.resize(N, false);
    for (std::size_t i = 0; i < N; ++i) {
        // Loaded into a local first: g++ 12's bounds sanitizer miscompiles the call through the table.
        const auto get = table[i].get;
        const bool value = (now.*get)();
        if (value != known[i])
            record(table[i].event, value ? "rose" : "fell");
        known[i] = value;
    }
}

} // namespace

FaultJournalService::~FaultJournalService() = default;

FaultJournalEntry* FaultJournalService::record(const Amplifier* amplifier, const std::string& channel,
                                               const std::string& event, const std::string& change)
{
    const auto entry = make<FaultJournalEntry>();
    entry->setTime(m_clock ? m_clock() : wallClockMs(), false);
    entry->setAmplifierName(amplifier ? amplifier->getName() : std::string(), false);
    entry->setSerialNumber(amplifier ? amplifier->getSerialNumber() : std::string(), false);
    entry->setChannel(channel, false);
    entry->setEvent(event, false);
    entry->setChange(change, false);
    QB_LOG_INFO << "Fault journal: " << timeText(entry->getTime()) << " amplifier \"" << entry->getAmplifierName()
                << "\" (" << entry->getSerialNumber() << ")" << (channel.empty() ? "" : " channel ") << channel << " "
                << event << " " << change;
    add(entry);
    return entry.get();
}

void FaultJournalService::recordFlags(const Amplifier* amplifier, const AmplifierErrorFlags& now)
{
    changesOf(m_known[now.id()], now, kDeviceFlags,
              [&](const char* event, const char* change) { record(amplifier, "", event, change); });
}

void FaultJournalService::recordFlags(const Amplifier* amplifier, const std::string& channel,
                                      const AmplifierChannelErrorFlags& now)
{
    changesOf(m_known[now.id()], now, kChannelFlags,
              [&](const char* event, const char* change) { record(amplifier, channel, event, change); });
}

void FaultJournalService::add(const std::shared_ptr<FaultJournalEntry>& entry)
{
    db()->add(entry);
    m_order.push_back({entry->id()});
    trim();
}

void FaultJournalService::trim()
{
    while (m_order.size() > MAXIMUM_ENTRIES) {
        forget(m_order.front().id);
        m_order.pop_front();
        if (m_written > 0)
            --m_written;
    }
    // What the trimmed entries' texts took, given back once it is half of what is kept.
    const std::size_t dead = m_written > 0 ? m_order.front().at : m_texts.size();
    if (dead > 0 && dead >= m_texts.size() / 2) {
        m_texts.erase(0, dead);
        for (std::size_t i = 0; i < m_written; ++i)
            m_order[i].at -= dead;
    }
}

void FaultJournalService::forget(const boost::uuids::uuid& id)
{
    // Only an entry of the journal: its order must never delete what another part of the project owns.
    if (const FaultJournalEntry* entry = db()->get<FaultJournalEntry>(id))
        db()->deleteEntity(entry);
}

std::vector<FaultJournalEntry*> FaultJournalService::entries() const
{
    std::vector<FaultJournalEntry*> list;
    list.reserve(m_order.size());
    for (const Kept& kept : m_order)
        if (FaultJournalEntry* entry = db()->get<FaultJournalEntry>(kept.id))
            list.push_back(entry);
    return list;
}

void FaultJournalService::clearTexts()
{
    m_texts.clear();
    m_written = 0;
}

std::string FaultJournalService::text() const
{
    const auto serializer = db()->serializer<quibel::server::EntityJsonSerializer>(FaultJournalEntry::CLASS_NAME);
    // Only the journal adds its entries, so while their count is the journal's every one is
    // there. One taken out by other means than the journal's trimming is left out, and the texts
    // are written again for those that stay.
    if (db()->countExactly<FaultJournalEntry>() != m_order.size() || !serializer) {
        m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                     [this](const Kept& kept) { return !db()->get<FaultJournalEntry>(kept.id); }),
                      m_order.end());
        m_texts.clear();
        m_written = 0;
    }
    for (; serializer && m_written < m_order.size(); ++m_written) {
        Kept& kept = m_order[m_written];
        kept.at = m_texts.size();
        m_texts += ",\n  ";
        serializer->appendText(db()->get<FaultJournalEntry>(kept.id), m_texts, 2);
    }
    // What dump(1) writes of {"entries": [...], "maximumEntries": ..., "note": ...}.
    const std::size_t from = m_written > 0 ? m_order.front().at : m_texts.size();
    const json rest = {
        {"maximumEntries", MAXIMUM_ENTRIES},
        {"note", "The newest " + std::to_string(MAXIMUM_ENTRIES) + " entries are kept, oldest first."},
    };
    const std::string tail = rest.dump(1);
    std::string text;
    text.reserve(m_texts.size() - from + tail.size() + 32);
    text += "{\n \"entries\": ";
    if (from == m_texts.size()) {
        text += "[]";
    } else {
        text += "[\n  ";
        // Each entry's text starts with the separator; the first one's is left out.
        text.append(m_texts, from + 4, std::string::npos);
        text += "\n ]";
    }
    // The members after "entries", in the library's sorted order.
    text += ",";
    text.append(tail, 1, std::string::npos);
    return text;
}

FaultJournalService::Read FaultJournalService::read(std::string_view bytes,
                                                    quibel::server::EntityJsonSerializer& serializer)
{
    Read read;
    const auto entry = [&](json& element, std::size_t index, std::string_view text) {
        // The list given again: the last one counts.
        if (index == 0) {
            read.pending.clear();
            read.texts.clear();
            read.damaged = 0;
        }
        try {
            std::shared_ptr<quibel::server::Entity> entity;
            {
                const quibel::server::BoundJson bound(serializer, &element);
                entity = serializer.deserialize();
            }
            if (auto made = std::dynamic_pointer_cast<FaultJournalEntry>(std::move(entity))) {
                // Its text as read is what writing it would give (the next read takes the same
                // entry from it): the file is not written anew entry by entry after a load.
                read.pending.push_back({std::move(made), read.texts.size(), text.size()});
                read.texts.append(text);
            } else
                ++read.damaged;
        } catch (const std::exception& e) {
            if (read.damaged++ == 0)
                read.damages.emplace_back(e.what());
        }
    };
    try {
        const json document = quibel::server::parseBoundedJsonList(bytes, "entries", entry);
        const auto list = document.is_object() ? document.find("entries") : document.end();
        if (list == document.end() || !list->is_array())
            read.failure = "no list of entries";
    } catch (const std::exception& e) {
        read.failure = quibel::server::fileProblem(FILENAME, e);
    }
    if (!read.failure.empty()) {
        read.pending.clear();
        read.texts.clear();
    }
    return read;
}

FaultJournalService::Read FaultJournalService::readFile(const quibel::server::FileContainer& container) const
{
    try {
        const auto serializer = db()->serializer<quibel::server::EntityJsonSerializer>(FaultJournalEntry::CLASS_NAME);
        if (!serializer)
            throw std::runtime_error("no reader of its entries");
        if (std::uint64_t(container.size(FILENAME)) > quibel::server::HostInterface::kMaxUnpackedBytes)
            throw std::runtime_error("larger than " +
                                     std::to_string(quibel::server::HostInterface::kMaxUnpackedBytes) + " bytes");
        return read(*container.loadShared(FILENAME), *serializer);
    } catch (const std::exception& e) {
        Read failed;
        failed.failure = quibel::server::fileProblem(FILENAME, e);
        return failed;
    }
}

void FaultJournalService::readAhead(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    m_staged.reset();
    if (!container || !container->exists(FILENAME))
        return;
    // The thread reads with a serializer of its own, and the bytes taken here; whatever stands in
    // the way leaves the file to the load, which says what it is.
    const auto registered = db()->serializer<quibel::server::EntityJsonSerializer>(FaultJournalEntry::CLASS_NAME);
    const auto* own = dynamic_cast<const FaultJournalEntryJsonSerializer*>(registered.get());
    if (!own)
        return;
    try {
        // A short journal reads in less time than a thread takes to start.
        const std::uint64_t size = std::uint64_t(container->size(FILENAME));
        if (size < kReadAheadBytes || size > quibel::server::HostInterface::kMaxUnpackedBytes)
            return;
        auto bytes = container->loadShared(FILENAME);
        m_staged = Staged{container->path(), std::async(std::launch::async, [bytes, serializer = *own]() mutable {
                              return read(*bytes, serializer);
                          })};
    } catch (const std::exception& e) {
        m_staged.reset();
        QB_LOG_WARNING << "Reading " << FILENAME << " ahead of the load failed, the load reads it: " << e.what();
    }
}

void FaultJournalService::dropStaged()
{
    // Waits for the thread: what it reads goes with it.
    m_staged.reset();
}

bool FaultJournalService::load(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    m_order.clear();
    clearTexts();
    m_pending.clear();
    m_pendingTexts.clear();
    m_leftOut = 0;
    m_unreadable = false;
    std::optional<Staged> staged = std::move(m_staged);
    m_staged.reset();
    if (!container || !container->exists(FILENAME))
        return true;
    // A damaged journal costs the entries that are damaged only, and the user is told of them:
    // the project itself still loads. Each entry is made as soon as it is read, so the file's
    // thousands of entries are never held as one document.
    Read read = staged && staged->path == container->path() ? staged->read.get() : readFile(*container);
    staged.reset();
    for (const std::string& damage : read.damages)
        QB_LOG_ERROR << "Loading " << FILENAME << ": an entry is damaged: " << damage;
    if (!read.failure.empty()) {
        QB_LOG_ERROR << "Loading " << FILENAME << " failed, the fault journal starts empty: " << read.failure;
        m_unreadable = true;
        return true;
    }
    if (read.damaged > 0)
        QB_LOG_WARNING << "Loading " << FILENAME << ": " << read.damaged << " damaged entries left out";
    m_pending = std::move(read.pending);
    m_pendingTexts = std::move(read.texts);
    m_leftOut = read.damaged;
    return true;
}

// Once the project's entities are in: an entry whose id already names something (a part of the
// project, an entry before it) would take that thing's place, and is left out.
void FaultJournalService::resolveReferences()
{
    std::size_t taken = 0;
    std::vector<Pending*> joining;
    joining.reserve(m_pending.size());
    std::unordered_set<boost::uuids::uuid, quibel::server::UuidHash> ids;
    ids.reserve(m_pending.size());
    for (auto& pending : m_pending) {
        const boost::uuids::uuid& id = pending.entry->id();
        if (db()->get<quibel::server::Entity>(id) || !ids.insert(id).second)
            ++taken;
        else
            joining.push_back(&pending);
    }
    // Past the journal's length only the newest would stay: the others are not added at all.
    if (joining.size() > MAXIMUM_ENTRIES)
        joining.erase(joining.begin(), joining.end() - std::ptrdiff_t(MAXIMUM_ENTRIES));
    // Their texts as read, up to the first one that has none: the rest are written when asked for.
    m_texts.reserve(m_pendingTexts.size() + 4 * joining.size());
    std::vector<std::shared_ptr<quibel::server::Entity>> kept;
    kept.reserve(joining.size());
    for (Pending* pending : joining) {
        Kept entry{pending->entry->id()};
        if (m_written == m_order.size() && pending->bytes > 0) {
            entry.at = m_texts.size();
            m_texts += ",\n  ";
            m_texts.append(m_pendingTexts, pending->at, pending->bytes);
            ++m_written;
        }
        m_order.push_back(entry);
        kept.push_back(std::move(pending->entry));
    }
    m_pending.clear();
    m_pendingTexts.clear();
    m_pendingTexts.shrink_to_fit();
    // In one go: the database stores them side by side in its order.
    db()->add(std::move(kept));
    trim();
    if (taken > 0)
        QB_LOG_WARNING << "Loading " << FILENAME << ": " << taken
                       << " entries left out, their ids already name other parts of the project";
    const std::size_t leftOut = m_leftOut + taken;
    const bool unreadable = m_unreadable;
    m_leftOut = 0;
    m_unreadable = false;
    if (leftOut == 0 && !unreadable)
        return;
    // Said where the user looks, not in the log alone: in the journal itself and in a notice that
    // stays until it is dismissed.
    const std::string what = unreadable     ? "its entries left out"
                             : leftOut == 1 ? "1 entry left out"
                                            : std::to_string(leftOut) + " entries left out";
    record(nullptr, "", "project", "journal file damaged, " + what);
    if (const auto notifications = services() ? services()->get<quibel::server::NotificationService>() : nullptr)
        notifications->create("The project's fault journal was damaged: " + what, quibel::server::NOTIFICATION_WARNING);
}

void FaultJournalService::save(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    if (!container)
        return;
    const std::string document = text();
    container->storeBinary(FILENAME, document.data(), document.size());
}

void FaultJournalService::saveInMemory(quibel::server::ProjectFiles& files)
{
    files.files[FILENAME] = text();
}

void FaultJournalService::unload()
{
    m_order.clear();
    clearTexts();
    m_pending.clear();
    m_pendingTexts.clear();
    m_known.clear();
}

} // namespace pelko::server
