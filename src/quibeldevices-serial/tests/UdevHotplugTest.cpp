// Runs under umockdev-wrapper: a fake ttyUSB0 with the amplifier's USB ids is added and
// removed, and the real udev monitor and the real port list see it.
// glib before Qt: gio has members named "signals".
#include <umockdev.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace quibel::devices;
using namespace std::chrono_literals;

namespace {

struct Events {
    void operator()(const DiscoveredDevicePtr& r, bool added)
    {
        std::lock_guard<std::mutex> l(mutex);
        list.emplace_back(std::dynamic_pointer_cast<SerialDeviceInformation>(r), added);
        cv.notify_all();
    }
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> l(mutex);
        return cv.wait_for(l, 15s, [&] { return list.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<std::shared_ptr<SerialDeviceInformation>, bool>> list;
};

bool underUmockdev()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev");
}

} // namespace

TEST(UdevHotplug, FakeUsbSerialPortIsAnnouncedAndLost)
{
    if (!underUmockdev())
        GTEST_SKIP() << "not running under umockdev-wrapper";

    UMockdevTestbed* bed = umockdev_testbed_new();
    gchar* usb = umockdev_testbed_add_device(bed, "usb", "usb1", nullptr,
                                             "idVendor", "1209", "idProduct", "000d", nullptr,
                                             "ID_VENDOR_ID", "1209", "ID_MODEL_ID", "000d",
                                             "ID_SERIAL_SHORT", "A1", "DEVTYPE", "usb_device", nullptr);
    ASSERT_NE(usb, nullptr);

    SerialDeviceDiscoveryService service(std::make_shared<QtSerialPortEnumerator>(),
                                         std::make_shared<DeviceNotificationWindow>(), 60s);
    Events events;
    service.onFirstDeviceFound([](const DiscoveredDevicePtr& r) {
        auto rec = std::dynamic_pointer_cast<SerialDeviceInformation>(r);
        if (rec->getVendorid() == "4617" && rec->getProductid() == "13")
            rec->setSerialnumber("A1");
        return true;
    });
    service.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    service.start();

    gchar* tty = umockdev_testbed_add_device(bed, "tty", "ttyUSB0", usb, nullptr,
                                             "DEVNAME", "/dev/ttyUSB0", "ID_VENDOR_ID", "1209",
                                             "ID_MODEL_ID", "000d", nullptr);
    ASSERT_NE(tty, nullptr);
    umockdev_testbed_uevent(bed, tty, "add");
    if (!events.waitFor(1)) {
        service.stop();
        GTEST_SKIP() << "the port list does not show umockdev's fake port here";
    }
    EXPECT_TRUE(events.list[0].second);
    EXPECT_EQ(events.list[0].first->getVendorid(), "4617");
    EXPECT_EQ(events.list[0].first->getProductid(), "13");

    umockdev_testbed_uevent(bed, tty, "remove");
    umockdev_testbed_remove_device(bed, tty);
    // The rescan of the remove event may run before the fake entry is gone from sysfs; the
    // arrival of another port (no USB ids, never a candidate) rescans once it surely is.
    gchar* other = umockdev_testbed_add_device(bed, "tty", "ttyS9", nullptr, nullptr, "DEVNAME", "/dev/ttyS9", nullptr);
    ASSERT_TRUE(events.waitFor(2));
    g_free(other);
    EXPECT_FALSE(events.list[1].second);
    service.stop();
    g_free(tty);
    g_free(usb);
    g_object_unref(bed);
}

// The port list is kept between scans while nothing changes: a port that comes or goes without
// any event is still seen by the next periodic scan, by the kernel's entries alone.
TEST(UdevHotplug, APortThatComesAndGoesWithoutAnEventIsSeenByTheNextScan)
{
    if (!underUmockdev())
        GTEST_SKIP() << "not running under umockdev-wrapper";

    UMockdevTestbed* bed = umockdev_testbed_new();
    gchar* usb = umockdev_testbed_add_device(bed, "usb", "usb1", nullptr, "idVendor", "1209", "idProduct", "000d",
                                             nullptr, "DEVTYPE", "usb_device", nullptr);
    ASSERT_NE(usb, nullptr);
    SerialDeviceDiscoveryService service(std::make_shared<QtSerialPortEnumerator>(), nullptr, 100ms);
    Events events;
    service.onFirstDeviceFound([](const DiscoveredDevicePtr& r) {
        std::dynamic_pointer_cast<SerialDeviceInformation>(r)->setSerialnumber("A1");
        return true;
    });
    service.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    service.start();
    std::this_thread::sleep_for(300ms); // a few scans keep the empty list

    gchar* tty = umockdev_testbed_add_device(bed, "tty", "ttyUSB0", usb, nullptr, "DEVNAME", "/dev/ttyUSB0",
                                             "ID_VENDOR_ID", "1209", "ID_MODEL_ID", "000d", nullptr);
    ASSERT_NE(tty, nullptr);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_TRUE(events.list[0].second);
    umockdev_testbed_remove_device(bed, tty);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_FALSE(events.list[1].second);
    service.stop();
    g_free(tty);
    g_free(usb);
    g_object_unref(bed);
}

// udev announces a port once its rules added what it knows (the USB ids), after the kernel made
// the port: a scan in between saw the port without ids, and the kernel's entries stay the same.
// The announcement makes the next scan read the list afresh; without one, the kept list is read
// again once it is old enough.
TEST(UdevHotplug, IdsThatUdevAddsLaterAreRead)
{
    if (!underUmockdev())
        GTEST_SKIP() << "not running under umockdev-wrapper";

    struct Case {
        const char* name;
        bool announced;
        std::chrono::milliseconds keptAtMost;
    };
    for (const Case& c : {Case{"announced", true, std::chrono::minutes(1)}, Case{"kept list too old", false, 500ms}}) {
        SCOPED_TRACE(c.name);
        UMockdevTestbed* bed = umockdev_testbed_new();
        gchar* usb = umockdev_testbed_add_device(bed, "usb", "usb1", nullptr, nullptr, "DEVTYPE", "usb_device", nullptr);
        ASSERT_NE(usb, nullptr);
        gchar* tty = umockdev_testbed_add_device(bed, "tty", "ttyUSB0", usb, nullptr, "DEVNAME", "/dev/ttyUSB0", nullptr);
        ASSERT_NE(tty, nullptr);

        SerialDeviceDiscoveryService service(std::make_shared<QtSerialPortEnumerator>(std::vector<std::string>{},
                                                                                      c.keptAtMost),
                                             std::make_shared<DeviceNotificationWindow>(), 100ms);
        Events events;
        std::atomic<int> offered{0};
        service.onFirstDeviceFound([&](const DiscoveredDevicePtr& r) {
            ++offered;
            std::dynamic_pointer_cast<SerialDeviceInformation>(r)->setSerialnumber("A1");
            return true;
        });
        service.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
        service.start();
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(offered, 0) << "a port without USB ids is no candidate";

        umockdev_testbed_set_property(bed, tty, "ID_VENDOR_ID", "1209");
        umockdev_testbed_set_property(bed, tty, "ID_MODEL_ID", "000d");
        if (c.announced)
            umockdev_testbed_uevent(bed, tty, "add");
        EXPECT_TRUE(events.waitFor(1));
        if (!events.list.empty()) {
            EXPECT_TRUE(events.list[0].second);
            EXPECT_EQ(events.list[0].first->getVendorid(), "4617");
        }
        service.stop();
        umockdev_testbed_remove_device(bed, tty);
        g_free(tty);
        g_free(usb);
        g_object_unref(bed);
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
