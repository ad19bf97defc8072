#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Migrations.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quibel::server;

namespace {

// Appends its label to the container's "steps" key, so a test sees which steps ran in which order.
class RecordingMigration : public Migration {
public:
    RecordingMigration(Version version, std::string label, bool fails = false)
        : Migration(version)
        , label_(std::move(label))
        , fails_(fails)
    {
    }

protected:
    void doUp(std::shared_ptr<FileContainer> container) override
    {
        if (fails_)
            throw std::runtime_error("step failed");
        auto steps = container->has("steps") ? container->get("steps") : nlohmann::json::array();
        steps.push_back(label_);
        container->set("steps", steps);
    }

private:
    std::string label_;
    bool fails_;
};

std::shared_ptr<Migration> step(Version v, const std::string& label = {}, bool fails = false)
{
    return std::make_shared<RecordingMigration>(v, label, fails);
}

std::vector<Version> versions(const std::vector<std::shared_ptr<Migration>>& steps)
{
    std::vector<Version> out;
    for (const auto& s : steps)
        out.push_back(s->version());
    return out;
}

} // namespace

TEST(Migrations, CalculatesTheStepsBetweenTwoVersions)
{
    struct Case {
        Version from;
        Version to;
        std::vector<Version> expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {1, 5, 0}, {{1, 0, 1}, {1, 0, 2}}},
        {{1, 0, 1}, {2, 0, 0}, {{1, 0, 2}, {2, 0, 0}}},
        {{0, 0, 0}, {2, 0, 0}, {{1, 0, 1}, {1, 0, 2}, {2, 0, 0}}},
        {{1, 0, 0}, {1, 0, 2}, {{1, 0, 1}, {1, 0, 2}}},
        {{2, 0, 0}, {1, 0, 0}, {}},
        {{1, 0, 0}, {1, 0, 0}, {}},
        {{2, 0, 0}, {9, 9, 9}, {}},
    };
    for (const auto& c : cases) {
        Migrations migrations;
        migrations.add(step({1, 0, 2}));
        migrations.add(step({1, 0, 1}));
        migrations.add(step({2, 0, 0}));
        EXPECT_EQ(versions(migrations.calcMigrations(c.from, c.to)), c.expected)
            << std::get<0>(c.from) << std::get<1>(c.from) << std::get<2>(c.from) << " -> " << std::get<0>(c.to)
            << std::get<1>(c.to) << std::get<2>(c.to);
    }
}

TEST(Migrations, RunsStepsInVersionThenRegistrationOrder)
{
    ScratchFolder scratch;
    auto container = std::make_shared<FileContainer>(std::make_shared<HostInterface>(), scratch.path("module"), false);
    Migrations migrations;
    migrations.add(step({1, 0, 3}, "1.0.3"));
    migrations.add(step({1, 0, 2}, "1.0.2 first"));
    migrations.add(step({1, 0, 0}, "1.0.0"));
    migrations.add(step({1, 0, 1}, "1.0.1"));
    migrations.add(nullptr);
    migrations.add(step({1, 0, 2}, "1.0.2 second"));

    migrations.migrate(container, {1, 0, 0}, {1, 0, 2});
    EXPECT_EQ(container->get("steps"), (nlohmann::json{"1.0.1", "1.0.2 first", "1.0.2 second"}));
    EXPECT_EQ(container->getVersion(), (Version{0, 0, 0})) << "stamping the version is the caller's job";
}

TEST(Migrations, FailingStepStopsTheRun)
{
    ScratchFolder scratch;
    auto container = std::make_shared<FileContainer>(std::make_shared<HostInterface>(), scratch.path("module"), false);
    Migrations migrations;
    migrations.add(step({1, 0, 1}, "1.0.1"));
    migrations.add(step({1, 0, 2}, "1.0.2", true));
    migrations.add(step({1, 0, 3}, "1.0.3"));
    EXPECT_THROW(migrations.migrate(container, {1, 0, 0}, {1, 0, 3}), std::runtime_error);
    EXPECT_EQ(container->get("steps"), (nlohmann::json{"1.0.1"}));
}

TEST(Migrations, ClearedListRunsNothing)
{
    ScratchFolder scratch;
    auto container = std::make_shared<FileContainer>(std::make_shared<HostInterface>(), scratch.path("module"), false);
    Migrations migrations;
    migrations.add(step({1, 0, 1}, "1.0.1"));
    migrations.clear();
    migrations.migrate(container, {0, 0, 0}, {9, 0, 0});
    EXPECT_FALSE(container->has("steps"));
}
