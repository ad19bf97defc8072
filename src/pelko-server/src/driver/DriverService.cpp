// The driver service and the Pelko driver behind the driver interface.

#include <pelko-server/driver/DriverService.h>

#include <pelko-server/entity/ChangeWitness.h>
#include <pelko-server/entity/Entities.h>

#include <quibeldevices-pelko/PelkoMigrations.h>
#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-vanto/VantoService.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/SerializeService.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-module/Module.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelko::server {

IAmplifierDriver::~IAmplifierDriver() = default;

// Built on savedFiles, so all the files are produced to return one. An empty result means either
// that the driver cannot tell its files or that none has this name.
std::optional<std::string> IAmplifierDriver::savedFile(const std::string& name)
{
    auto files = savedFiles();
    if (!files)
        return std::nullopt;
    const auto it = files->find(name);
    if (it == files->end())
        return std::nullopt;
    // Moved out of the local map, which ends here anyway, so the bytes are not copied a second
    // time.
    return std::move(it->second);
}

ServerPelkoDriver::~ServerPelkoDriver()
{
    // Before the interface part goes: the thread's state signals reach slots that call through it.
    stopThread();
}

// The driver itself refuses an update unless it is disconnected with its thread ended, and
// runs the transfer on its own thread.
bool ServerPelkoDriver::updateFirmware(const std::string& image)
{
    return Base::updateFirmware(image);
}

namespace {

// Written by save and saveInMemory, and the newest version readFolders accepts, to which it
// migrates older files.
const quibel::server::Version kDriverVersion{1, 0, 1};
const char* const kContainer = "driver";
// Index and protocol are two parallel lists in the container's content file: entry i of the second
// is the link of the driver at entry i of the first.
const char* const kIndex = "index";
const char* const kProtocol = "protocol";

// A driver part newer than this program reads.
std::runtime_error newerDriverFormat(const std::string& what, const quibel::server::Version& version)
{
    using quibel::server::Module;
    // The caller passes subject and verb, such as "it was", and the sentence goes on from there.
    return std::runtime_error(what + " made by a newer version of VESK (driver format " + Module::versionText(version) +
                              "; this version reads up to " + Module::versionText(kDriverVersion) + ")");
}

// A driver's folder refused. Whose driver it is, is said where the amplifiers are known.
class DriverRefused : public std::runtime_error {
public:
    // Carries the id next to the reason, because the reader of the folders does not know the
    // amplifiers' names; refuse looks the name up later.
    DriverRefused(const boost::uuids::uuid& id, const std::string& folder, const std::string& reason)
        : std::runtime_error(reason)
        , id(id)
        , folder(folder)
    {
    }
    boost::uuids::uuid id;
    std::string folder;
};

// Throws the refusal for the user; a driver's names the amplifier it belongs to by the driver's id
// in named, or else its folder.
[[noreturn]] void refuse(const std::exception_ptr& refusal, const std::map<boost::uuids::uuid, std::string>& named)
{
    // Rethrowing is how the stored exception gets its type back. Other exceptions than
    // DriverRefused pass through unchanged, so the function does not return either way. The
    // pointer must not be null; both callers test it first.
    try {
        std::rethrow_exception(refusal);
    } catch (const DriverRefused& e) {
        // With an empty map, as load passes it, the message falls back to the folder's name.
        const auto name = named.find(e.id);
        throw std::runtime_error("driver of " + (name == named.end() ? e.folder : name->second) + ": " + e.what());
    }
}

std::string lower(std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only the plain 36-character form names a folder: anything else could point outside the
// driver container.
boost::uuids::uuid parseDriverId(const std::string& text)
{
    // The id is written back and compared with the text, so a form the parser might also take,
    // such as 38 characters with braces, is turned down. Upper case passes, as the text is lowered
    // first.
    const boost::uuids::uuid id = quibel::server::UuidFromS(text);
    if (text.size() != 36 || lower(text) != quibel::server::UuidToS(id))
        throw std::runtime_error("driver id is not a uuid: " + text);
    return id;
}

} // namespace

// Starts nothing: discovery and network service run from initialize on, so the setters can put
// others in their place before that.
DriverService::DriverService(const std::shared_ptr<quibel::server::Database>& database,
                             const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                             quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                             quibel::server::ServiceResolver* services)
    : PelkoService(database, zeitgeist, loop, services)
    , m_discovery(std::make_shared<quibel::devices::SerialDeviceDiscoveryService>())
    , m_factory([](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) -> DriverPtr {
        return std::make_shared<ServerPelkoDriver>(id, protocol, 0);
    })
{
}

DriverService::~DriverService() = default;

// Any value but 0 becomes 1, so 7 or -1 also select protocol 1 and makeDriver has just two cases
// to handle.
PELKOPROTOCOL DriverService::toProtocol(int protocol)
{
    return protocol == 0 ? PELKOPROTOCOL(0) : PELKOPROTOCOL(1);
}

quibel::devices::vanto::IVantoService* DriverService::vanto()
{
    // The shared instance is fetched on first use, so a service given to setVantoService before
    // that is used instead.
    if (!m_vanto)
        m_vanto = &quibel::devices::vanto::VantoService::getInstance();
    return m_vanto;
}

void DriverService::setFactory(Factory factory)
{
    m_factory = std::move(factory);
}

void DriverService::setDiscoveryService(std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discovery)
{
    // Best set before any driver exists: makeDriver hands drivers the raw pointer, and this
    // assignment gives up the service's hold on the former object.
    m_discovery = std::move(discovery);
}

void DriverService::setVantoService(quibel::devices::vanto::IVantoService* vanto)
{
    // Borrowed, not owned. A null pointer makes vanto() fetch the shared instance again.
    m_vanto = vanto;
}

void DriverService::initialize()
{
    // The migrations must be in place before a project is read, as readFolders runs them on each
    // driver's folder.
    quibel::devices::pelko::registerMigrations(m_migrations);
    if (m_discovery)
        m_discovery->start();
    // A failed start is logged and not thrown, so the program goes on without network amplifiers.
    if (!vanto()->start())
        QB_LOG_ERROR << "The network service did not start: network amplifiers cannot connect";
}

void DriverService::uninitialize()
{
    // Teardown comes here without an unload; the drivers use the two services stopped below.
    stopDrivers();
    // Emptied because initialize registers them anew.
    m_migrations.clear();
    if (m_discovery)
        m_discovery->stop();
    vanto()->stop();
}

// Gives a null pointer for an unknown id. The witness, if one is active, is told in that case too,
// so it learns that the id had no driver.
DriverPtr DriverService::getDriver(const boost::uuids::uuid& id) const
{
    const auto it = m_drivers.find(id);
    DriverPtr driver = it == m_drivers.end() ? DriverPtr() : it->second;
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->usingDriver(id, driver);
    return driver;
}

// For a driver that is new to the project; the other overload keeps a given id.
DriverPtr DriverService::createDriver(int protocol)
{
    return createDriver(quibel::server::random_uuid(), protocol);
}

// Makes a driver without listing it in m_drivers. readFolders relies on that: drivers of a file
// that is later refused must not show up among the running ones.
DriverPtr DriverService::makeDriver(const boost::uuids::uuid& id, int protocol)
{
    const PELKOPROTOCOL reduced = toProtocol(protocol);
    DriverPtr driver = m_factory(id, reduced);
    if (!driver)
        throw std::runtime_error("driver factory made no driver");
    // A driver gets just one of the two services, chosen by the reduced protocol and not by the
    // number passed in.
    if (reduced == PELKOPROTOCOL(0))
        driver->registerSerialService(m_discovery.get());
    else
        driver->registerVantoService(vanto());
    return driver;
}

DriverPtr DriverService::createDriver(const boost::uuids::uuid& id, int protocol)
{
    getDriver(id); // tells the witness of the driver this one replaces
    DriverPtr driver = makeDriver(id, protocol);
    // Assignment, not insertion, so a driver already listed under this id is replaced. The former
    // one lives on while others hold it.
    m_drivers[driver->getId()] = driver;
    return driver;
}

// Keeps a failure instead of throwing it, as a read ahead may fail before the amplifiers' names
// are known; stage and load raise it. The path is kept so that they can tell whether the result
// belongs to their file.
DriverService::Staged DriverService::readDrivers(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    Staged read{container->path(), {}, nullptr};
    try {
        // Assigned just when every folder was read; after a failure the drivers stay empty and the
        // refusal is set.
        read.drivers = readFolders(container);
    } catch (...) {
        read.refusal = std::current_exception();
    }
    return read;
}

// All or nothing: the first bad entry throws and the drivers made so far are dropped. A container
// without the folder or without an index holds no drivers, which is no error.
DriverService::Drivers DriverService::readFolders(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    Drivers made;
    // The folder is looked at before it is opened: opening makes it.
    if (!container->exists(kContainer))
        return made;
    const auto drivers = container->scopedContainer(kContainer);
    try {
        drivers->checkContent();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the drivers' ") + e.what());
    }
    if (!drivers->has(kIndex))
        return made;
    // Checked before the lists are read, since a newer format may have given them another shape.
    const quibel::server::Version version = drivers->getVersion();
    if (version > kDriverVersion)
        throw newerDriverFormat("the drivers were", version);
    const nlohmann::json index = drivers->get(kIndex);
    // A missing list becomes an empty one, and every driver then counts as serial.
    const nlohmann::json links = drivers->has(kProtocol) ? drivers->get(kProtocol) : nlohmann::json::array();
    const auto listOfTexts = [](const nlohmann::json& list) {
        // An empty list passes, as all_of is true for no elements; each element must be text
        // because get<std::string> below would throw on others.
        return list.is_array() && std::all_of(list.begin(), list.end(), [](const nlohmann::json& v) { return v.is_string(); });
    };
    if (!listOfTexts(index))
        throw std::runtime_error("the drivers' index is not a list of driver ids");
    if (!listOfTexts(links))
        throw std::runtime_error("the drivers' list of links is not a list of names");
    // Every id is checked before any folder is opened or migrated.
    std::vector<boost::uuids::uuid> parsed;
    for (const nlohmann::json& text : index) {
        boost::uuids::uuid id{};
        try {
            id = parseDriverId(text.get<std::string>());
        } catch (const std::exception&) {
            throw std::runtime_error("the drivers' index names \"" + text.get<std::string>() + "\", which is no driver id");
        }
        // Compares the parsed ids, not the texts, so the same id in upper and in lower case is
        // found too. Otherwise emplace below would drop the second one without a word.
        if (std::find(parsed.begin(), parsed.end(), id) != parsed.end())
            throw std::runtime_error("the drivers' index names the driver " + quibel::server::UuidToS(id) + " twice");
        parsed.push_back(id);
    }
    // parsed has one entry for each index entry, as a bad one has thrown above, so i fits index,
    // parsed and links alike. With three ids and the links ["OCA"], the first driver gets protocol
    // 1 and the other two 0.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // The folder is taken as the index spells it, not as the id is written back, since upper
        // case is allowed.
        const std::string folder = index[i].get<std::string>();
        if (!drivers->exists(folder))
            throw DriverRefused(parsed[i], folder, "its folder is missing");
        // A missing entry counts as the serial link, as a missing list does.
        const int protocol = i < links.size() && links[i] == "OCA" ? 1 : 0;
        // Opened after the exists test, because opening would make the missing folder and hide the
        // fault.
        const auto own = drivers->scopedContainer(folder);
        try {
            const quibel::server::Version ownVersion = own->getVersion();
            if (ownVersion > kDriverVersion)
                throw newerDriverFormat("it was", ownVersion);
            // Runs before load, so the driver gets its files after migration.
            m_migrations.migrate(own, version, kDriverVersion);
            DriverPtr driver = makeDriver(parsed[i], protocol);
            driver->load(own);
            made.emplace(parsed[i], std::move(driver));
        } catch (const std::exception& e) {
            // The log takes the container's path, while the exception takes the id by which the
            // user is told the amplifier.
            QB_LOG_ERROR << "driver files in " << own->path() << " not loaded: " << e.what();
            throw DriverRefused(parsed[i], folder, e.what());
        }
    }
    return made;
}

// Reads the drivers before stage is called and does not raise a refusal; it waits in m_staged. The
// former result is dropped first, and a null container does just that.
void DriverService::readAhead(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    m_staged.reset();
    if (container)
        m_staged = readDrivers(container);
}

// Settles before load whether the drivers of a file can be taken over, and throws if not. The
// drivers in use are not touched.
void DriverService::stage(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    // Taken out at once, so a throw further down leaves nothing staged that load could pick up.
    std::optional<Staged> ahead = std::move(m_staged);
    m_staged.reset();
    // The amplifiers the file holds, each with the driver it names.
    std::map<boost::uuids::uuid, std::string> named;
    std::vector<const Amplifier*> amplifiers;
    // Without services, serializer or staged entities for this path the list stays empty: a
    // refusal then names the folder, and no amplifier is checked for its driver.
    const auto serializer = services() ? services()->get<quibel::server::SerializeService>() : nullptr;
    if (const auto* entities = serializer ? serializer->staged(container->path()) : nullptr) {
        for (const auto& entity : *entities) {
            if (const auto* amplifier = dynamic_cast<const Amplifier*>(entity.get())) {
                amplifiers.push_back(amplifier);
                // If two amplifiers name the same driver, emplace keeps the first name for the
                // message.
                named.emplace(amplifier->getDriver(), amplifier->getName());
            }
        }
    }
    // The read ahead counts just for the same path; for another container the drivers are read
    // now.
    Staged staged = ahead && ahead->path == container->path() ? std::move(*ahead) : readDrivers(container);
    // Lets go of drivers read for another file before the checks go on.
    ahead.reset();
    if (staged.refusal)
        refuse(staged.refusal, named);
    // An amplifier without its driver would play nothing the project says, and be saved so.
    for (const Amplifier* amplifier : amplifiers)
        if (staged.drivers.count(amplifier->getDriver()) == 0)
            throw std::runtime_error("driver of " + amplifier->getName() + ": not in the file");
    // Reached when every check has passed; load then takes these drivers for the same path without
    // a second read.
    m_staged = std::move(staged);
}

void DriverService::dropStaged()
{
    // Discards drivers read but not yet loaded; those in m_drivers go on.
    m_staged.reset();
}

void DriverService::judgeEntry(const std::string& name, std::uint64_t declaredSize)
{
    // "driver/<id>/<file>"
    const std::string folder = std::string(kContainer) + "/";
    // The slash belongs to the prefix, so "drivers/x" is not taken for an entry of this folder.
    if (name.compare(0, folder.size(), folder) != 0)
        return;
    // The part after the last slash, so "driver/<id>/a/b" is judged as "b". The slash is there, as
    // the prefix has matched.
    const std::string file = name.substr(name.rfind('/') + 1);
    // A name without a known record has no limit here. A size equal to the record's passes; one
    // byte more is refused.
    const auto record = quibel::devices::pelko::PelkoDriver::savedRecord(file);
    if (record && declaredSize > record->bytes)
        throw std::runtime_error("a driver's " + file + " holds " + std::to_string(declaredSize) + " bytes, where " +
                                 record->kind + " holds " + std::to_string(record->bytes));
}

// Decides by the name alone; the id part is not parsed, so any folder name is accepted there.
bool DriverService::reads(const std::string& name) const
{
    const std::string folder = std::string(kContainer) + "/";
    if (name.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string rest = name.substr(folder.size());
    // The container's own content file, which holds the version, the index and the links.
    if (rest == "content.json")
        return true;
    // "<id>/<file>"
    const auto slash = rest.find('/');
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos)
        return false;
    const std::string file = rest.substr(slash + 1);
    return file == "content.json" || file == "device.json" ||
           quibel::devices::pelko::PelkoDriver::savedRecord(file).has_value();
}

// Takes over the staged drivers of this path, or reads them now if none are staged. Failures are
// thrown, so the return value is true whenever there is one.
bool DriverService::load(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    std::optional<Staged> staged = std::move(m_staged);
    m_staged.reset();
    Staged read = staged && staged->path == container->path() ? std::move(*staged) : readDrivers(container);
    staged.reset();
    // Raised before m_drivers is changed, so a refused file leaves the present drivers as they
    // are.
    if (read.refusal)
        refuse(read.refusal, {});
    // Drivers with an id from the file are replaced; others already listed stay, so a full change
    // of project needs unload first.
    for (auto& [id, driver] : read.drivers) {
        getDriver(id); // tells the witness of the driver this one replaces
        m_drivers[id] = std::move(driver);
    }
    return true;
}

void DriverService::save(const std::shared_ptr<quibel::server::FileContainer>& container)
{
    const auto drivers = container->scopedContainer(kContainer);
    drivers->setVersion(kDriverVersion);
    // The folder of a driver removed since the last load or save goes with it.
    std::set<std::string> folders;
    // Folders can stand on disk or just in memory, so both are asked; the set drops names found in
    // both and lets rm run without disturbing a listing.
    for (const std::string& name : drivers->ls(false))
        folders.insert(name);
    // Takes the first part of the name: "<id>/device.json" gives "<id>". A name without a slash
    // stays whole and is skipped below unless it is an id.
    for (const auto& file : drivers->memoryFiles())
        folders.insert(file.first.substr(0, file.first.find('/')));
    for (const std::string& name : folders) {
        std::optional<boost::uuids::uuid> id;
        try {
            id = parseDriverId(name);
        } catch (const std::exception&) {
            continue; // no driver's folder
        }
        // Compared by parsed id but removed by the name found, so a folder spelled in upper case
        // is kept while its driver exists.
        if (m_drivers.count(*id) == 0)
            drivers->rm(name);
    }
    for (const auto& [id, driver] : m_drivers) {
        const auto own = drivers->scopedContainer(quibel::server::UuidToS(id));
        // Files the driver holds in memory go into the archive from there, not through the disk.
        if (auto files = driver->savedFiles()) {
            // Moved into the container, as this copy of the files is not needed afterwards.
            for (auto& [name, bytes] : *files)
                own->keepInMemory(name, std::move(bytes));
        } else {
            // For a driver that cannot tell its files: it writes them into its folder itself.
            driver->save(own);
        }
    }
    // Both lists come from the same unchanged map, so their entries match by position. They are
    // set after the drivers' files, so a throw above leaves them unset.
    drivers->set(kIndex, index());
    drivers->set(kProtocol, protocols());
}

// The counterpart of save without a container: the content file is composed by hand and must keep
// the keys and shape that readFolders expects.
void DriverService::saveInMemory(quibel::server::ProjectFiles& files)
{
    const std::string folder = kContainer;
    files.wholeFolders.insert(folder);
    // What save writes into a fresh folder's content file.
    nlohmann::json content{{"schema", "unknown"}};
    // Becomes an array of three numbers, [1, 0, 1] for the present version.
    content["schemaVersion"] = {std::get<0>(kDriverVersion), std::get<1>(kDriverVersion), std::get<2>(kDriverVersion)};
    content[kIndex] = index();
    content[kProtocol] = protocols();
    files.files[folder + "/content.json"] = content.dump(1);
    for (const auto& [id, driver] : m_drivers) {
        auto saved = driver->savedFiles();
        // Unlike save there is no folder the driver could write to, so a driver that cannot tell
        // its files is an error here.
        if (!saved)
            throw std::runtime_error("driver " + quibel::server::UuidToS(id) + " cannot tell its files");
        for (auto& [name, bytes] : *saved)
            files.files[folder + "/" + quibel::server::UuidToS(id) + "/" + name] = std::move(bytes);
    }
}

// Walks m_drivers just as protocols does. The two must keep the same order and skip nothing, or
// drivers would be read back with the wrong link.
nlohmann::json DriverService::index() const
{
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& entry : m_drivers)
        ids.push_back(quibel::server::UuidToS(entry.first));
    return ids;
}

nlohmann::json DriverService::protocols() const
{
    nlohmann::json kinds = nlohmann::json::array();
    // Reading tests for "OCA" alone, so "TBX" counts as serial like any other text.
    for (const auto& entry : m_drivers)
        kinds.push_back(entry.second->pelkoprotocol() == PELKOPROTOCOL(1) ? "OCA" : "TBX");
    return kinds;
}

// The drivers stay listed afterwards. After an unload the map is empty, so the call from
// uninitialize then has nothing to do.
void DriverService::stopDrivers()
{
    for (const auto& entry : m_drivers)
        entry.second->goOffline();
    // All disconnect at once; then every thread has ended before the log and the services go,
    // whoever else still holds the driver.
    for (const auto& entry : m_drivers)
        entry.second->stop();
}

void DriverService::unload()
{
    // Threads are ended before the pointers are dropped, as clearing the map does not end a driver
    // that others still hold.
    stopDrivers();
    m_drivers.clear();
}

// Carries the settings over through files: the old driver saves into a temporary folder and a new
// one under the same id loads from it, so references by id stay valid. An unknown id gives a null
// pointer.
DriverPtr DriverService::changeProtocol(const boost::uuids::uuid& id, int protocol)
{
    const DriverPtr old = getDriver(id);
    if (!old)
        return DriverPtr();
    const auto host = std::make_shared<quibel::server::HostInterface>();
    const std::string folder = host->createTemporaryDirectory();
    // Removes the folder on every way out, a throw from save or load included. It is declared
    // before transfer and so destroyed after it, when this function has given up its hold on the
    // container.
    struct Cleanup {
        std::shared_ptr<quibel::server::HostInterface> host;
        std::string folder;
        ~Cleanup()
        {
            // An exception leaving a destructor would end the program, so a folder that cannot be
            // removed is just logged.
            try {
                host->remove(folder);
            } catch (const std::exception& e) {
                QB_LOG_WARNING << "couldn't remove " << folder << ": " << e.what();
            }
        }
    } cleanup{host, folder};
    const auto transfer = std::make_shared<quibel::server::FileContainer>(host, folder, true);
    old->save(transfer);
    // Puts the new driver in place of the old one in m_drivers; the local pointer keeps the old
    // one alive until the function returns.
    DriverPtr replacement = createDriver(id, protocol);
    replacement->load(transfer);
    return replacement;
}

// An unknown id is ignored. The driver's folder in a saved project goes with the next save, which
// removes folders without a listed driver.
void DriverService::removeDriver(const boost::uuids::uuid& id)
{
    const auto it = m_drivers.find(id);
    if (it == m_drivers.end())
        return;
    const DriverPtr driver = it->second;
    // Told before the driver goes offline and leaves the map, so the witness gets it while it is
    // still in place.
    if (ChangeWitness* witness = ChangeWitness::current())
        witness->usingDriver(id, driver);
    driver->goOffline();
    m_drivers.erase(it);
}

std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> DriverService::discoveryService() const
{
    return m_discovery;
}

bool DriverService::getDeviceInformation(std::shared_ptr<quibel::devices::SerialDeviceInformation> information)
{
    return quibel::devices::pelko::SerialProbes::getDeviceInformation(std::move(information));
}

// Searches through the service passed in, not through m_discovery; like getDeviceInformation it
// uses none of this object's state.
bool DriverService::findDevice(quibel::devices::SerialDeviceDiscoveryService* service,
                               const std::string& serialNumber, FIND_PARAMS params)
{
    return quibel::devices::pelko::SerialProbes::findDevice(service, serialNumber, params);
}

} // namespace pelko::server
