// Speaker-setting store and timer service.

#include <pelko-server/service/StoreTimerServices.h>

#include <pelko-server/entity/ChangeWitness.h>
#include <pelko-server/entity/Entities.h>

#include <quibeldevices-common/KelvoraSpeakerSetting.h>
#include <quibelserver-common/FileContainer.h>

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-log/Log.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace pelko::server {

SpeakerSettingService::~SpeakerSettingService() = default;

namespace {

const char kStore[] = "SpsStore";

} // namespace

// Rejects an entry of the store folder by its declared size. Exactly kMaxFileBytes still passes,
// and entries outside the folder are not judged at all.
void SpeakerSettingService::judgeEntry(const std::string& name, std::uint64_t declaredSize)
{
    const std::string folder = std::string(kStore) + "/";
    if (name.compare(0, folder.size(), folder) == 0 && declaredSize > std::uint64_t(kMaxFileBytes))
        throw std::runtime_error("a speaker setting holds " + std::to_string(declaredSize) + " bytes, more than the " +
                                 std::to_string(kMaxFileBytes) + " a speaker setting file holds");
}

// The slash is part of the prefix, so a name such as "SpsStoreOld/a.sps" does not match.
bool SpeakerSettingService::reads(const std::string& name) const
{
    const std::string folder = std::string(kStore) + "/";
    return name.compare(0, folder.size(), folder) == 0;
}

// Opens the store and drops the files that no configuration group reads. The groups must already
// be in the database by then, or every stored file would look unused and be removed.
bool SpeakerSettingService::load(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    // Its folder is in every saved project, stored files or not: a save before the first store
    // and one after that store is undone are alike.
    m_store = container->scopedContainer(kStore, true);
    // The files the project reads: one per configuration group with a speaker setting.
    std::set<std::string> read;
    for (const ConfigGroup* group : db()->all<ConfigGroup>())
        if (!group->getSpeakerSettingsFileName().empty())
            read.insert(fileNameOf(group->strId()));
    std::set<std::string> files;
    for (const std::string& name : m_store->ls(false))
        files.insert(name);
    // Files held in memory are added to the listed ones; the set keeps a name found in both from
    // being counted twice. Names ending in a slash are folders and are left out.
    for (const auto& file : m_store->memoryFiles())
        if (file.first.back() != '/')
            files.insert(file.first);
    std::size_t leftOut = 0;
    for (const std::string& name : files) {
        if (read.count(name) != 0)
            continue;
        m_store->rm(name);
        ++leftOut;
    }
    if (leftOut > 0)
        QB_LOG_WARNING << kStore << ": " << leftOut << " files that no configuration group reads left out";
    return true;
}

// Every access to a group's file goes through this name, and load compares it with the stored
// names to decide what to keep.
std::string SpeakerSettingService::fileNameOf(const std::string& groupId)
{
    return groupId + ".sps";
}

// A missing store or a failing lookup also gives false, so callers can't tell these from a missing
// file.
bool SpeakerSettingService::exists(const std::string& groupId) const
{
    try {
        return m_store && m_store->exists(fileNameOf(groupId));
    } catch (const std::exception&) {
        return false;
    }
}

std::string SpeakerSettingService::get(const std::string& groupId) const
{
    if (!exists(groupId))
        throw std::runtime_error("Couldn't find speaker file");
    const std::vector<char> bytes = m_store->loadBinary(fileNameOf(groupId));
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// The content of a host file that is a regular file below the size limit and a speaker setting
// the reader loads; nothing otherwise. Read once, so what is checked is what gets stored.
std::optional<std::string> validContent(const std::string& hostPath)
{
    std::string bytes;
    try {
        bytes = quibel::common::readRegularFile(hostPath, SpeakerSettingService::kMaxFileBytes - 1);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting reader;
    // The reader only serves as a test; what gets stored are the original bytes, not something
    // written back from it.
    if (!reader.LoadSpeakerSettingFromBuffer(bytes))
        return std::nullopt;
    return bytes;
}

} // namespace

bool SpeakerSettingService::isValidFile(const std::string& hostPath)
{
    return validContent(hostPath).has_value();
}

// The result says whether the group has a file afterwards, not whether this one was stored: an
// invalid file gives true if an earlier one is still there, and false if there was none.
bool SpeakerSettingService::store(const std::string& groupId, const std::string& hostPath)
{
    // Told before anything is written, while the store still holds the previous content.
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->changingSpeakerFile(groupId);
    try {
        if (m_store) {
            if (const auto bytes = validContent(hostPath)) {
                m_store->storeBinary(fileNameOf(groupId), bytes->data(), bytes->size());
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    return exists(groupId);
}

// Failures are swallowed, so a caller that must know whether the file is gone has to ask exists.
void SpeakerSettingService::remove(const std::string& groupId)
{
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->changingSpeakerFile(groupId);
    try {
        if (m_store)
            m_store->rm(fileNameOf(groupId));
    } catch (const std::exception&) {
    }
}

// Writes the bytes as they are, without the check that store makes. A failure is logged and does
// not reach the caller.
void SpeakerSettingService::put(const std::string& groupId, const std::string& bytes)
{
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->changingSpeakerFile(groupId);
    try {
        if (m_store)
            m_store->storeBinary(fileNameOf(groupId), bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Couldn't put back the speaker file of " << groupId << ": " << e.what();
    }
}

TimerService::~TimerService() = default;

void TimerService::initialize()
{
    m_context.start();
}

void TimerService::uninitialize()
{
    m_context.stop();
}

std::shared_ptr<quibel::common::TimerContext::TimerHandle> TimerService::startTimer(double seconds, Job job)
{
    // Fractions of a second survive the conversion: 0.25 becomes 250 milliseconds in clock ticks.
    const auto deadline = quibel::common::TimerContext::Clock::now() +
                          std::chrono::duration_cast<quibel::common::TimerContext::Clock::duration>(
                              std::chrono::duration<double>(seconds));
    // The timer thread may outlive the entity worker: a timer due after it is gone posts nothing.
    std::weak_ptr<quibel::server::QueuedAccessor<quibel::server::EntityContext>> worker;
    // Without a loop the weak pointer stays empty, so the timer still runs out but its job is
    // dropped.
    if (loop())
        worker = loop()->weak_from_this();
    // The callback only posts, so the job itself is left to the entity worker and does not run
    // inside the timer callback.
    return m_context.startTimer(deadline, [worker = std::move(worker), job = std::move(job)] {
        if (const auto alive = worker.lock())
            alive->post(job);
    });
}

} // namespace pelko::server
