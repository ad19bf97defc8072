/*
 * Supplies the host services the control stack needs: a fan-out log, a store of pre-shared keys,
 * DNS-SD service browsing and small system queries. Browsing is driven by polling:
 * GetServiceBrowser creates a DnsSdBrowser, Browse opens the request, and replies arrive only
 * while Ocp1HostInterface::Run is being called. An added service may go through a second request
 * that resolves it before it is reported. The host interfaces are reached through GetInstance and
 * released by FreeInstance, and those for proprietary hardware refuse to initialise.
 */
#include <aes70/OcaHostInterfaces.h>

#include "Instances.h"

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <dns_sd.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <openssl/crypto.h>

IOcfLog::IOcfLogger::~IOcfLogger() = default;
IOcfLog::~IOcfLog() = default;
IOcp1ServiceBrowser::IOcp1ServiceBrowseReply::~IOcp1ServiceBrowseReply() = default;
IOcp1ServiceBrowser::~IOcp1ServiceBrowser() = default;

const char* const Ocp1Network::INSECURE_REGISTRATION_TYPE = "_oca._tcp";
const char* const Ocp1Network::SECURE_REGISTRATION_TYPE = "_ocasec._tcp";
const char* const Ocp1Network::LOCAL_REGISTRATION_DOMAIN = "local.";

namespace {
// Loggers are held by plain pointer and not owned, so each must be removed before it is destroyed.
// RemoveLogger takes the same mutex that Write holds during delivery, so once it returns to
// another thread no delivery to that logger is still running.
class OcfLog final : public IOcfLog {
public:
    bool AddLogger(IOcfLogger* logger) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // False for null and for a logger that is already in the set, so no logger gets a message
        // twice.
        return logger && m_loggers.insert(logger).second;
    }
    bool RemoveLogger(IOcfLogger* logger) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loggers.erase(logger) == 1;
    }
    void SetLogLevel(int level) override { m_level = level; }
    int GetLogLevel() const override { return m_level; }
    void Write(int level, const char* prefix, const char* file, int line, const char* format, ...) override
    {
        // Higher numbers pass. With the level at 2, a message of level 1 is dropped and one of
        // level 2 goes out; the initial 0 lets through everything from 0 up.
        if (level < m_level)
            return;
        char text[1024];
        va_list args;
        va_start(args, format);
        // Longer text is cut to 1023 characters plus the terminator. The prefix, file and line are
        // added afterwards and do not count towards that limit.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        const std::string message = std::string(prefix ? prefix : "") + " " + (file ? file : "") + "(" +
                                    std::to_string(line) + "): " + text;
        // Held while the loggers run, and it is not recursive: a LogInternal that writes to this
        // log or changes its loggers would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto* logger : m_loggers)
            logger->LogInternal(level, message);
    }

private:
    std::mutex m_mutex;
    std::set<IOcfLogger*> m_loggers;
    std::atomic<int> m_level{0};
};

// One DNS-SD browse over dns_sd.h; resolves each added instance to host, address and port.
class DnsSdBrowser final : public IOcp1ServiceBrowser {
public:
    ~DnsSdBrowser() override { Stop(); }

    int Browse(const std::string& registrationType, const std::string& domain, bool resolve,
               IOcp1ServiceBrowseReply* reply) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One browse per object: a second call is refused until Stop has cleared m_browse.
        if (m_browse)
            return kDNSServiceErr_AlreadyRegistered;
        // The reply object is not owned and is used by later callbacks, so it must stay alive
        // until the browse is stopped.
        m_reply = reply;
        m_resolve = resolve;
        const DNSServiceErrorType err = DNSServiceBrowse(&m_browse, 0, kDNSServiceInterfaceIndexAny,
                                                         registrationType.c_str(), domain.c_str(), &browseReply, this);
        if (err != kDNSServiceErr_NoError) {
            QB_AES_LOG(WARNING) << "DNS-SD browse for " << registrationType << " could not start (error " << err
                                << "): is the mDNS daemon running?";
            // Cleared so that a later Browse can try again and Stop does not free a reference that
            // was never opened.
            m_browse = nullptr;
            return err;
        }
        return 0;
    }

    int Stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Resolve has no destructor that frees its reference, so each one is released by hand
        // before the list is cleared. With nothing open, Stop does nothing, which lets the
        // destructor call it after an explicit Stop.
        for (auto& r : m_resolves)
            DNSServiceRefDeallocate(r->ref);
        m_resolves.clear();
        if (m_browse)
            DNSServiceRefDeallocate(m_browse);
        m_browse = nullptr;
        return 0;
    }

    // Handles whatever the daemon has sent, without waiting; replies run here, unlocked.
    void Process()
    {
        // The references are copied so that the lock can be dropped before the callbacks run:
        // browseReply takes m_mutex itself and would deadlock. Resolves started during this pass
        // are not in the copy and are first polled on the next one.
        std::vector<DNSServiceRef> refs;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_browse)
                refs.push_back(m_browse);
            for (auto& r : m_resolves)
                refs.push_back(r->ref);
        }
        for (DNSServiceRef ref : refs) {
            pollfd p{DNSServiceRefSockFD(ref), POLLIN, 0};
            // DNSServiceProcessResult blocks until the daemon sends something, so it is called
            // only when a poll with zero timeout finds data waiting.
            if (p.fd >= 0 && ::poll(&p, 1, 0) == 1)
                DNSServiceProcessResult(ref);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_resolves.begin(); it != m_resolves.end();) {
            // Finished resolves are released here, after the loop, and not inside their own
            // callback, where the reference would still be in use.
            if ((*it)->done) {
                DNSServiceRefDeallocate((*it)->ref);
                it = m_resolves.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // One resolve in flight. The library keeps its address as the callback context, so it lives
    // behind a unique_ptr and does not move when m_resolves grows.
    struct Resolve {
        DnsSdBrowser* owner = nullptr;
        DNSServiceRef ref = nullptr;
        Ocp1ServiceBrowseResult result;
        bool done = false;
    };

    static void DNSSD_API browseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                      DNSServiceErrorType err, const char* name, const char* type, const char* domain,
                                      void* context)
    {
        auto* self = static_cast<DnsSdBrowser*>(context);
        if (err != kDNSServiceErr_NoError || !self->m_reply)
            return;
        Ocp1ServiceBrowseResult result;
        result.serviceName = name;
        char full[kDNSServiceMaxDomainName];
        if (DNSServiceConstructFullName(full, name, type, domain) == 0)
            result.fullServiceName = full;
        // A removal, or any event when resolving is off, is reported at once with the names alone.
        // Only an added service with resolving on waits for resolveReply.
        if (!(flags & kDNSServiceFlagsAdd) || !self->m_resolve) {
            self->m_reply->Reply(nullptr, (flags & kDNSServiceFlagsAdd) != 0, result);
            return;
        }
        auto r = std::make_unique<Resolve>();
        r->owner = self;
        r->result = result;
        // If the request cannot start, r is freed on return and the service is not reported.
        if (DNSServiceResolve(&r->ref, 0, interfaceIndex, name, type, domain, &resolveReply, r.get()) !=
            kDNSServiceErr_NoError) {
            QB_AES_LOG(WARNING) << "DNS-SD resolve of " << result.fullServiceName << " could not start";
            return;
        }
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_resolves.push_back(std::move(r));
    }

    static void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType err, const char*,
                                       const char* host, uint16_t port, uint16_t, const unsigned char*, void* context)
    {
        auto* r = static_cast<Resolve*>(context);
        // Set before the error check, so that Process also releases a resolve that failed.
        r->done = true;
        if (err != kDNSServiceErr_NoError)
            return;
        Ocp1ServiceBrowseResult result = r->result;
        result.hostName = host;
        // The port arrives in network byte order. Bytes 0x00 0x50 would read as 20480 on a
        // little-endian host; ntohs gives 80.
        result.port = ntohs(port);
        addrinfo hints{};
        // Only IPv4 is asked for, to match the sockaddr_in cast and the buffer size below. If the
        // lookup fails, the service is still reported with its host name and port, but the address
        // is not filled in.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
            result.hostIpAddress = text;
            ::freeaddrinfo(found);
        }
        r->owner->m_reply->Reply(nullptr, true, result);
    }

    std::mutex m_mutex;
    DNSServiceRef m_browse = nullptr;
    IOcp1ServiceBrowseReply* m_reply = nullptr;
    bool m_resolve = true;
    std::vector<std::unique_ptr<Resolve>> m_resolves;
};
} // namespace

bool OcfConfiguration::AddPreSharedKey(const std::string& identity, const OcaUint8* key, OcaUint32 length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first key for an identity stays; a second is refused and not overwritten. The key
    // pointer must have length readable bytes.
    if (m_keys.count(identity))
        return false;
    m_keys[identity] = std::vector<OcaUint8>(key, key + length);
    return true;
}

bool OcfConfiguration::HasPreSharedKey(const std::string& identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys.count(identity) == 1;
}

bool OcfConfiguration::CopyPreSharedKey(const std::string& identity, std::vector<OcaUint8>& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_keys.find(identity);
    if (it == m_keys.end())
        return false;
    // The caller gets its own copy, which the wipe in the destructor does not reach. On an unknown
    // identity the output is left untouched.
    key = it->second;
    return true;
}

OcfConfiguration::~OcfConfiguration()
{
    for (auto& [identity, key] : m_keys)
        if (!key.empty())
            OPENSSL_cleanse(key.data(), key.size());
}

OcfHostInterface::OcfHostInterface() : m_log(std::make_unique<OcfLog>()) {}
OcfHostInterface::~OcfHostInterface() = default;
OcfHostInterface& OcfHostInterface::GetInstance()
{
    return aes70::detail::instanceOf<OcfHostInterface>([] { return new OcfHostInterface(); });
}
void OcfHostInterface::FreeInstance() { aes70::detail::freeInstanceOf<OcfHostInterface>(); }
bool OcfHostInterface::Initialize(const OcfHostInterfaceFactory& factory, OcaUint32, OcaUint32, OcaUint32, OcaUint32)
{
    // The configuration file is the one setting taken from the factory.
    m_configuration.SetConfigurationFile(factory.configurationFile);
    return true;
}
void OcfHostInterface::Run() {}
void OcfHostInterface::Terminate() {}
IOcfLog& OcfHostInterface::GetLog() { return *m_log; }
OcfConfiguration& OcfHostInterface::GetConfiguration() { return m_configuration; }
std::recursive_mutex& OcfHostInterface::GetMutex() { return m_mutex; }

Ocp1HostInterface& Ocp1HostInterface::GetInstance()
{
    return aes70::detail::instanceOf<Ocp1HostInterface>([] { return new Ocp1HostInterface(); });
}
void Ocp1HostInterface::FreeInstance() { aes70::detail::freeInstanceOf<Ocp1HostInterface>(); }
Ocp1HostInterface::~Ocp1HostInterface() = default;
bool Ocp1HostInterface::Initialize(const Ocp1HostInterfaceFactory&) { return true; }

void Ocp1HostInterface::Run()
{
    // The pointers are copied so that Process runs without m_mutex; a reply that asks for another
    // browser would otherwise deadlock. The cast holds because GetServiceBrowser stores
    // DnsSdBrowser objects.
    std::vector<DnsSdBrowser*> browsers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& b : m_browsers)
            browsers.push_back(static_cast<DnsSdBrowser*>(b.get()));
    }
    for (auto* b : browsers)
        b->Process();
}

void Ocp1HostInterface::Terminate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Destroying a browser stops its browse, so pointers handed out by GetServiceBrowser are
    // invalid from here on.
    m_browsers.clear();
}

IOcp1ServiceBrowser* Ocp1HostInterface::GetServiceBrowser()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_browsers.push_back(std::make_unique<DnsSdBrowser>());
    // The interface keeps ownership. The pointer stays valid while the vector grows, until
    // ReleaseServiceBrowser or Terminate destroys the browser.
    return m_browsers.back().get();
}

void Ocp1HostInterface::ReleaseServiceBrowser(IOcp1ServiceBrowser* browser)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing the entry destroys the browser and so stops its browse. A null or unknown pointer
    // matches nothing and is ignored.
    m_browsers.erase(std::remove_if(m_browsers.begin(), m_browsers.end(),
                                    [&](const auto& b) { return b.get() == browser; }),
                     m_browsers.end());
}

std::vector<OcaUint32> Ocp1HostInterface::GetSystemInterfaceIDs(std::size_t max) const
{
    std::vector<OcaUint32> ids;
    if (struct if_nameindex* list = ::if_nameindex()) {
        // The system list ends with an entry whose index is 0. With three interfaces and max 2,
        // the first two are returned; if the list cannot be read, the result is empty.
        for (struct if_nameindex* i = list; i->if_index != 0 && ids.size() < max; ++i)
            ids.push_back(i->if_index);
        ::if_freenameindex(list);
    }
    return ids;
}

VantoHostInterface& VantoHostInterface::GetInstance()
{
    return aes70::detail::instanceOf<VantoHostInterface>([] { return new VantoHostInterface(); });
}
void VantoHostInterface::FreeInstance() { aes70::detail::freeInstanceOf<VantoHostInterface>(); }
bool VantoHostInterface::Initialize(const VantoHostInterfaceFactory&, OcaUint32, OcaUint32)
{
    QB_AES_LOG(WARNING) << "the maker's own host interface is proprietary and not available on this controller";
    return false;
}

DanteHostInterface& DanteHostInterface::GetInstance()
{
    return aes70::detail::instanceOf<DanteHostInterface>([] { return new DanteHostInterface(); });
}
void DanteHostInterface::FreeInstance() { aes70::detail::freeInstanceOf<DanteHostInterface>(); }
bool DanteHostInterface::Initialize(const DanteHostInterfaceFactory&, const std::string&)
{
    QB_AES_LOG(WARNING) << "Dante host interfaces are proprietary and not available on this controller";
    return false;
}

int HostInterfaceGetHostName(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return -1;
    if (::gethostname(buffer, size) != 0)
        return -1;
    // POSIX does not say whether a name cut to fit is terminated, so the last byte is always set.
    buffer[size - 1] = '\0';
    return 0;
}
