#pragma once
// What a workflow edit changed in the project as the project file keeps it, found while the edit
// runs: the product entities it touched, the stored speaker-setting files and the drivers' saved
// files. A change holds the difference only: the entities it removes, those it adds (whole), the
// keys it changes, the drivers' files it changes. Applied, it puts back just that through the
// services, under the same ids, so that later units naming those entities still apply; what
// changed since by other ways (a device's report, going online) stays. Used on the entity
// worker only.

#include <pelko-server/entity/ChangeWitness.h>

#include <quibeldevices-pelko/PelkoDriver.h>

#include <quibelserver-database/Database.h>

#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quibel::server {
class ServiceResolver;
} // namespace quibel::server

namespace pelko::server {

class ProjectChange {
public:
    // Removes what it removes, adds back what it adds with the same ids and sets the keys it sets;
    // entity setters carry the values on to the drivers. Offline the drivers get their saved files
    // back as well. What applying it makes the services change besides goes back as it was.
    void apply(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;

    bool empty() const;
    // Adds or removes amplifiers or changes the presets stored in them: what an online project
    // cannot take back (a driver made again starts offline; a device keeps its presets).
    bool changesDevices() const { return m_changesDevices; }

private:
    friend class EditCapture;

    struct Stored {
        const char* className = nullptr;
        // The object as JSON text: whole, or the id and the changed keys.
        std::string object;
    };
    struct DriverFiles {
        int protocol = 0;
        // Otherwise only the files that change, over those the driver has then.
        bool whole = true;
        std::map<std::string, std::string> files;
    };
    using Order = quibel::server::UuidOrder;

    void removeGone(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;
    void restoreSpeakerFiles(quibel::server::ServiceResolver& services) const;
    void restoreDrivers(quibel::server::Database& db, quibel::server::ServiceResolver& services) const;

    std::map<boost::uuids::uuid, Stored, Order> m_entities;
    std::map<boost::uuids::uuid, const char*, Order> m_removed;
    std::map<boost::uuids::uuid, DriverFiles, Order> m_drivers;
    // By config group id; none for a file the change removes.
    std::map<std::string, std::optional<std::string>> m_speakerFiles;
    bool m_changesDevices = false;
};

// Follows what an edit touches while it lives: each entity, driver and speaker file as it was
// before the edit first touched it. Installed as the thread's change witness.
class EditCapture final : public ChangeWitness {
public:
    // Entities only, for an undo or redo that wants to know what applying it touched.
    enum class Reach { Everything, Entities };

    EditCapture(quibel::server::Database& db, quibel::server::ServiceResolver& services,
                Reach reach = Reach::Everything);
    ~EditCapture() override;

    struct Change {
        ProjectChange undo;
        ProjectChange redo;
        // Into amplifiers that stay: an online project cannot take those back.
        bool speakerSettingsWritten = false;
    };
    // Stops following and tells what the edit changed both ways; nothing when what it touched
    // could not be kept (a driver's files unwritable).
    std::optional<Change> finish();

    using Copies = std::map<boost::uuids::uuid, std::shared_ptr<const quibel::server::Entity>, quibel::server::UuidOrder>;
    // Stops following; a copy of each entity touched as it was, null for one that was not there.
    const Copies& stop();

    void changing(quibel::server::Entity& entity) override;
    void usingDriver(const boost::uuids::uuid& id, const std::shared_ptr<IAmplifierDriver>& driver) override;
    void changingSpeakerFile(const std::string& groupId) override;
    void writingSpeakerSetting(const std::shared_ptr<IAmplifierDriver>& driver, unsigned int channel,
                               const std::function<void()>& write) override;

private:
    struct DriverState {
        int protocol = 0;
        std::map<std::string, std::string> files;
    };
    // A driver as the edit first used it.
    struct FirstUse {
        // Held while the capture lives; null when there was none yet.
        std::shared_ptr<IAmplifierDriver> driver;
        int protocol = 0;
        // What changes in it from then on; null for a driver that keeps no mark, whose files
        // are copied whole instead.
        std::unique_ptr<quibel::devices::pelko::SavedFilesMark> mark;
        std::map<std::string, std::string> files;
    };
    using Drivers = std::map<boost::uuids::uuid, FirstUse, quibel::server::UuidOrder>;
    using SpeakerFiles = std::map<std::string, std::optional<std::string>>;

    static FirstUse firstUse(const std::shared_ptr<IAmplifierDriver>& driver);
    // What the edit changed in the drivers, both ways.
    void betweenDrivers(ProjectChange& undo, ProjectChange& redo) const;
    // What turns the driver before into the one after, and back.
    static void between(const boost::uuids::uuid& id, const std::optional<DriverState>& was,
                        const std::optional<DriverState>& now, ProjectChange& undo, ProjectChange& redo);
    static void between(const SpeakerFiles& from, const SpeakerFiles& to, ProjectChange& change);
    static std::optional<DriverState> driverState(const std::shared_ptr<IAmplifierDriver>& driver);
    std::optional<std::string> speakerFile(const std::string& groupId) const;
    void added(quibel::server::Entity* entity);
    void removed(const quibel::server::Entity* entity);
    // A failure inside the edit is not the edit's: the edit goes on, as no unit.
    void failed(const std::exception& e);
    // What read gives, under the key, unless something is kept there already.
    template <typename Kept, typename Key, typename Read>
    void keepFirst(Kept& kept, const Key& key, const Read& read);

    quibel::server::Database& m_db;
    quibel::server::ServiceResolver& m_services;
    const Reach m_reach;
    std::optional<ChangeWitness::Scope> m_scope;
    boost::signals2::scoped_connection m_added;
    boost::signals2::scoped_connection m_removed;
    Copies m_entities;
    Drivers m_drivers;
    SpeakerFiles m_speakerFiles;
    bool m_failed = false;
    bool m_speakerSettingsWritten = false;
};

} // namespace pelko::server
