/*
 * Holds a project's name, save path, status and unsaved flag as one entity. The setters store a
 * value in its field and, when the field's set() returns true, pass the field's id to
 * anyFieldChanged, so an update that set() turns down is not reported. setProjectFile keeps name
 * and path in step by deriving the name from the path. Access by property name is answered as
 * unsupported.
 */
#include <quibelserver-application/ApplicationState.h>

#include <quibelserver-common/Uuid.h>

#include <quibelcommon-common/TextBounds.h>
#include <quibelcommon-common/Utf8.h>

namespace quibel::server {

const boost::uuids::uuid ApplicationState::UUID_PROJECTNAME = UuidFromS("2af9a9e7-7aae-4a3d-b55c-2a5bfd418a22");
const boost::uuids::uuid ApplicationState::UUID_PROJECTSAVEPATH = UuidFromS("4e312ee6-ff24-4f3f-9163-a76aa6ab46c4");
const boost::uuids::uuid ApplicationState::UUID_STATE = UuidFromS("56a09ecb-0a49-469d-aa0e-2fa5dfae94ab");

ApplicationState::ApplicationState(const boost::uuids::uuid& id)
    : Entity(id)
{
}

ApplicationState::~ApplicationState() = default;

std::string ApplicationState::projectNameOfFile(const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
    // as the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string extension = ".vesk";
    // The length is tested first, or the subtraction would wrap for a name shorter than the
    // extension. "Tour.vesk" becomes "Tour"; the comparison is exact, so "Tour.VESK" stays whole.
    if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.resize(name.size() - extension.size());
    // Held to the same limit that clients and project files have to keep for a name.
    return common::utf8::within(name, common::kMaxNameBytes);
}

void ApplicationState::setProjectFile(const std::string& path)
{
    // A show opened from the file it names holds both already: a client is told of no change.
    if (path != getProjectSavePath())
        setProjectSavePath(path, false);
    // An empty path has cleared the save path above, but gives no name to derive, so the project
    // keeps the one it has.
    if (path.empty())
        return;
    const std::string name = projectNameOfFile(path);
    if (name != getProjectName())
        setProjectName(name, false);
}

// None of the fields refers to another entity, so there is nothing to look up after a load.
void ApplicationState::resolvePointers(const Lookup&) {}

// The fields are reached through the typed accessors only.
bool ApplicationState::hasProperty(const char*) const
{
    return false;
}

boost::optional<PropertyValue> ApplicationState::getProperty(const char*) const
{
    return {};
}

bool ApplicationState::setProperty(const char*, const PropertyValue&)
{
    return false;
}

boost::optional<boost::signals2::connection> ApplicationState::onPropertyChanged(const char*,
                                                                                 const PropertyChangedSlot&)
{
    return {};
}

const char* ApplicationState::className() const
{
    return CLASS_NAME;
}

bool ApplicationState::isFileFlagSet() const
{
    return true;
}

bool ApplicationState::isInterfaceFlagSet() const
{
    return true;
}

void ApplicationState::setProjectName(const std::string& name, bool fromDevice)
{
    if (m_projectName.set(name, fromDevice))
        anyFieldChanged(this, FIELD_PROJECTNAME, fromDevice);
}

const std::string& ApplicationState::getProjectName() const
{
    return m_projectName.get();
}

boost::signals2::connection ApplicationState::onProjectNameChanged(const std::function<void(std::string, bool)>& slot)
{
    return m_projectName.onChanged(slot);
}

void ApplicationState::setState(ApplicationStatus status, bool fromDevice)
{
    if (m_state.set(status, fromDevice))
        anyFieldChanged(this, FIELD_STATE, fromDevice);
}

ApplicationStatus ApplicationState::getState() const
{
    return m_state.get();
}

boost::signals2::connection ApplicationState::onStateChanged(const std::function<void(ApplicationStatus, bool)>& slot)
{
    return m_state.onChanged(slot);
}

void ApplicationState::setProjectSavePath(const std::string& path, bool fromDevice)
{
    if (m_projectSavePath.set(path, fromDevice))
        anyFieldChanged(this, FIELD_PROJECTSAVEPATH, fromDevice);
}

const std::string& ApplicationState::getProjectSavePath() const
{
    return m_projectSavePath.get();
}

boost::signals2::connection ApplicationState::onProjectSavePathChanged(
    const std::function<void(std::string, bool)>& slot)
{
    return m_projectSavePath.onChanged(slot);
}

void ApplicationState::setUnsaved(bool unsaved)
{
    // The current value is compared first, so repeating the same flag never reaches set() and
    // causes no event. The flag is the server's own, hence the fixed false for the device.
    if (unsaved != m_unsaved.get() && m_unsaved.set(unsaved, false))
        anyFieldChanged(this, FIELD_UNSAVED, false);
}

bool ApplicationState::getUnsaved() const
{
    return m_unsaved.get();
}

} // namespace quibel::server
