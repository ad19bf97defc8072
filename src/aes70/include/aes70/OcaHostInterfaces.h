#pragma once
// The host side of the controller node: logging, configuration (pre-shared keys), the library
// mutex, DNS-SD browsing for OCP.1 services and the host interfaces that own them.

#include <aes70/OcaTypes.h>
#include <aes70/aes70_export.h>

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The library's logger: records at or above the level go to every added logger.
class AES70_EXPORT IOcfLog {
public:
    class AES70_EXPORT IOcfLogger {
    public:
        virtual ~IOcfLogger();
        virtual void LogInternal(int level, const std::string& message) = 0;
    };

    virtual ~IOcfLog();
    virtual bool AddLogger(IOcfLogger* logger) = 0;
    virtual bool RemoveLogger(IOcfLogger* logger) = 0;
    virtual void SetLogLevel(int level) = 0;
    virtual int GetLogLevel() const = 0;
    // The message handed on is "<prefix> <file>(<line>): <formatted text>".
    virtual void Write(int level, const char* prefix, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 6, 7))) = 0;
};

// Settings of the node; pre-shared keys stay in memory and are never logged.
class AES70_EXPORT OcfConfiguration {
public:
    OcfConfiguration() = default;
    // The keys' bytes are wiped.
    ~OcfConfiguration();
    OcfConfiguration(const OcfConfiguration&) = delete;
    OcfConfiguration& operator=(const OcfConfiguration&) = delete;
    // False when a key of that identity exists already.
    bool AddPreSharedKey(const std::string& identity, const OcaUint8* key, OcaUint32 length);
    bool HasPreSharedKey(const std::string& identity) const;
    // The key of the identity for a secure session's handshake; false when there is none.
    bool CopyPreSharedKey(const std::string& identity, std::vector<OcaUint8>& key) const;
    const std::string& GetConfigurationFile() const { return m_configurationFile; }
    void SetConfigurationFile(std::string path) { m_configurationFile = std::move(path); }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<OcaUint8>> m_keys;
    std::string m_configurationFile;
};

// Factories of the host interfaces on this platform.
struct AES70_EXPORT OcfHostInterfaceFactory {
    OcfHostInterfaceFactory(const OcaUint8* deviceId, std::size_t length, std::string configurationFile)
        : deviceId(deviceId, deviceId + length), configurationFile(std::move(configurationFile))
    {
    }
    std::vector<OcaUint8> deviceId;
    std::string configurationFile;
};
struct AES70_EXPORT Ocp1HostInterfaceFactory {};
struct AES70_EXPORT VantoHostInterfaceFactory {};
struct AES70_EXPORT DanteHostInterfaceFactory {};

class AES70_EXPORT OcfHostInterface {
public:
    static OcfHostInterface& GetInstance();
    static void FreeInstance();
    bool Initialize(const OcfHostInterfaceFactory& factory, OcaUint32, OcaUint32, OcaUint32, OcaUint32);
    void Run();
    void Terminate();
    IOcfLog& GetLog();
    OcfConfiguration& GetConfiguration();
    std::recursive_mutex& GetMutex();
    ~OcfHostInterface();

private:
    OcfHostInterface();
    std::unique_ptr<IOcfLog> m_log;
    OcfConfiguration m_configuration;
    std::recursive_mutex m_mutex;
};

// What a DNS-SD browse reports about one OCP.1 service.
struct AES70_EXPORT Ocp1ServiceBrowseResult {
    std::string serviceName;     // instance name
    std::string fullServiceName; // instance, service type and domain
    std::string hostName;
    std::string hostIpAddress;
    OcaUint16 port = 0;
};

class AES70_EXPORT IOcp1ServiceBrowser {
public:
    class AES70_EXPORT IOcp1ServiceBrowseReply {
    public:
        virtual ~IOcp1ServiceBrowseReply();
        // added false: the service went away (only the names are set then).
        virtual void Reply(void* unused, bool added, const Ocp1ServiceBrowseResult& result) = 0;
    };

    virtual ~IOcp1ServiceBrowser();
    // 0 when the browse started; replies come in the OCP.1 host interface's Run.
    virtual int Browse(const std::string& registrationType, const std::string& domain, bool resolve,
                       IOcp1ServiceBrowseReply* reply) = 0;
    virtual int Stop() = 0;
};

// OCP.1 registration types and domain for DNS-SD.
struct AES70_EXPORT Ocp1Network {
    static const char* const INSECURE_REGISTRATION_TYPE; // "_oca._tcp"
    static const char* const SECURE_REGISTRATION_TYPE;   // "_ocasec._tcp"
    static const char* const LOCAL_REGISTRATION_DOMAIN;  // "local."
};

class AES70_EXPORT Ocp1HostInterface {
public:
    static Ocp1HostInterface& GetInstance();
    static void FreeInstance();
    bool Initialize(const Ocp1HostInterfaceFactory& factory);
    // Delivers pending DNS-SD replies of every browser.
    void Run();
    void Terminate();
    // The host interface owns the browser; give it back with ReleaseServiceBrowser.
    IOcp1ServiceBrowser* GetServiceBrowser();
    void ReleaseServiceBrowser(IOcp1ServiceBrowser* browser);
    // Indices of the host's network interfaces, at most max of them.
    std::vector<OcaUint32> GetSystemInterfaceIDs(std::size_t max) const;
    ~Ocp1HostInterface();

private:
    Ocp1HostInterface() = default;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<IOcp1ServiceBrowser>> m_browsers;
};

// The maker's own host interfaces have no public counterpart: initialising them fails (logged).
class AES70_EXPORT VantoHostInterface {
public:
    static VantoHostInterface& GetInstance();
    static void FreeInstance();
    bool Initialize(const VantoHostInterfaceFactory& factory, OcaUint32, OcaUint32);
    void Run() {}
    void Terminate() {}
};

class AES70_EXPORT DanteHostInterface {
public:
    static DanteHostInterface& GetInstance();
    static void FreeInstance();
    bool Initialize(const DanteHostInterfaceFactory& factory, const std::string& options);
    void Run() {}
    void Terminate() {}
};

// The host's name into buffer (NUL-terminated); 0 on success.
AES70_EXPORT int HostInterfaceGetHostName(char* buffer, std::size_t size);
