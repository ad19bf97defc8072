/*
 * Gives the service tests surroundings they control: queued browse replies in place of a daemon, a
 * recorder of reported devices, and a settings file in a folder of the test's own. A test calls
 * announce() or withdraw(), the service's worker hands the queued replies on in its next run(),
 * and the recorder notes what the service reports. This happens on other threads, so shared state
 * sits behind mutexes and the waits have time limits. Announce only after startService(): a reply
 * whose type nobody browses is dropped, yet counts as delivered.
 */
#pragma once
// A running network service with a test DNS-SD browser, an OCP.1 device simulator on loopback
// and a capture of every log record.

#include <quibeldevices-vanto/OcaDeviceEx.h>
#include <quibeldevices-vanto/VantoService.h>

#include <quibelcommon-log/LogCapture.h>

#include <aes70-simulator/Ocp1DeviceSimulator.h>
#include <aes70/OcaHostInterfaces.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vanto_test {

using namespace std::chrono_literals;

// Polls pred until it holds or the time-out passes.
inline bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s)
{
    // The steady clock keeps the limit right when the system time is changed. The predicate is
    // tried before the deadline is looked at, so one that already holds succeeds even with a
    // time-out of zero, and one that turns true during the last sleep still counts.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The shared capture under the names these tests use: find() gives the records, waitFor() a yes/no.
class LogCapture : public quibel::common::log::test::LogCapture {
public:
    using Base = quibel::common::log::test::LogCapture;
    std::vector<quibel::common::log::test::Record> find(const std::string& text) const { return recordsWith(text); }
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) const
    {
        return !Base::waitFor(text, timeout).empty();
    }
};

// Browsers whose replies the test queues; the worker delivers them in its passes.
class TestBrowserSource : public quibel::devices::vanto::IServiceBrowserSource {
public:
    // Has no lock of its own: its fields are guarded by the mutex of the source, which owns the
    // browser and so outlives it.
    class Browser : public IOcp1ServiceBrowser {
    public:
        explicit Browser(TestBrowserSource& source) : m_source(source) {}
        int Browse(const std::string& type, const std::string& domain, bool, IOcp1ServiceBrowseReply* reply) override
        {
            std::lock_guard<std::mutex> lock(m_source.m_mutex);
            // A result set by failBrowse() is returned before anything is stored, so m_reply stays
            // null and waitBrowsing() does not count this browser.
            if (m_source.m_browseResult != 0)
                return m_source.m_browseResult;
            m_type = type;
            m_domain = domain;
            m_reply = reply;
            return 0;
        }
        int Stop() override
        {
            std::lock_guard<std::mutex> lock(m_source.m_mutex);
            // A null reply marks the browser as idle: run() passes it over and waitBrowsing() no
            // longer counts it.
            m_reply = nullptr;
            ++m_source.m_stopped;
            return 0;
        }
        TestBrowserSource& m_source;
        std::string m_type;
        std::string m_domain;
        IOcp1ServiceBrowseReply* m_reply = nullptr;
    };

    IOcp1ServiceBrowser* takeServiceBrowser() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Browsers are kept until the source is destroyed, and each has its own allocation, so the
        // raw pointer handed out stays valid when the vector grows.
        m_browsers.push_back(std::make_unique<Browser>(*this));
        return m_browsers.back().get();
    }
    void giveBackServiceBrowser(IOcp1ServiceBrowser* browser) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The browser is silenced, not destroyed, so taken() and browsedTypes() still include it
        // after it was given back.
        ++m_givenBack;
        for (auto& b : m_browsers)
            if (b.get() == browser)
                b->m_reply = nullptr;
    }
    void run() override
    {
        // The queue is swapped out under the lock and delivered without it. Reply() runs the
        // service's code, and a call from there into Browse() or Stop() would deadlock on this
        // mutex, which is not recursive.
        std::deque<Pending> pending;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_hold) {
                // As a read of the DNS-SD daemon's replies that never comes back.
                m_held = true;
                m_changed.notify_all();
                // The wait lets go of the mutex, so the test can go on queueing replies and call
                // releasePass() meanwhile.
                m_changed.wait(lock, [&] { return !m_hold; });
                m_held = false;
            }
            pending.swap(m_pending);
        }
        for (auto& p : pending) {
            IOcp1ServiceBrowser::IOcp1ServiceBrowseReply* reply = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Looked up anew for each reply, so a browser stopped in the meantime gets
                // nothing. After a restart the idle browsers of the earlier run are still listed
                // with the same types; their null m_reply keeps them out.
                for (auto& b : m_browsers)
                    if (b->m_type == p.type && b->m_reply)
                        reply = b->m_reply;
            }
            if (reply)
                reply->Reply(nullptr, p.added, p.result);
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted once Reply() has returned, so waitDelivered() also means that the service
            // has dealt with the call. Dropped replies count too, or that wait would run into its
            // time-out.
            ++m_delivered;
        }
    }

    void announce(const std::string& type, const Ocp1ServiceBrowseResult& result) { queue(type, true, result); }
    void withdraw(const std::string& type, const Ocp1ServiceBrowseResult& result) { queue(type, false, result); }
    // Every queued reply has been handed to the service.
    bool waitDelivered()
    {
        return waitUntil([&] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_delivered == m_queued;
        });
    }
    // The default of two stands for the insecure and the secure type that the service browses. The
    // count must match exactly.
    bool waitBrowsing(std::size_t count = 2)
    {
        return waitUntil([&] {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::size_t browsing = 0;
            for (auto& b : m_browsers)
                browsing += b->m_reply != nullptr;
            return browsing == count;
        });
    }
    std::vector<std::string> browsedTypes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> types;
        for (auto& b : m_browsers)
            types.push_back(b->m_type + " " + b->m_domain);
        return types;
    }
    void failBrowse(int result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_browseResult = result;
    }
    std::size_t givenBack()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_givenBack;
    }
    std::size_t taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_browsers.size();
    }
    // The worker's next pass stays in run() until releasePass().
    void holdPass()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = true;
    }
    // The worker has entered the held pass.
    bool waitPassHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_held is set under the same mutex, so a worker that was already held before this call
        // is noticed at once. False means that no pass was entered within ten seconds.
        return m_changed.wait_for(lock, 10s, [&] { return m_held; });
    }
    void releasePass()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        // The held pass and waitPassHeld() wait on the same condition variable, so all waiters are
        // woken and each checks its own flag.
        m_changed.notify_all();
    }

private:
    struct Pending {
        std::string type;
        bool added;
        Ocp1ServiceBrowseResult result;
    };
    void queue(const std::string& type, bool added, const Ocp1ServiceBrowseResult& result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Queued and counted under one lock; otherwise waitDelivered() could find the counts equal
        // while a reply was still waiting.
        m_pending.push_back({type, added, result});
        ++m_queued;
    }

    // Guards the members declared below and the fields of the browsers.
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Browser>> m_browsers;
    std::deque<Pending> m_pending;
    std::size_t m_queued = 0;
    std::size_t m_delivered = 0;
    std::size_t m_stopped = 0;
    std::size_t m_givenBack = 0;
    int m_browseResult = 0;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_held = false;
};

// The service with its constructor open to the test (the process uses getInstance).
class TestService : public quibel::devices::vanto::VantoService {
public:
    using VantoService::nrOfDeviceInforamtionThreadsRunning;
    using VantoService::setStopPatience;
};

// Every (record, present) the service reports, in order.
class StatusRecorder {
public:
    using Record = std::shared_ptr<quibel::devices::IDiscoveredDeviceInformation>;
    void operator()(const Record& record, bool present)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(record, present);
    }
    std::vector<std::pair<Record, bool>> events()
    {
        // Returns a copy, so that callers can walk through the events while the service adds more.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::size_t count(bool present)
    {
        std::size_t n = 0;
        for (auto& e : events())
            n += e.second == present;
        return n;
    }
    // Counts from the recorder's creation, not from this call. To wait for one more event, pass
    // the earlier count plus one.
    bool waitFor(bool present, std::size_t n = 1, std::chrono::milliseconds timeout = 10s)
    {
        return waitUntil([&] { return count(present) >= n; }, timeout);
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<Record, bool>> m_events;
};

// Builds the full name the way the tests look it up: instance "Amp-1" and type "_oca._tcp" give
// "Amp-1._oca._tcp.local.". The host is loopback, where the simulator listens.
inline Ocp1ServiceBrowseResult serviceAt(const std::string& instance, const std::string& type, std::uint16_t port)
{
    Ocp1ServiceBrowseResult r;
    r.serviceName = instance;
    r.fullServiceName = instance + "." + type + ".local.";
    r.hostName = "127.0.0.1";
    r.hostIpAddress = "127.0.0.1";
    r.port = port;
    return r;
}

inline const std::string kInsecure = "_oca._tcp";
inline const std::string kSecure = "_ocasec._tcp";

// Started service, browser source and simulator; no pre-shared key unless a test sets one.
class VantoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("QUIBELDEVICES_VANTO_PSK");
        // The process number and the test's name keep the folders of test programs running side by
        // side apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("vanto-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        service.setConfigFileWidthFullPathName((m_dir / "quibeldevices-vanto.ini").string());
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(sim.setValue(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerDeviceRoleProperty,
                                 OcaString("Stage left")));
        ASSERT_TRUE(sim.setValue(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerDeviceNameProperty,
                                 OcaString("Amp one")));
        ASSERT_TRUE(sim.setValue(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerSerialNumberProperty,
                                 OcaString("SN-0042")));
        service.setServiceBrowserSource(browsers);
        // Passed by reference: the recorder holds a mutex and cannot be copied, and the events
        // must land in this very object.
        status = service.onDeviceStatusChanged(std::ref(recorder));
    }
    void TearDown() override
    {
        // A test that failed while it held the worker must not leave it stuck.
        browsers->releasePass();
        service.stop();
        // The overload with an error code keeps a failed clean-up from throwing out of TearDown().
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // A failed assertion in here ends this helper only; the calling test goes on with its next
    // step.
    void startService()
    {
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(browsers->waitBrowsing());
    }
    std::string settingsFile() const { return (m_dir / "quibeldevices-vanto.ini").string(); }
    std::filesystem::path folder() const { return m_dir; }
    // The settings file as a user writes it: mode 0600 unless the test says otherwise.
    static void writeSettings(const std::string& path, const std::string& text, mode_t mode = 0600)
    {
        // Removed first, so that the new file does not inherit the owner or mode an earlier case
        // gave it.
        std::filesystem::remove(path);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // The umask can take bits away from the mode given to open(), so the exact mode, 0620 for
        // instance, is set afterwards.
        ASSERT_EQ(::fchmod(fd, mode), 0);
        ::close(fd);
    }

    // Members are destroyed in reverse order, so the service goes before the recorder, the browser
    // source, the simulator and this capture, which it may use until then.
    LogCapture log;
    aes70::sim::Ocp1DeviceSimulator sim;
    std::shared_ptr<TestBrowserSource> browsers = std::make_shared<TestBrowserSource>();
    StatusRecorder recorder;
    TestService service;
    // Declared after the recorder and the service, so the subscription ends before the recorder it
    // refers to is gone.
    boost::signals2::scoped_connection status;

private:
    std::filesystem::path m_dir;
};

} // namespace vanto_test
