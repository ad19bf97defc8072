#pragma once
// The driver rig with the group, preset and scene services, the JSON serializers, an amplifier
// rack of fake drivers and a project folder, as a new project sees them after loading.

#include "../driver/DriverFixture.h"

#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/PresetSceneServices.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/Notification.h>

#include <quibelcommon-log/LogCapture.h>

#include <string>
#include <vector>

namespace pelko::server::test {

class GroupTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        onWorker([this] {
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
            const auto resolver = context->services();
            resolver->add(std::make_shared<ConfigGroupService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<ControlGroupService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<SystemPresetService>(context->db(), context->zg(), loop, resolver.get()));
            resolver->add(std::make_shared<SceneService>(context->db(), context->zg(), loop, resolver.get()));
            registerAllSerializers(context->db());
            service<SpeakerSettingService>().load(project);
            m_notices = db().onAdd<quibel::server::Notification>(
                [this](quibel::server::Notification* n) { notices.push_back(n->getMessage()); });
        });
    }

    void TearDown() override
    {
        onWorker([this] {
            m_notices.disconnect();
            service<ConfigGroupService>().unload();
            service<ControlGroupService>().unload();
        });
        DriverTest::TearDown();
    }

    // A project as the services see it after loading: new (no save path) or opened from a file.
    void loadProject(bool isNew = true)
    {
        onWorker([&] {
            auto state = std::make_shared<quibel::server::ApplicationState>(quibel::server::random_uuid());
            state->setProjectSavePath(isNew ? "" : "/projects/show.vesk", false);
            state->setNewProject(isNew);
            db().add(state);
            service<SystemPresetService>().loaded();
            service<SceneService>().loaded();
            service<ConfigGroupService>().loaded();
            service<ControlGroupService>().loaded();
        });
    }

    // Amplifiers with two channels each, made after loading so that every group sees them come.
    std::vector<AmplifierChannel*> addAmplifiers(int count)
    {
        std::vector<AmplifierChannel*> channels;
        onWorker([&] {
            for (int i = 0; i < count; ++i) {
                Amplifier* amplifier =
                    service<AmplifierService>().createAmplifier("SN" + std::to_string(i + 1), USB_TBX);
                amplifier->setName("Amp " + std::to_string(i + 1), false);
                for (AmplifierChannel* channel : amplifier->channels())
                    channels.push_back(channel);
            }
        });
        return channels;
    }

    void clearDriverCalls()
    {
        for (const auto& fake : made)
            fake->clearCalls();
    }

    std::vector<std::string> notices;
    quibel::common::log::test::LogCapture log;

private:
    boost::signals2::connection m_notices;
};

} // namespace pelko::server::test
