#pragma once
// The project's private copies of loaded speaker-setting files, and the product's one-shot
// timers whose expiry hands a job to the entity worker.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/service/PelkoService.h>

#include <quibelcommon-common/TimerContext.h>
#include <quibelserver-model/EntityContext.h>

#include <functional>
#include <memory>
#include <string>

namespace quibel::server {
class FileContainer;
}

namespace pelko::server {

class PELKO_SERVER_EXPORT SpeakerSettingService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~SpeakerSettingService() override;

    static constexpr std::int64_t kMaxFileBytes = 100000;

    // A speaker file declared larger than kMaxFileBytes refuses the project file.
    void judgeEntry(const std::string& name, std::uint64_t declaredSize) override;
    // The files of the "SpsStore" folder.
    bool reads(const std::string& name) const override;
    // Opens the project's "SpsStore" folder, creating it. A file there that no configuration
    // group reads is left out, so no save carries it on.
    bool load(const std::shared_ptr<quibel::server::FileContainer>& container) override;

    static std::string fileNameOf(const std::string& groupId);
    bool exists(const std::string& groupId) const;
    // The stored bytes; throws "Couldn't find speaker file" when none is stored.
    std::string get(const std::string& groupId) const;
    // True when a usable file is stored under the id afterwards (the new one or the old one).
    bool store(const std::string& groupId, const std::string& hostPath);
    void remove(const std::string& groupId);
    // Puts back bytes that get returned earlier (an undo), unchecked: they were checked then.
    void put(const std::string& groupId, const std::string& bytes);
    static bool isValidFile(const std::string& hostPath);

private:
    std::shared_ptr<quibel::server::FileContainer> m_store;
};

class PELKO_SERVER_EXPORT TimerService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~TimerService() override;

    using Job = std::function<void(quibel::server::EntityContext&)>;

    void initialize() override;
    void uninitialize() override;

    // A one-shot timer due after the seconds; its expiry posts the job to the entity worker.
    std::shared_ptr<quibel::common::TimerContext::TimerHandle> startTimer(double seconds, Job job);
    quibel::common::TimerContext& timerContext() { return m_context; }

private:
    quibel::common::TimerContext m_context;
};

} // namespace pelko::server
