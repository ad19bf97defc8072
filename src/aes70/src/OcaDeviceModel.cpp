/*
 * Registers the device-level control objects with the root block and keeps a process-wide table of
 * started networks. OcaDirector gets a firmware manager from its builder, adds it and the single
 * OcaDeviceManager to the block, and takes both out again on teardown. A VantoOcp1Network has to
 * be initialised before Startup enters it in the table, where OcaCommandHandler::FindNetwork looks
 * it up by object number; one mutex guards that table. The firmware update steps and the Dante
 * classes are stubs that answer NotImplemented or false.
 */
#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaMethods.h>

#include <quibelcommon-log/Log.h>

namespace {
// Guards the network table and is also held while Startup, Shutdown and Teardown change m_started,
// so the flag and the table entry move together.
std::mutex& networksMutex()
{
    static std::mutex m;
    return m;
}
// Never destroyed: first used by the network worker, it would go at exit before the owner
// that stops that worker.
std::map<OcaONo, VantoOcp1Network*>& networks()
{
    static auto* n = new std::map<OcaONo, VantoOcp1Network*>();
    return *n;
}

// Callers pass this status on or, where they return bool, drop it and return false. Output
// parameters stay as the caller left them.
OcaStatus danteUnavailable(const char* call)
{
    QB_AES_LOG(DEBUG) << call << ": Dante objects are proprietary and not available on this controller";
    return OcaStatus::NotImplemented;
}
} // namespace

OcaDeviceManager::OcaDeviceManager() : OcaRoot(OCA_DEVICE_MANAGER_ONO, false, "DeviceManager") {}

OcaDeviceManager& OcaDeviceManager::GetInstance()
{
    // Built on the first call and shared by the whole process. OcaDirector only adds it to the
    // root block and removes it, and never deletes it.
    static OcaDeviceManager manager;
    return manager;
}

const OcaClassID& OcaDeviceManager::GetClassID() const { return OcaClassIDs::DeviceManager; }

OcaStatus OcaDeviceManager::SetDeviceName(const OcaString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceName = name;
    return OcaStatus::OK;
}

OcaStatus OcaDeviceManager::GetDeviceName(OcaString& name) const
{
    // The name is copied out under the lock, so a reader cannot meet a string that SetDeviceName
    // is halfway through assigning.
    std::lock_guard<std::mutex> lock(m_mutex);
    name = m_deviceName;
    return OcaStatus::OK;
}

OcaStatus OcaDeviceManager::SetOperationalState(OcaUint8 state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_operationalState = state;
    return OcaStatus::OK;
}

OcaUint8 OcaDeviceManager::GetOperationalState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_operationalState;
}

OcaFirmwareManager::OcaFirmwareManager() : OcaRoot(OCA_FIRMWARE_MANAGER_ONO, false, "FirmwareManager") {}
OcaFirmwareManager::~OcaFirmwareManager() = default;
const OcaClassID& OcaFirmwareManager::GetClassID() const { return OcaClassIDs::FirmwareManager; }
bool OcaFirmwareManager::Initialize() { return true; }
void OcaFirmwareManager::Shutdown() {}
OcaStatus OcaFirmwareManager::StartUpdateProcess() { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::BeginActiveImageUpdate(OcaComponent) { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::AddImageData(OcaUint32, const OcaBlob&) { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::VerifyImage(const OcaBlob&) { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::EndActiveImageUpdate() { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::BeginPassiveComponentUpdate(OcaComponent, const OcaBlob&, const OcaString&)
{
    return OcaStatus::NotImplemented;
}
OcaStatus OcaFirmwareManager::EndUpdateProcess() { return OcaStatus::NotImplemented; }
OcaStatus OcaFirmwareManager::GetComponentVersions(std::vector<OcaVersion>& versions) const
{
    // Success with an empty list: whatever the caller's vector held before is dropped.
    versions.clear();
    return OcaStatus::OK;
}

OcaAudioDeviceBuilder::~OcaAudioDeviceBuilder() = default;

OcaFirmwareManager* OcaAudioDeviceBuilder::BuildFirmwareManager()
{
    auto* manager = new OcaFirmwareManager();
    manager->Initialize();
    return manager;
}

void OcaAudioDeviceBuilder::DestroyFirmwareManager(OcaFirmwareManager* manager)
{
    // Null is accepted. delete ignores it by itself, but the Shutdown call needs an object.
    if (manager)
        manager->Shutdown();
    delete manager;
}

// The builder is kept by reference and used again when the destructor tears the objects down, so
// it must outlive the director.
OcaDirector::OcaDirector(OcaAudioDeviceBuilder& builder, OcaUint32, bool, bool) : m_builder(builder) {}

OcaDirector::~OcaDirector() { DestructDeviceObjects(); }

// Returns true only when this call did the construction. A repeated call changes nothing and
// returns false until DestructDeviceObjects has run.
bool OcaDirector::ConstructDeviceObjects()
{
    if (m_constructed)
        return false;
    m_firmwareManager = m_builder.BuildFirmwareManager();
    if (!m_firmwareManager)
        return false;
    auto& root = OcaBlock::GetRootBlock();
    // The manager's number leaves the block only if the manager joined it: another object may
    // hold the number.
    const bool managerAdded = root.AddObject(OcaDeviceManager::GetInstance());
    // The firmware manager is offered to the block only once the device manager is in, because ||
    // stops at the first refusal. After either refusal the firmware manager is destroyed and its
    // pointer cleared while m_constructed is still false, so a later call can start afresh.
    if (!managerAdded || !root.AddObject(*m_firmwareManager)) {
        if (managerAdded)
            root.RemoveObject(OCA_DEVICE_MANAGER_ONO);
        m_builder.DestroyFirmwareManager(m_firmwareManager);
        m_firmwareManager = nullptr;
        return false;
    }
    m_constructed = true;
    return true;
}

bool OcaDirector::DestructDeviceObjects()
{
    if (!m_constructed)
        return false;
    auto& root = OcaBlock::GetRootBlock();
    // Both numbers leave the block before the firmware manager is destroyed; the other way round
    // the block would still list a deleted object.
    root.RemoveObject(OCA_DEVICE_MANAGER_ONO);
    root.RemoveObject(OCA_FIRMWARE_MANAGER_ONO);
    m_builder.DestroyFirmwareManager(m_firmwareManager);
    m_firmwareManager = nullptr;
    m_constructed = false;
    return true;
}

VantoOcp1Network::VantoOcp1Network(OcaONo objectNumber, OcaBoolean lockable, std::vector<OcaUint32> interfaceIds,
                                   std::vector<std::string>, bool, std::vector<OcaUint32> deviceTypes, OcaUint32,
                                   OcaUint32)
    : OcaRoot(objectNumber, lockable, "Ocp1Network"), m_interfaceIds(std::move(interfaceIds)),
      m_deviceTypes(std::move(deviceTypes))
{
}

VantoOcp1Network::~VantoOcp1Network() { Teardown(); }

bool VantoOcp1Network::Initialize(OcaUint32, OcaUint32, OcaUint32, OcaUint32 bufferSize)
{
    // The bufferSize argument is the one passed on. The result is kept because Startup refuses to
    // run without it.
    m_initialized = OcaCommandHandlerController::GetInstance().Initialize(bufferSize);
    return m_initialized;
}

bool VantoOcp1Network::OpenNotificationSocket(OcaUint16 port)
{
    QB_AES_LOG(DEBUG) << "no UDP notification socket on port " << port
                      << ": notifications travel in the TCP sessions";
    return false;
}

OcaStatus VantoOcp1Network::Startup()
{
    if (!m_initialized)
        return OcaStatus::InvalidRequest;
    std::lock_guard<std::mutex> lock(networksMutex());
    // The table holds a plain pointer and does not own the network, which is why the destructor
    // calls Teardown. A second network started under the same number replaces the first entry.
    networks()[GetObjectNumber()] = this;
    m_started = true;
    return OcaStatus::OK;
}

OcaStatus VantoOcp1Network::Shutdown()
{
    std::lock_guard<std::mutex> lock(networksMutex());
    // Erasing an absent number does nothing, so a network that was not started also gets OK.
    networks().erase(GetObjectNumber());
    m_started = false;
    return OcaStatus::OK;
}

void VantoOcp1Network::Teardown()
{
    std::lock_guard<std::mutex> lock(networksMutex());
    auto it = networks().find(GetObjectNumber());
    // The entry goes only if it still points to this object. If A and then B start under number
    // 5000, the entry is B's, and destroying A leaves it in place.
    if (it != networks().end() && it->second == this)
        networks().erase(it);
    m_started = false;
}

OcaStatus OcaNetworkMediaPortDante::GetAdvertisedID(OcaString&) const { return danteUnavailable("GetAdvertisedID"); }
OcaStatus OcaNetworkMediaPortDante::GetSampleRate(OcaFloat32&) const { return danteUnavailable("GetSampleRate"); }
OcaStatus OcaNetworkMediaPortDante::GetSourceOrSink(OcaUint8&) const { return danteUnavailable("GetSourceOrSink"); }
OcaStatus OcaNetworkMediaPortDante::GetNetworkONo(OcaONo&) const { return danteUnavailable("GetNetworkONo"); }
OcaStatus OcaNetworkMediaPortDante::GetConnections(std::vector<OcaNetworkMediaConnection>&) const
{
    return danteUnavailable("GetConnections");
}

VantoNetworkDante::VantoNetworkDante(OcaONo objectNumber, OcaBoolean lockable, const OcaString& name, const OcaString&,
                                     std::vector<OcaUint32>)
    : OcaRoot(objectNumber, lockable, name)
{
}

bool VantoNetworkDante::Initialize(OcaUint32, OcaUint32, OcaUint32, OcaUint32)
{
    danteUnavailable("VantoNetworkDante::Initialize");
    return false;
}

bool VantoNetworkDante::InitializeMediaPorts(OcaONo)
{
    danteUnavailable("VantoNetworkDante::InitializeMediaPorts");
    return false;
}

OcaStatus VantoNetworkDante::Startup() { return danteUnavailable("VantoNetworkDante::Startup"); }
OcaStatus VantoNetworkDante::Shutdown() { return danteUnavailable("VantoNetworkDante::Shutdown"); }
OcaStatus VantoNetworkDante::GetMediaPorts(std::vector<OcaONo>&) const
{
    return danteUnavailable("VantoNetworkDante::GetMediaPorts");
}

// The host mutex is recursive, so a thread may nest these calls, but each TakeMutex needs its own
// ReleaseMutex on the same thread.
void OcaCommandHandler::TakeMutex() { OcfHostInterface::GetInstance().GetMutex().lock(); }
void OcaCommandHandler::ReleaseMutex() { OcfHostInterface::GetInstance().GetMutex().unlock(); }

// Gives null for a number with no entry in the table. The lock covers the lookup alone, so the
// caller must see to it that the network stays alive while the pointer is in use.
VantoOcp1Network* OcaCommandHandler::FindNetwork(OcaONo objectNumber)
{
    std::lock_guard<std::mutex> lock(networksMutex());
    auto it = networks().find(objectNumber);
    return it == networks().end() ? nullptr : it->second;
}
