/*
 * Checks how ApplicationState and Notification take in values and tell their listeners, and how
 * the services around them are registered and used. The entity tests need no context: they call
 * setters with a flag for a value that comes from the device, and count the callbacks that follow.
 * The service test does need one; it registers the services before fetching them and watches the
 * database through its add and delete hooks.
 */
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-model/EntityContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quibel::server;

namespace {

// Filled by two separate listeners on one entity, values by the typed one and fields by the one
// for any field, so the test can compare how often each fired.
struct Fired {
    std::vector<std::pair<std::string, bool>> values;
    std::vector<std::string> fields;
};

// (value, fromDevice) steps and what each must do to the one cell.
TEST(PropertyCell, PendingAndConfirmedValues)
{
    struct Step {
        const char* value;
        bool fromDevice;
        bool fires;
        const char* reads;
    };
    const Step steps[] = {
        {"a", false, true, "a"},
        {"b", true, true, "b"},   // a device value becomes current
        {"b", true, false, "b"},  // the same device value again is no change
        {"c", false, true, "c"},  // the server's value takes over
        {"c", false, true, "c"},  // and fires every time
        {"b", true, false, "b"},  // confirmed already: silent, but current again
    };
    ApplicationState state(random_uuid());
    Fired fired;
    state.onProjectNameChanged([&](std::string value, bool fromDevice) { fired.values.emplace_back(value, fromDevice); });
    state.onAnyFieldChanged([&](Entity* entity, const char* field, bool) {
        EXPECT_EQ(entity, &state);
        fired.fields.emplace_back(field);
    });
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.value) + (step.fromDevice ? " from the device" : " from the server"));
        // Taken anew before each step, so the difference counts the callbacks of that step alone.
        const auto before = fired.values.size();
        state.setProjectName(step.value, step.fromDevice);
        EXPECT_EQ(fired.values.size() - before, step.fires ? 1u : 0u);
        if (step.fires) {
            EXPECT_EQ(fired.values.back(), std::make_pair(std::string(step.value), step.fromDevice));
        }
        EXPECT_EQ(state.getProjectName(), step.reads);
    }
    // Both listeners must have fired equally often, which is four times for the six steps above.
    EXPECT_EQ(fired.fields, std::vector<std::string>(fired.values.size(), "projectName"));
}

TEST(ApplicationState, StatusFromTheDeviceFiresOnlyOnChange)
{
    ApplicationState state(random_uuid());
    EXPECT_EQ(state.getState(), GOING_ONLINE);
    int fired = 0;
    state.onStateChanged([&](ApplicationStatus, bool) { ++fired; });
    state.setState(OFFLINE, true);
    state.setState(OFFLINE, true);
    EXPECT_EQ(fired, 1);
    state.setState(OFFLINE, false);
    state.setState(OFFLINE, false);
    // The two device reports gave one callback, as the second changed nothing; the two server
    // writes gave one each, though the state was OFFLINE already: 1 + 2 = 3.
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(state.getState(), OFFLINE);
}

TEST(FrameworkEntities, AreReachedThroughTheirAccessorsOnly)
{
    ApplicationState state(random_uuid());
    Notification notification(random_uuid());
    for (Entity* entity : std::vector<Entity*>{&state, &notification}) {
        EXPECT_FALSE(entity->hasProperty("projectName"));
        EXPECT_FALSE(entity->hasProperty("message"));
        EXPECT_FALSE(entity->getProperty("state"));
        // The refused write must also leave the field untouched, which the empty project name
        // after the loop shows.
        EXPECT_FALSE(entity->setProperty("projectName", PropertyValue(std::string("x"))));
        EXPECT_FALSE(entity->onPropertyChanged("type", [](PropertyValue, bool) {}));
        EXPECT_TRUE(entity->isInterfaceFlagSet());
    }
    EXPECT_EQ(state.getProjectName(), "");
    EXPECT_STREQ(state.className(), "quibel::server::ApplicationState");
    EXPECT_STREQ(notification.className(), "quibel::server::Notification");
    EXPECT_TRUE(state.isFileFlagSet());
    EXPECT_FALSE(notification.isFileFlagSet());
    // Spelled out here so that a changed constant fails the test instead of passing unnoticed.
    EXPECT_EQ(UuidToS(ApplicationState::UUID_STATE), "56a09ecb-0a49-469d-aa0e-2fa5dfae94ab");
    EXPECT_EQ(UuidToS(Notification::UUID_TYPE), "9896b54d-992b-4aa5-80c7-30728b10a585");
}

TEST(NotificationService, CreatePublishesAndLeavesNothingBehind)
{
    auto context = std::make_shared<EntityContext>();
    registerAllServices(context);
    const auto service = context->services()->get<NotificationService>();
    ASSERT_TRUE(service);
    ASSERT_TRUE(context->services()->get<ApplicationStateService>());

    std::vector<std::string> seen;
    context->db()->onAdd<Notification>([&](Notification* n) {
        seen.push_back("added " + n->getMessage() + " " + std::to_string(n->getType()));
    });
    context->db()->onDelete<Notification>([&](std::shared_ptr<Notification> n) { seen.push_back("removed " + n->getMessage()); });
    // The notification is added and removed within this one call, so the hooks have to be in place
    // before it. They are the only trace of it, as the database is empty again afterwards.
    service->create("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"added x 0", "removed x"}));
    EXPECT_EQ(context->db()->size(), 0u);

    deregisterAllServices(context);
    // The second call finds the services already gone and has to get through without failing.
    deregisterAllServices(context);
    EXPECT_FALSE(context->services()->get<NotificationService>());
    EXPECT_FALSE(context->services()->get<ApplicationStateService>());
}

} // namespace
