/*
 * Checks the service record as a plain value: its defaults, the place of each constructor
 * argument, the active flag with its time stamp, and copying. No service and no network run here.
 * Most records come from sampleRecord, whose browser is a made-up address that the tests only
 * compare. Stamps are compared with a clock reading taken just before the step under test, so no
 * test has to sleep.
 */
#include <quibeldevices-vanto/ServiceInformation.h>

#include <boost/uuid/uuid.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace quibel::devices::vanto;

namespace {
// Counts ticks of 100 ns since the system clock's epoch, the unit in which
// lastActiveStateChangeStamp() is compared: one second is 10,000,000 ticks. The cast truncates, so
// a stamp taken within the same tick equals this value and callers must compare with GE, not GT.
std::int64_t stampNow()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

OcaServiceInformation sampleRecord(std::uint16_t port)
{
    // Non-null, so that a copy which drops the pointer differs from its source. No object lives at
    // this address, so nothing may follow it.
    auto* browser = reinterpret_cast<IOcp1ServiceBrowser*>(std::uintptr_t(0x1000));
    // The texts all differ, so two arguments stored in each other's place show up in
    // ConstructorPlacesEveryArgument.
    return OcaServiceInformation(9000, browser, "Amp", "Amp._oca._tcp.local.", "amp.local.", "192.0.2.7", "Stage left",
                                 "SN-17", "Left", port, true);
}
} // namespace

TEST(ServiceInformation, DefaultRecordIsEmptyAndInactive)
{
    const OcaServiceInformation record;
    EXPECT_TRUE(record.servicename().empty());
    EXPECT_TRUE(record.fullservicename().empty());
    EXPECT_EQ(record.port(), 0);
    EXPECT_FALSE(record.isSecure());
    EXPECT_FALSE(record.isActive());
    EXPECT_EQ(record.lastActiveStateChangeStamp(), 0);
    EXPECT_EQ(record.networkobjectnumber(), 0u);
    EXPECT_EQ(record.servicebrowser(), nullptr);
    EXPECT_TRUE(record.id().is_nil());

    const OcaServiceInformation named("Amp");
    EXPECT_EQ(named.servicename(), "Amp");
    EXPECT_TRUE(named.fullservicename().empty());
    EXPECT_FALSE(named.isActive());
}

TEST(ServiceInformation, ActiveExactlyWhenPortIsSet)
{
    // Port 0 is the inactive case; 1 and 65535 are the ends of the range that counts as active.
    struct Case {
        std::uint16_t port;
        bool active;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{65535, true}}) {
        const std::int64_t before = stampNow();
        const OcaServiceInformation record = sampleRecord(c.port);
        EXPECT_EQ(record.isActive(), c.active) << c.port;
        // Construction with arguments sets the stamp for port 0 as well, unlike the default
        // record, whose stamp stays 0.
        EXPECT_GE(record.lastActiveStateChangeStamp(), before) << c.port;
    }
}

TEST(ServiceInformation, ConstructorPlacesEveryArgument)
{
    const OcaServiceInformation record = sampleRecord(30000);
    EXPECT_EQ(record.networkobjectnumber(), 9000u);
    EXPECT_EQ(record.servicename(), "Amp");
    EXPECT_EQ(record.fullservicename(), "Amp._oca._tcp.local.");
    EXPECT_EQ(record.hostname(), "amp.local.");
    EXPECT_EQ(record.hostipaddress(), "192.0.2.7");
    EXPECT_EQ(record.getDeviceName(), "Stage left");
    EXPECT_EQ(record.serialnumber(), "SN-17");
    EXPECT_EQ(record.role(), "Left");
    EXPECT_EQ(record.port(), 30000);
    EXPECT_TRUE(record.isSecure());
}

TEST(ServiceInformation, SetActiveRenewsTheStampEvenWithoutChange)
{
    OcaServiceInformation record = sampleRecord(30000);
    // Read after the construction, so a stamp left over from the constructor fails the GE check
    // below unless both fall into the same tick.
    const std::int64_t before = stampNow();
    record.setActive(true);
    EXPECT_TRUE(record.isActive());
    EXPECT_GE(record.lastActiveStateChangeStamp(), before);
    EXPECT_EQ(record.lastActiveStateChange(), std::chrono::seconds(0));
    record.setActive(false);
    EXPECT_FALSE(record.isActive());
    EXPECT_EQ(record.lastActiveStateChange(), std::chrono::seconds(0));
}

TEST(ServiceInformation, CopiesKeepEveryFieldAndSharedOnesStayApart)
{
    OcaServiceInformation source = sampleRecord(30000);
    boost::uuids::uuid id{};
    id.data[0] = 0x42;
    source.setId(id);
    source.setModelDescription("Maker Amp 1.0");
    // Inactive while the port stays 30000: a copy that worked the flag out from the port again
    // would come out active and fail the check.
    source.setActive(false);

    const auto check = [&](const OcaServiceInformation& copy) {
        EXPECT_EQ(copy.id(), id);
        EXPECT_EQ(copy.fullservicename(), source.fullservicename());
        EXPECT_EQ(copy.hostipaddress(), source.hostipaddress());
        EXPECT_EQ(copy.getDeviceName(), source.getDeviceName());
        EXPECT_EQ(copy.modeldescription(), "Maker Amp 1.0");
        EXPECT_EQ(copy.port(), source.port());
        EXPECT_EQ(copy.isSecure(), source.isSecure());
        EXPECT_FALSE(copy.isActive());
        EXPECT_EQ(copy.lastActiveStateChangeStamp(), source.lastActiveStateChangeStamp());
        EXPECT_EQ(copy.networkobjectnumber(), source.networkobjectnumber());
        EXPECT_EQ(copy.servicebrowser(), source.servicebrowser());
    };
    const OcaServiceInformation constructed(source);
    check(constructed);
    OcaServiceInformation assigned;
    assigned = source;
    check(assigned);
    OcaServiceInformation moved(std::move(assigned));
    check(moved);

    // A copy as the plain record keeps the fields of the base classes.
    const ServiceInformation plain(source);
    EXPECT_EQ(plain.id(), id);
    EXPECT_EQ(plain.serialnumber(), "SN-17");

    // A change to one copy must not reach the record it came from.
    moved.setRole("Right");
    EXPECT_EQ(source.role(), "Left");
}

TEST(ServiceInformation, ModelGuidIsNotKept)
{
    OcaServiceInformation record = sampleRecord(30000);
    // The call is accepted but has no visible effect: the guid still reads as empty.
    record.setModelGUID(0x123456, 0x789abcde);
    EXPECT_TRUE(record.modelguid().empty());
}
