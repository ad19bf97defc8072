#pragma once
// The controller node's own device model: its device manager and firmware manager, the director
// that builds them, and its network objects. The OCP.1 network is ours; the Dante network and
// its media ports are proprietary and every call on them fails (logged), never pretending.

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaHostInterfaces.h>
#include <aes70/OcaProxies.h>
#include <aes70/OcaRoot.h>
#include <aes70/aes70_export.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The node's own device manager (a local object, ONo 1).
class AES70_EXPORT OcaDeviceManager : public OcaRoot {
public:
    static OcaDeviceManager& GetInstance();
    const OcaClassID& GetClassID() const override;
    OcaStatus SetDeviceName(const OcaString& name);
    OcaStatus GetDeviceName(OcaString& name) const;
    // 0 operational ... 3 shutting down, as the node reports its life.
    OcaStatus SetOperationalState(OcaUint8 state);
    OcaUint8 GetOperationalState() const;

private:
    OcaDeviceManager();
    mutable std::mutex m_mutex;
    OcaString m_deviceName;
    OcaUint8 m_operationalState = 0;
};

// The node's firmware manager; a controller updates no firmware of its own, so the base refuses.
class AES70_EXPORT OcaFirmwareManager : public OcaRoot {
public:
    OcaFirmwareManager();
    ~OcaFirmwareManager() override;
    const OcaClassID& GetClassID() const override;
    virtual bool Initialize();
    virtual void Shutdown();
    virtual OcaStatus StartUpdateProcess();
    virtual OcaStatus BeginActiveImageUpdate(OcaComponent component);
    virtual OcaStatus AddImageData(OcaUint32 id, const OcaBlob& data);
    virtual OcaStatus VerifyImage(const OcaBlob& verifyData);
    virtual OcaStatus EndActiveImageUpdate();
    virtual OcaStatus BeginPassiveComponentUpdate(OcaComponent component, const OcaBlob& serverAddress,
                                                  const OcaString& updateFileName);
    virtual OcaStatus EndUpdateProcess();
    virtual OcaStatus GetComponentVersions(std::vector<OcaVersion>& versions) const;
};

// Builds the managers of the node; a device may replace any of them.
class AES70_EXPORT OcaAudioDeviceBuilder {
public:
    virtual ~OcaAudioDeviceBuilder();
    virtual OcaFirmwareManager* BuildFirmwareManager();
    virtual void DestroyFirmwareManager(OcaFirmwareManager* manager);
};

class AES70_EXPORT OcaDirector {
public:
    OcaDirector(OcaAudioDeviceBuilder& builder, OcaUint32 options, bool, bool);
    ~OcaDirector();
    // Builds the device manager and the firmware manager into the root block.
    bool ConstructDeviceObjects();
    bool DestructDeviceObjects();
    OcaFirmwareManager* GetFirmwareManager() const { return m_firmwareManager; }

private:
    OcaAudioDeviceBuilder& m_builder;
    OcaFirmwareManager* m_firmwareManager = nullptr;
    bool m_constructed = false;
};

// The node's OCP.1 network object (local, TCP sessions through the command handler controller).
class AES70_EXPORT VantoOcp1Network : public OcaRoot {
public:
    VantoOcp1Network(OcaONo objectNumber, OcaBoolean lockable, std::vector<OcaUint32> interfaceIds,
                     std::vector<std::string> names, bool, std::vector<OcaUint32> deviceTypes, OcaUint32, OcaUint32);
    ~VantoOcp1Network() override;
    void SetCurrentDeviceType(OcaUint32 type) { m_currentDeviceType = type; }
    OcaUint32 GetCurrentDeviceType() const { return m_currentDeviceType; }
    const std::vector<OcaUint32>& GetInterfaceIDs() const { return m_interfaceIds; }
    bool Initialize(OcaUint32, OcaUint32, OcaUint32, OcaUint32 bufferSize);
    // Notifications travel in the TCP sessions here; a UDP socket is not opened (false, logged).
    bool OpenNotificationSocket(OcaUint16 port);
    void CloseNotificationSocket() {}
    OcaStatus Startup();
    OcaStatus Shutdown();
    void Teardown();
    bool IsStarted() const { return m_started; }

private:
    std::vector<OcaUint32> m_interfaceIds;
    std::vector<OcaUint32> m_deviceTypes;
    OcaUint32 m_currentDeviceType = 0;
    bool m_initialized = false;
    bool m_started = false;
};

// The Dante objects of the maker's library; none of them can be spoken here.
class AES70_EXPORT OcaNetworkMediaPortDante : public OcaRoot {
public:
    using OcaRoot::OcaRoot;
    OcaStatus GetAdvertisedID(OcaString& id) const;
    OcaStatus GetSampleRate(OcaFloat32& rate) const;
    OcaStatus GetSourceOrSink(OcaUint8& sourceOrSink) const;
    OcaStatus GetNetworkONo(OcaONo& ono) const;
    OcaStatus GetConnections(std::vector<OcaNetworkMediaConnection>& connections) const;
};

class AES70_EXPORT VantoNetworkDante : public OcaRoot {
public:
    VantoNetworkDante(OcaONo objectNumber, OcaBoolean lockable, const OcaString& name, const OcaString& nodeId,
                      std::vector<OcaUint32> interfaceIds);
    bool Initialize(OcaUint32, OcaUint32, OcaUint32, OcaUint32);
    bool InitializeMediaPorts(OcaONo firstObjectNumber);
    OcaStatus Startup();
    OcaStatus Shutdown();
    void Teardown() {}
    OcaStatus GetMediaPorts(std::vector<OcaONo>& ports) const;
    bool HasMediaClock() const { return false; }
};

// The library's mutex and its networks by object number.
class AES70_EXPORT OcaCommandHandler {
public:
    static void TakeMutex();
    static void ReleaseMutex();
    // The started OCP.1 network of that object number, or null.
    static VantoOcp1Network* FindNetwork(OcaONo objectNumber);
};
