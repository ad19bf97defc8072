#pragma once
// What a workflow edit may change, as the project file keeps it: every product entity's object,
// the stored speaker-setting files and each amplifier driver's saved files. Restoring one puts the
// project back to it through the services, under the same ids, so that later units naming those
// entities still apply. Used on the entity worker only.

#include <quibelserver-database/Database.h>

#include <nlohmann/json.hpp>

#include <boost/uuid/uuid.hpp>

#include <map>
#include <optional>
#include <string>

namespace quibel::server {
class ServiceResolver;
} // namespace quibel::server

namespace pelko::server {

class ProjectSnapshot {
public:
    // With drivers, each amplifier driver's saved files as well: slow (files per driver), for the
    // edits that make, remove or rewrite drivers (their stored presets, speaker settings).
    static ProjectSnapshot take(quibel::server::Database& db, quibel::server::ServiceResolver& services,
                                bool drivers);
    // What turns base into target and nothing else: the entities target lacks, those it adds
    // (whole), the values and relations it changes, and the drivers and files it changes. Applied,
    // it leaves alone what changed since by other ways (a device's report, going online).
    static ProjectSnapshot change(const ProjectSnapshot& base, const ProjectSnapshot& target);

    // Applies a change: removes what it removes, adds back what it adds with the same ids and sets
    // the values and relations it sets; entity setters carry the values on to the drivers.
    // Offline the drivers get their saved files back as well.
    void apply(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;

    bool operator==(const ProjectSnapshot& other) const;
    bool operator!=(const ProjectSnapshot& other) const { return !(*this == other); }
    // Whether the other has the same amplifiers holding the same stored presets: what an online
    // project cannot take back (a driver made again starts offline; a device keeps its presets).
    bool sameDevices(const ProjectSnapshot& other) const;

private:
    struct Stored {
        std::string className;
        nlohmann::json object;
        bool operator==(const Stored& other) const
        {
            return className == other.className && object == other.object;
        }
    };
    struct DriverFiles {
        int protocol = 0;
        // By path inside the driver's folder.
        std::map<std::string, std::string> files;
        bool operator==(const DriverFiles& other) const
        {
            return protocol == other.protocol && files == other.files;
        }
    };
    using Entities = std::map<boost::uuids::uuid, Stored, quibel::server::UuidOrder>;

    static Entities entitiesOf(quibel::server::Database& db);
    void removeGone(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;
    void addMissing(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;
    void restoreDrivers(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;
    void restoreSpeakerFiles(quibel::server::ServiceResolver& services) const;
    // Sets what differs from the targets' keys; false when nothing differed any more.
    static bool assignDiffering(quibel::server::Database& db, const Entities& targets);

    // Whole objects, or in a change: added ones whole, changed ones with the id and changed keys.
    Entities m_entities;
    // In a change: the entities it removes.
    std::map<boost::uuids::uuid, std::string, quibel::server::UuidOrder> m_removed;
    std::map<boost::uuids::uuid, DriverFiles, quibel::server::UuidOrder> m_drivers;
    // By config group id; in a change, none for a file it removes.
    std::map<std::string, std::optional<std::string>> m_speakerFiles;
};

} // namespace pelko::server
