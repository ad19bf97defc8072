// A DNS-SD daemon that never answers a browse, preloaded into vesk by its tests: it takes the
// place of the library's DNSServiceBrowse, so the network worker is held in its first browse
// as on a host whose daemon hangs. It tells standard error when a browse is held. Should the
// program destroy its statics while one still is, it says so and lets the call return, as a
// late answer would, into what those statics held.

#include <dns_sd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_held = false;
bool g_released = false;
bool g_calledAfterRelease = false;

void say(const char* text)
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Made before any static of the program, so destroyed after all of them.
struct ReleaseAtStaticDestruction {
    ~ReleaseAtStaticDestruction()
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        if (!g_held)
            return;
        say("hung-dnssd: the statics are destroyed while a browse is held\n");
        g_released = true;
        g_changed.notify_all();
        // The worker goes on to its next browse through what the statics held.
        g_changed.wait_for(lock, std::chrono::seconds(10), [] { return g_calledAfterRelease; });
    }
} g_releaseAtStaticDestruction;

} // namespace

// Seen by the dynamic linker before the library's own.
extern "C" __attribute__((visibility("default"))) DNSServiceErrorType DNSSD_API
DNSServiceBrowse(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*, DNSServiceBrowseReply, void*)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_released) {
        g_calledAfterRelease = true;
        g_changed.notify_all();
        return kDNSServiceErr_Unknown;
    }
    g_held = true;
    say("hung-dnssd: a browse is held\n");
    g_changed.wait(lock, [] { return g_released; });
    return kDNSServiceErr_Unknown;
}
