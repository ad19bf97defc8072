/*
 * Builds the rig in SetUp: once the base rig is up, it opens a project container in a scratch
 * folder and adds the services to the resolver on the worker. While fakeDrivers is set, the driver
 * service's factory makes FakeDriver objects and keeps a second reference to each in made, so a
 * test can read a driver's calls even after the service has dropped it. TearDown uninitializes the
 * timer service before the base rig goes down.
 */
#pragma once
// The service rig with the driver, amplifier, timer, store and notification services, fake
// drivers made through the driver service's factory, and a project folder on disk.

#include "../service/ServiceFixture.h"
#include "FakeDriver.h"

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/StoreTimerServices.h>

#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdlib.h>

namespace pelko::server::test {

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer; path is set only
        // when the folder was made.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-amp-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // With ec given, a file that cannot be deleted does not throw out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned. An existing file is replaced.
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    std::filesystem::path path;
};

class DriverTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        project = std::make_shared<quibel::server::FileContainer>(std::make_shared<quibel::server::HostInterface>(),
                                                                 dir.file("project"), true);
        onWorker([this] {
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            const auto resolver = context->services();
            auto drivers = std::make_shared<DriverService>(context->db(), context->zg(), loop, resolver.get());
            if (fakeDrivers) {
                drivers->setFactory([this](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) {
                    auto fake = std::make_shared<FakeDriver>(id, protocol);
                    made.push_back(fake);
                    return fake;
                });
            }
            resolver->add(drivers);
            resolver->add(std::make_shared<AmplifierService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<TimerService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<SpeakerSettingService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<quibel::server::NotificationService>(context->db(), context->zg(), loop,
                                                                                resolver.get()));
            service<AmplifierRackService>().getOrCreateRack();
        });
    }

    void TearDown() override
    {
        onWorker([this] { service<TimerService>().uninitialize(); });
        made.clear();
        ServiceTest::TearDown();
    }

    // Null when the service has no driver for the amplifier's id or the driver is not a
    // FakeDriver.
    std::shared_ptr<FakeDriver> fakeOf(const Amplifier* amplifier)
    {
        return std::dynamic_pointer_cast<FakeDriver>(service<DriverService>().getDriver(amplifier->getDriver()));
    }

    // SetUp reads this once, so a derived fixture must change it before calling DriverTest::SetUp.
    bool fakeDrivers = true;
    // Declared before project, so the fixture lets go of the container before the folder is
    // removed.
    ScratchDir dir;
    std::shared_ptr<quibel::server::FileContainer> project;
    std::vector<std::shared_ptr<FakeDriver>> made;
};

} // namespace pelko::server::test
