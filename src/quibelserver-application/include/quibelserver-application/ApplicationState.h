#pragma once
// The one entity that tells the clients the project's name, where it was saved last, whether it
// has unsaved changes and what the application is doing.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/PropertyCell.h>

#include <quibelserver-database/Entity.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace quibel::server {

enum ApplicationStatus : std::int32_t {
    GOING_ONLINE = 0,
    GOING_OFFLINE = 1,
    SAVING_PROJECT = 2,
    LOADING_PROJECT = 3,
    UNLOADING_PROJECT = 4,
    ONLINE = 5,
    OFFLINE = 6,
    STANDBY = 7,
    APPLICATIONSTATUS_MAX = 8,
};

class QUIBELSERVER_APPLICATION_EXPORT ApplicationState : public Entity {
public:
    static constexpr const char* CLASS_NAME = "quibel::server::ApplicationState";
    static constexpr const char* FIELD_PROJECTNAME = "projectName";
    static constexpr const char* FIELD_STATE = "state";
    static constexpr const char* FIELD_PROJECTSAVEPATH = "projectSavePath";
    static constexpr const char* FIELD_UNSAVED = "unsaved";
    // The name of a project that has no file yet.
    static constexpr const char* UNTITLED = "Untitled";
    static const boost::uuids::uuid UUID_PROJECTNAME;
    static const boost::uuids::uuid UUID_PROJECTSAVEPATH;
    static const boost::uuids::uuid UUID_STATE;

    explicit ApplicationState(const boost::uuids::uuid& id);
    ~ApplicationState() override;

    // The name a project is known by: its file's name, without ".vesk" when it ends so.
    static std::string projectNameOfFile(const std::string& path);
    // The project is the file at path, whatever an earlier file left in it: its save path, and
    // its name by the file's. An empty path (never saved) clears the save path, keeps the name.
    void setProjectFile(const std::string& path);

    void resolvePointers(const Lookup& lookup) override;
    bool hasProperty(const char* field) const override;
    boost::optional<PropertyValue> getProperty(const char* field) const override;
    bool setProperty(const char* field, const PropertyValue& value) override;
    boost::optional<boost::signals2::connection> onPropertyChanged(const char* field,
                                                                   const PropertyChangedSlot& slot) override;
    const char* className() const override;
    bool isFileFlagSet() const override;
    bool isInterfaceFlagSet() const override;

    void setProjectName(const std::string& name, bool fromDevice);
    const std::string& getProjectName() const;
    boost::signals2::connection onProjectNameChanged(const std::function<void(std::string, bool)>& slot);

    void setState(ApplicationStatus status, bool fromDevice);
    ApplicationStatus getState() const;
    boost::signals2::connection onStateChanged(const std::function<void(ApplicationStatus, bool)>& slot);

    void setProjectSavePath(const std::string& path, bool fromDevice);
    const std::string& getProjectSavePath() const;
    boost::signals2::connection onProjectSavePathChanged(const std::function<void(std::string, bool)>& slot);

    // Kept by the project change service; not written to the file.
    void setUnsaved(bool unsaved);
    bool getUnsaved() const;

    // The load read no state from a file and made this one: a new project, whatever its save
    // path says (a recovery copy of a project never saved has none either). Neither written
    // nor published.
    void setNewProject(bool made) { m_newProject = made; }
    bool isNewProject() const { return m_newProject; }

private:
    PropertyCell<std::string> m_projectName;
    PropertyCell<ApplicationStatus> m_state;
    PropertyCell<std::string> m_projectSavePath;
    PropertyCell<bool> m_unsaved;
    bool m_newProject = false;
};

} // namespace quibel::server
