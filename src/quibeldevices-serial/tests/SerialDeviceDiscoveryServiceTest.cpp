#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace quibel::devices;
using namespace std::chrono_literals;

namespace {

// A port list the test edits while the service scans it.
class TestPorts : public ISerialPortEnumerator {
public:
    std::vector<SerialPortDescription> availablePorts() override
    {
        std::lock_guard<std::mutex> l(mutex);
        ++scans;
        return ports;
    }
    void set(std::vector<SerialPortDescription> p)
    {
        std::lock_guard<std::mutex> l(mutex);
        ports = std::move(p);
    }
    std::mutex mutex;
    std::vector<SerialPortDescription> ports;
    int scans = 0;
};

// Hot-plug source the test fires by hand.
class TestNotifier : public IDeviceNotifier {
public:
    void install(boost::asio::io_service&, std::function<void()> cb) override
    {
        std::lock_guard<std::mutex> l(mutex);
        callback = std::move(cb);
    }
    void remove() override
    {
        std::lock_guard<std::mutex> l(mutex);
        callback = nullptr;
    }
    bool fire()
    {
        std::lock_guard<std::mutex> l(mutex);
        if (!callback)
            return false;
        callback();
        return true;
    }
    std::mutex mutex;
    std::function<void()> callback;
};

SerialPortDescription usbPort(const std::string& name, bool busy = false)
{
    SerialPortDescription p;
    p.portName = name;
    p.description = "USB Serial";
    p.hasVendorIdentifier = true;
    p.vendorIdentifier = 0x1209;
    p.hasProductIdentifier = true;
    p.productIdentifier = 0x000d;
    p.busy = busy;
    return p;
}

struct Event {
    std::shared_ptr<SerialDeviceInformation> record;
    bool added;
};

// Collects status events and lets the test wait for them.
struct Events {
    void operator()(const DiscoveredDevicePtr& r, bool added)
    {
        std::lock_guard<std::mutex> l(mutex);
        list.push_back({std::dynamic_pointer_cast<SerialDeviceInformation>(r), added});
        cv.notify_all();
    }
    bool waitFor(size_t n, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> l(mutex);
        return cv.wait_for(l, timeout, [&] { return list.size() >= n; });
    }
    size_t size()
    {
        std::lock_guard<std::mutex> l(mutex);
        return list.size();
    }
    Event at(size_t i)
    {
        std::lock_guard<std::mutex> l(mutex);
        return list.at(i);
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Event> list;
};

// The probe: answers with a serial number derived from the port name unless told otherwise.
struct Probe {
    bool operator()(const DiscoveredDevicePtr& r)
    {
        auto rec = std::dynamic_pointer_cast<SerialDeviceInformation>(r);
        std::lock_guard<std::mutex> l(mutex);
        if (rec->getVendorid() != "4617" || rec->getProductid() != "13")
            return false;
        if (denied) {
            rec->setAccessDenied(true);
            return false;
        }
        if (held)
            return false;
        if (answering)
            rec->setSerialnumber(serialFor(rec->getPortname()));
        return true;
    }
    std::string serialFor(const std::string& port) { return sameSerial ? "SN-1" : "SN-" + port; }
    std::mutex mutex;
    bool answering = true;
    bool sameSerial = false;
    bool denied = false; // the port may not be opened by this user
    bool held = false; // another reader of this process has the port open: it does not open
};

struct Fixture : ::testing::Test {
    std::shared_ptr<TestPorts> ports = std::make_shared<TestPorts>();
    std::shared_ptr<TestNotifier> notifier = std::make_shared<TestNotifier>();
    SerialDeviceDiscoveryService service{ports, notifier, 60s};
    Probe probe;
    Events events;

    void connect()
    {
        service.onFirstDeviceFound([this](const DiscoveredDevicePtr& r) { return probe(r); });
        service.onDeviceStatusChanged([this](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    }
    int scans()
    {
        std::lock_guard<std::mutex> l(ports->mutex);
        return ports->scans;
    }
    // Two whole scans from now (scans never overlap, so a scan that started after a second
    // notification follows a finished one).
    void scanTwice()
    {
        const int before = scans();
        for (int fired = 1; fired <= 2; ++fired) {
            ASSERT_TRUE(notifier->fire());
            for (int i = 0; i < 500 && scans() < before + fired; ++i)
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(scans(), before + 2);
    }
};

} // namespace

TEST_F(Fixture, HotPlugAnnouncesAndLosesDevice)
{
    connect();
    service.start();
    EXPECT_EQ(events.size(), 0u);

    ports->set({usbPort("ttyUSB0")});
    ASSERT_TRUE(notifier->fire());
    ASSERT_TRUE(events.waitFor(1, 5s)); // the 60 s period would not have found it
    Event e = events.at(0);
    EXPECT_TRUE(e.added);
    EXPECT_EQ(e.record->getPortname(), "ttyUSB0");
    EXPECT_EQ(e.record->getVendorid(), "4617");
    EXPECT_EQ(e.record->getProductid(), "13");
    EXPECT_EQ(e.record->getSerialnumber(), "SN-ttyUSB0");
    EXPECT_FALSE(e.record->id().is_nil());
    EXPECT_EQ(service.getServiceInformation({"SN-ttyUSB0", "13", "4617"}), e.record);

    ports->set({});
    ASSERT_TRUE(notifier->fire());
    ASSERT_TRUE(events.waitFor(2, 5s));
    e = events.at(1);
    EXPECT_FALSE(e.added);
    EXPECT_EQ(e.record, events.at(0).record);
    EXPECT_EQ(service.getServiceInformation({"SN-ttyUSB0", "13", "4617"}), nullptr);
    service.stop();
    EXPECT_FALSE(notifier->fire()); // stop removed the callback
}

TEST_F(Fixture, KnownDeviceFoundAgainSignalsNothingAndBusyPortKeepsEntry)
{
    ports->set({usbPort("ttyUSB0"), usbPort("ttyUSB1")});
    probe.sameSerial = true; // two ports, one key: one entry with the first port's name
    connect();
    service.start();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.at(0).record->getPortname(), "ttyUSB0");
    const auto firstSeen = events.at(0).record->getLastSeen();

    // The driver now holds the port: the probe fails, the port is busy, the entry stays.
    {
        std::lock_guard<std::mutex> l(probe.mutex);
        probe.answering = false;
    }
    ports->set({usbPort("ttyUSB0", true)});
    const int scansBefore = [&] { std::lock_guard<std::mutex> l(ports->mutex); return ports->scans; }();
    ASSERT_TRUE(notifier->fire());
    for (int i = 0; i < 500; ++i) {
        std::lock_guard<std::mutex> l(ports->mutex);
        if (ports->scans > scansBefore)
            break;
        std::this_thread::sleep_for(10ms);
    }
    service.stop(); // waits for the scan to finish
    EXPECT_EQ(events.size(), 1u);
    auto kept = service.getServiceInformation({"SN-1", "13", "4617"});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getLastSeen(), firstSeen);
}

// An amplifier whose port this user may not open is announced all the same, so the user learns
// of it; once the port opens, the device with its serial number takes its place.
TEST_F(Fixture, APortClosedToTheUserIsAnnouncedUntilItOpens)
{
    ports->set({usbPort("ttyUSB0")});
    probe.denied = true;
    connect();
    service.start();
    ASSERT_EQ(events.size(), 1u);
    Event e = events.at(0);
    EXPECT_TRUE(e.added);
    EXPECT_TRUE(e.record->getAccessDenied());
    EXPECT_EQ(e.record->getPortname(), "ttyUSB0");
    EXPECT_EQ(e.record->getSerialnumber(), "");
    EXPECT_FALSE(e.record->id().is_nil());

    // Still closed: a whole scan later, nothing new.
    scanTwice();
    EXPECT_EQ(events.size(), 1u);

    {
        std::lock_guard<std::mutex> l(probe.mutex);
        probe.denied = false;
    }
    ASSERT_TRUE(notifier->fire());
    ASSERT_TRUE(events.waitFor(3, 5s));
    EXPECT_TRUE(events.at(1).added);
    EXPECT_EQ(events.at(1).record->getSerialnumber(), "SN-ttyUSB0");
    EXPECT_FALSE(events.at(1).record->getAccessDenied());
    EXPECT_FALSE(events.at(2).added);
    EXPECT_EQ(events.at(2).record, e.record);
    service.stop();
}

TEST_F(Fixture, LateSubscriberIsToldOfEveryKnownDeviceOnce)
{
    service.onFirstDeviceFound([this](const DiscoveredDevicePtr& r) { return probe(r); });
    ports->set({usbPort("ttyUSB0"), usbPort("ttyUSB1")});
    service.start();
    service.onDeviceStatusChanged([this](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events.at(0).added);
    EXPECT_TRUE(events.at(1).added);
    // An empty slot is refused without throwing.
    EXPECT_FALSE(service.onDeviceStatusChanged(DeviceStatusSignal::slot_type(
                     std::function<void(const DiscoveredDevicePtr&, bool)>())).connected());
    service.stop();
    EXPECT_EQ(events.size(), 2u); // stop reports nothing lost
}

TEST_F(Fixture, SimulatedPortOnlyWhenItsManufacturerIsSet)
{
    SerialPortDescription sim;
    sim.portName = "tnt0";
    sim.manufacturer = "com0com";
    ports->set({sim});
    {
        std::lock_guard<std::mutex> l(probe.mutex);
        probe.answering = false;
    }
    connect();

    SerialDeviceDiscoveryService off{ports, std::make_shared<TestNotifier>(), 60s};
    Events offEvents;
    off.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { offEvents(r, a); });
    off.start();
    off.stop();
    EXPECT_EQ(offEvents.size(), 0u);

    service.setSimulatedPortManufacturer("com0com");
    service.start();
    ASSERT_EQ(events.size(), 1u);
    const Event e = events.at(0);
    EXPECT_EQ(e.record->getDescription(), "Amplifier Simulation");
    EXPECT_EQ(e.record->getVendorid(), "4617");
    EXPECT_EQ(e.record->getProductid(), "13");
    EXPECT_TRUE(e.record->getSerialnumber().empty());
    service.stop();
}

TEST_F(Fixture, ThrowingSubscriberDoesNotStopTheOthers)
{
    ports->set({usbPort("ttyUSB0")});
    service.onFirstDeviceFound([](const DiscoveredDevicePtr&) -> bool { throw std::runtime_error("probe broke"); });
    service.onFirstDeviceFound([this](const DiscoveredDevicePtr& r) { return probe(r); });
    service.onDeviceStatusChanged([](const DiscoveredDevicePtr&, bool) { throw std::runtime_error("boom"); });
    service.onDeviceStatusChanged([this](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    service.start();
    EXPECT_EQ(events.size(), 1u);
    service.stop();
}

// A port the probe could not open because another reader held it at that moment (not the driver,
// so the port list did not call it busy) keeps its device, USB or simulated; nothing is added
// under an empty serial number.
TEST_F(Fixture, APortHeldByAnotherReaderWhileProbedKeepsItsDevice)
{
    SerialPortDescription simulated;
    simulated.portName = "/dev/pts/77";
    simulated.manufacturer = "com0com";
    ports->set({usbPort("ttyUSB0"), simulated});
    service.setSimulatedPortManufacturer("com0com");
    connect();
    service.start();
    ASSERT_EQ(events.size(), 2u);
    {
        std::lock_guard<std::mutex> l(probe.mutex);
        probe.held = true;
    }
    scanTwice();
    service.stop();
    EXPECT_EQ(events.size(), 2u);
    EXPECT_NE(service.getServiceInformation({"SN-ttyUSB0", "13", "4617"}), nullptr);
    EXPECT_NE(service.getServiceInformation({"SN-/dev/pts/77", "13", "4617"}), nullptr);
    EXPECT_EQ(service.getServiceInformation({"", "13", "4617"}), nullptr);
}
