#include <quibeldevices-discovery/IDiscoveredDeviceInformation.h>

#include <gtest/gtest.h>

#include <boost/uuid/uuid_generators.hpp>

using quibel::devices::IDiscoveredDeviceInformation;

TEST(DiscoveredDeviceInformation, DefaultIsNilWithEmptyTextsAndRecentLastSeen)
{
    const auto before = std::chrono::system_clock::now();
    IDiscoveredDeviceInformation info;
    EXPECT_TRUE(info.id().is_nil());
    EXPECT_TRUE(info.getDeviceName().empty());
    EXPECT_TRUE(info.getDescription().empty());
    EXPECT_TRUE(info.getManufacturer().empty());
    EXPECT_TRUE(info.getDeviceType().empty());
    EXPECT_GE(info.getLastSeen(), before);
}

TEST(DiscoveredDeviceInformation, CopyKeepsEveryField)
{
    IDiscoveredDeviceInformation info;
    const auto id = boost::uuids::random_generator()();
    const auto seen = std::chrono::system_clock::time_point(std::chrono::hours(24));
    info.setId(id);
    info.setDeviceName("amp");
    info.setDescription("desc");
    info.setManufacturer("maker");
    info.setDeviceType("type");
    info.setLastSeen(seen);

    IDiscoveredDeviceInformation copy(info);
    IDiscoveredDeviceInformation assigned;
    assigned = info;
    for (const auto* c : {&copy, &assigned}) {
        EXPECT_EQ(c->id(), id);
        EXPECT_EQ(c->getDeviceName(), "amp");
        EXPECT_EQ(c->getDescription(), "desc");
        EXPECT_EQ(c->getManufacturer(), "maker");
        EXPECT_EQ(c->getDeviceType(), "type");
        EXPECT_EQ(c->getLastSeen(), seen);
    }
    const std::string& self = info.getDeviceName();
    info.setDeviceName(self);
    EXPECT_EQ(info.getDeviceName(), "amp");
}
