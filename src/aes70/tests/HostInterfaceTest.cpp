/*
 * Tests the parts of the library that need no connected device: logging, key storage, host
 * queries, and the building of device objects. The log, the root block and the host interfaces are
 * shared by the whole process, so a test that adds a logger or builds objects takes them away
 * again. Parts that are not implemented are tested too: they must report a failure.
 */
#include <aes70/OcaDeviceModel.h>

#include <gtest/gtest.h>

namespace {
// Keeps the messages in order with their levels, so a test can check how many passed the filter as
// well as their text.
struct Collect : IOcfLog::IOcfLogger {
    std::vector<std::pair<int, std::string>> lines;
    void LogInternal(int level, const std::string& message) override { lines.emplace_back(level, message); }
};
} // namespace

TEST(HostInterface, LogFiltersByLevelAndFormatsPrefixFileAndLine)
{
    IOcfLog& log = OcfHostInterface::GetInstance().GetLog();
    Collect sink;
    ASSERT_TRUE(log.AddLogger(&sink));
    EXPECT_FALSE(log.AddLogger(&sink)) << "added once";
    log.SetLogLevel(20);
    // With the limit at 20, level 10 is dropped and 90 passes: higher numbers are the ones that
    // get through.
    log.Write(10, "Info:", "Worker.cpp", 12, "dropped");
    log.Write(90, "Info:", "Worker.cpp", 13, "Device name was not set (rc = %s)\n", "BadONo");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, 90);
    // Write puts prefix, file and line before the printf-style text. The line break comes from the
    // format string.
    EXPECT_EQ(sink.lines[0].second, "Info: Worker.cpp(13): Device name was not set (rc = BadONo)\n");
    // sink is a local object, so it must leave the shared log before the test returns; the level
    // goes back to 0 for the same reason.
    EXPECT_TRUE(log.RemoveLogger(&sink));
    EXPECT_FALSE(log.RemoveLogger(&sink));
    log.SetLogLevel(0);
}

TEST(HostInterface, PreSharedKeyIdentityIsAddedOnce)
{
    OcfConfiguration config;
    const OcaUint8 key[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(config.AddPreSharedKey("Proto", key, sizeof key));
    // Same length but other bytes, so the comparison below tells which key was kept.
    const OcaUint8 other[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_FALSE(config.AddPreSharedKey("Proto", other, sizeof other));
    EXPECT_TRUE(config.HasPreSharedKey("Proto"));
    std::vector<OcaUint8> copy;
    EXPECT_TRUE(config.CopyPreSharedKey("Proto", copy));
    EXPECT_EQ(copy, std::vector<OcaUint8>(key, key + sizeof key)) << "the first key stays";
    EXPECT_FALSE(config.CopyPreSharedKey("Other", copy));
}

TEST(HostInterface, HostNameAndInterfaces)
{
    char name[128];
    EXPECT_EQ(HostInterfaceGetHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // One byte holds just the terminating zero, and the name was shown above not to be empty.
    char tiny[1];
    EXPECT_NE(HostInterfaceGetHostName(tiny, sizeof tiny), 0) << "a name that does not fit is an error";
    const auto ids = Ocp1HostInterface::GetInstance().GetSystemInterfaceIDs(10);
    EXPECT_FALSE(ids.empty()) << "loopback at least";
    // The argument caps the number of results, here at one.
    EXPECT_LE(Ocp1HostInterface::GetInstance().GetSystemInterfaceIDs(1).size(), 1u);
}

TEST(HostInterface, ProprietaryPartsFailInsteadOfPretending)
{
    EXPECT_FALSE(VantoHostInterface::GetInstance().Initialize(VantoHostInterfaceFactory(), 0, 0));
    EXPECT_FALSE(DanteHostInterface::GetInstance().Initialize(DanteHostInterfaceFactory(), ""));
    VantoNetworkDante dante(9500, true, "VantoNetworkDante", "", {});
    EXPECT_FALSE(dante.Initialize(0, 0, 0, 0));
    EXPECT_FALSE(dante.InitializeMediaPorts(9510));
    EXPECT_EQ(dante.Startup(), OcaStatus::NotImplemented);
    std::vector<OcaONo> ports;
    EXPECT_EQ(dante.GetMediaPorts(ports), OcaStatus::NotImplemented);
}

TEST(DeviceModel, DirectorBuildsTheManagersIntoTheRootBlock)
{
    // Counts the director's calls and passes them on, so the base class still does the real work.
    struct Builder : OcaAudioDeviceBuilder {
        int built = 0, destroyed = 0;
        OcaFirmwareManager* BuildFirmwareManager() override
        {
            ++built;
            return OcaAudioDeviceBuilder::BuildFirmwareManager();
        }
        void DestroyFirmwareManager(OcaFirmwareManager* m) override
        {
            ++destroyed;
            OcaAudioDeviceBuilder::DestroyFirmwareManager(m);
        }
    } builder;
    OcaDirector director(builder, 0, false, false);
    ASSERT_TRUE(director.ConstructDeviceObjects());
    // Refused while the objects exist; built staying at 1 shows that nothing was made twice.
    EXPECT_FALSE(director.ConstructDeviceObjects());
    EXPECT_TRUE(OcaBlock::GetRootBlock().HasObject(OCA_DEVICE_MANAGER_ONO));
    EXPECT_TRUE(OcaBlock::GetRootBlock().HasObject(OCA_FIRMWARE_MANAGER_ONO));
    EXPECT_EQ(director.GetFirmwareManager()->StartUpdateProcess(), OcaStatus::NotImplemented);
    EXPECT_EQ(OcaDeviceManager::GetInstance().SetDeviceName("kq7Controller"), OcaStatus::OK);
    OcaString name;
    OcaDeviceManager::GetInstance().GetDeviceName(name);
    EXPECT_EQ(name.GetString(), "kq7Controller");
    EXPECT_TRUE(director.DestructDeviceObjects());
    EXPECT_FALSE(OcaBlock::GetRootBlock().HasObject(OCA_FIRMWARE_MANAGER_ONO));
    EXPECT_EQ(builder.built, 1);
    EXPECT_EQ(builder.destroyed, 1);
}

// The network can be found by its number from Startup to Shutdown: 9000 gives this very object in
// between and null afterwards. Startup needs Initialize first.
TEST(DeviceModel, Ocp1NetworkIsFoundWhileStarted)
{
    VantoOcp1Network network(9000, true, {1}, {}, true, {1}, 0, 0);
    EXPECT_EQ(network.Startup(), OcaStatus::InvalidRequest) << "not initialised";
    ASSERT_TRUE(network.Initialize(0, 0, 0, 98304));
    EXPECT_EQ(network.Startup(), OcaStatus::OK);
    EXPECT_EQ(OcaCommandHandler::FindNetwork(9000), &network);
    EXPECT_EQ(OcaCommandHandler::FindNetwork(9001), nullptr);
    EXPECT_EQ(network.Shutdown(), OcaStatus::OK);
    EXPECT_EQ(OcaCommandHandler::FindNetwork(9000), nullptr);
}
