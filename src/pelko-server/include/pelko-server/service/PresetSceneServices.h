#pragma once
// The 50 system presets (each the amplifiers' user preset of its number plus a snapshot of the
// control groups) and the project's one scene: the preset last used, the two GPI inputs' presets
// and how many presets are in use.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace pelko::server {

class PELKO_SERVER_EXPORT SystemPresetService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~SystemPresetService() override;

    static constexpr std::int32_t kPresetCount = 50;

    // Entities read back from a snapshot, outside the database, by id.
    using Snapshot = std::map<boost::uuids::uuid, std::shared_ptr<quibel::server::Entity>>;

    // A project without presets gets U1 to U50.
    void loaded() override;

    SystemPreset* create(std::int32_t index);
    void store(SystemPreset* preset, const std::string& description);
    // Data that is not a readable snapshot changes nothing.
    void recall(SystemPreset* preset);
    void clear(SystemPreset* preset);
    void replayAmplifierRecall(const Snapshot& snapshot, std::int32_t index);
    void replayControlGroupRecall(const Snapshot& snapshot, std::int32_t index);

    // Every control group with its blocks as one JSON text; "null" without groups.
    std::string snapshotText();
    // Throws for text that is not such a snapshot.
    Snapshot readSnapshot(const std::string& text) const;
};

class PELKO_SERVER_EXPORT SceneService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~SceneService() override;

    void loaded() override;

    // GPI 0 leaves the preset without an input; 1 or 2 moves it onto that one.
    void store(Scene* scene, SystemPreset* preset, const std::string& description, std::uint32_t gpi);
    void recall(Scene* scene, SystemPreset* preset);
    void clear(Scene* scene, SystemPreset* preset);
    void clearAll(Scene* scene);
    // A null preset takes the input's preset off.
    void assignGpi(Scene* scene, std::uint32_t gpi, SystemPreset* preset);
    // The scene shown is the one the connected amplifiers play, as they report it: the stored
    // system preset whose slot each of them has loaded, else none.
    void followAmplifiers(Scene* scene);
};

} // namespace pelko::server
