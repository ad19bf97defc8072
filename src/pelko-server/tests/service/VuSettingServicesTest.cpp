// Level meter and system setting services.

#include "ServiceFixture.h"

#include <vector>

using namespace pelko::server;
using pelko::server::test::NotificationCount;
using pelko::server::test::ServiceTest;

// Checks the level meters and the system setting on a real entity context. Meter setters only
// collect values; commit() publishes them in one notification and passes them on to the parent
// meter, which shows the loudest child but never less than -80. The system setting is created on
// demand or by a project load, and switching its temperature unit recalculates the shown values
// from bounds kept in Celsius.
TEST_F(ServiceTest, NewMeterReadsTheFloor)
{
    onWorker([this] {
        Vu* meter = service<VuService>().create();
        for (double level : {meter->getInput(), meter->getOutput(), meter->getInputPeak(), meter->getOutputPeak()})
            EXPECT_DOUBLE_EQ(level, -80.0);
        EXPECT_FALSE(meter->getInputClip());
        EXPECT_FALSE(meter->getOutputClip());
        EXPECT_DOUBLE_EQ(meter->getImpedance(), 0.0);
        EXPECT_FALSE(meter->getImpedanceValid());

        service<VuService>().setInput(meter, -3.0);
        service<VuService>().setImpedance(meter, true, 7.5);
        service<VuService>().loaded(); // a project load resets every meter
        EXPECT_DOUBLE_EQ(meter->getInput(), -80.0);
        EXPECT_FALSE(meter->getImpedanceValid());
    });
}

TEST_F(ServiceTest, GroupMeterShowsItsLoudestMemberOnceCommitted)
{
    onWorker([this] {
        auto& vus = service<VuService>();
        Vu* group = vus.create();
        std::vector<Vu*> members = {vus.create(), vus.create()};
        for (Vu* m : members)
            vus.addChild(group, m);

        // Counting starts after the meters are linked, so notifications from addChild don't
        // distort the totals.
        NotificationCount groupChanges(*group);
        NotificationCount memberChanges(*members[0]);
        for (Vu* m : members) {
            // Both levels lie below the floor of -80, so the group must not simply take over the
            // highest child value.
            vus.setInput(m, -90.0);
            vus.setOutputPeak(m, -95.0);
        }
        vus.setOutput(members[0], -12.0);
        vus.setOutput(members[1], -20.0);
        vus.setOutputClip(members[1], true);
        EXPECT_EQ(groupChanges.count + memberChanges.count, 0) << "nothing is published before commit";

        vus.commit(members[0]);
        vus.commit(members[1]);
        // One notification, although input, output and output peak were all set on this member.
        EXPECT_EQ(memberChanges.count, 1);
        // Each commit changes the group once: the first raises its output to -12, the second
        // brings the clip flag. The second member's -20 is quieter and leaves the output alone.
        EXPECT_EQ(groupChanges.count, 2);
        EXPECT_DOUBLE_EQ(group->getInput(), -80.0) << "never below the floor";
        EXPECT_DOUBLE_EQ(group->getOutputPeak(), -80.0);
        EXPECT_DOUBLE_EQ(group->getOutput(), -12.0);
        EXPECT_TRUE(group->getOutputClip());
        EXPECT_FALSE(group->getInputClip());

        vus.commit(members[0]); // nothing new on the member
        EXPECT_EQ(memberChanges.count, 1);

        vus.removeChild(group, members[0]);
        vus.removeChild(group, members[1]);
        // With no children left, the group falls back to the floor instead of keeping the last
        // levels.
        EXPECT_DOUBLE_EQ(group->getOutput(), -80.0);
        EXPECT_FALSE(group->getOutputClip());
    });
}

TEST_F(ServiceTest, TemperatureUnitSwitchUsesTheCelsiusBounds)
{
    onWorker([this] {
        auto& settings = service<SystemSettingService>();
        EXPECT_FLOAT_EQ(settings.getTemperatureCelsius(), 0.0f) << "without a setting";
        EXPECT_EQ(settings.getDefaultDelayUnit(), MS);

        SystemSetting* setting = settings.getOrCreateSystemSetting();
        // A second call must return the same entity, not create another one.
        EXPECT_EQ(settings.getOrCreateSystemSetting(), setting);
        EXPECT_EQ(setting->getTemperatureUnit(), CELSIUS);
        settings.setTemperatureMin(setting, 0.0f); // shown value only; the bound stays -20 °C

        struct Step {
            TemperatureUnit unit;
            float temperature, minimum, maximum;
        };
        // 20 °C is 20 * 9 / 5 + 32 = 68 °F, and the bounds of -20 and 60 °C become -4 and 140 °F.
        // Switching back gives -20 as the minimum, not the 0 written above.
        for (const Step& s : std::vector<Step>{{FAHRENHEIT, 68.0f, -4.0f, 140.0f}, {CELSIUS, 20.0f, -20.0f, 60.0f}}) {
            settings.setTemperatureUnit(setting, s.unit);
            EXPECT_EQ(setting->getTemperatureUnit(), s.unit);
            EXPECT_FLOAT_EQ(setting->getTemperature(), s.temperature) << toString(s.unit);
            EXPECT_FLOAT_EQ(setting->getTemperatureMin(), s.minimum) << toString(s.unit);
            EXPECT_FLOAT_EQ(setting->getTemperatureMax(), s.maximum) << toString(s.unit);
            // The Celsius reading doesn't depend on the unit chosen for display.
            EXPECT_FLOAT_EQ(settings.getTemperatureCelsius(), 20.0f) << toString(s.unit);
        }
        settings.setDefaultDelayUnit(setting, FEET);
        EXPECT_EQ(settings.getDefaultDelayUnit(), FEET);
    });
}

TEST_F(ServiceTest, ProjectLoadMakesOneSystemSetting)
{
    onWorker([this] {
        EXPECT_TRUE(context->load(nullptr));
        // The second load must not leave another setting beside the first.
        EXPECT_TRUE(context->load(nullptr));
        EXPECT_EQ(db().all<SystemSetting>().size(), 1u);
    });
}
