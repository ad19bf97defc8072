#include "TestEntities.h"

#include <gtest/gtest.h>

#include <boost/uuid/nil_generator.hpp>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

using quibel::server::Entity;
using quibel::server::PropertyValue;
using namespace testentities;

TEST(Entity, StrIdIsTheLowerCaseGroupedText)
{
    struct Case {
        std::string uuid;
        std::string expected;
    };
    const Case cases[] = {
        {"39D94A34-246A-4F4A-A9EC-997CA69E0E96", "39d94a34-246a-4f4a-a9ec-997ca69e0e96"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"{0A0B0C0D-0E0F-1011-1213-141516171819}", "0a0b0c0d-0e0f-1011-1213-141516171819"},
        {"ffffffff-ffff-ffff-ffff-ffffffffffff", "ffffffff-ffff-ffff-ffff-ffffffffffff"},
    };
    for (const auto& c : cases) {
        Plain entity(uuidOf(c.uuid));
        EXPECT_EQ(entity.strId(), c.expected) << c.uuid;
        EXPECT_EQ(entity.id(), uuidOf(c.uuid));
    }
    EXPECT_EQ(Plain(boost::uuids::nil_uuid()).strId(), "00000000-0000-0000-0000-000000000000");
}

TEST(Entity, BaseDefaultsOfferNoFieldsAndNoFlags)
{
    Plain entity(uuidOf("39d94a34-246a-4f4a-a9ec-997ca69e0e96"));
    const Entity& base = entity;
    for (const char* field : {"name", "", "id"}) {
        EXPECT_FALSE(base.hasProperty(field));
        EXPECT_FALSE(base.getProperty(field));
        EXPECT_FALSE(entity.setProperty(field, PropertyValue(std::string("x"))));
        EXPECT_FALSE(entity.onPropertyChanged(field, [](PropertyValue, bool) {}));
    }
    EXPECT_FALSE(base.hasProperties());
    EXPECT_FALSE(base.isFileFlagSet());
    EXPECT_FALSE(base.isInterfaceFlagSet());

    bool looked = false;
    entity.resolvePointers([&looked](const boost::uuids::uuid&) -> Entity* {
        looked = true;
        return nullptr;
    });
    EXPECT_FALSE(looked);
}

TEST(Entity, PropertyValueAlternativesKeepTheirIndex)
{
    EXPECT_EQ(PropertyValue(true).which(), 0);
    EXPECT_EQ(PropertyValue(7).which(), 1);
    EXPECT_EQ(PropertyValue(std::string("a")).which(), 2);
    EXPECT_EQ(PropertyValue(1.5f).which(), 3);
    EXPECT_EQ(PropertyValue(1.5).which(), 4);
    EXPECT_EQ(PropertyValue(7u).which(), 5);
}

TEST(Entity, TypeIdNamesTheDynamicClass)
{
    Amplifier amplifier(uuidOf("00000000-0000-0000-0000-000000000001"));
    const Entity* entity = &amplifier;
    EXPECT_EQ(entity->typeId(), std::type_index(typeid(Amplifier)));
    EXPECT_NE(entity->typeId(), std::type_index(typeid(Device)));
    EXPECT_STREQ(entity->className(), "testentities::Amplifier");
}

TEST(Entity, ChangeSlotsRunInConnectionOrderUntilDisconnected)
{
    Named entity(uuidOf("00000000-0000-0000-0000-000000000002"));
    std::vector<std::string> calls;
    auto first = entity.onAnyFieldChanged([&](Entity* e, const char* field, bool flag) {
        EXPECT_EQ(e, &entity);
        calls.push_back(std::string("first ") + field + (flag ? " device" : " user"));
    });
    entity.onAnyFieldChanged([&](Entity*, const char* field, bool) { calls.push_back(std::string("second ") + field); });

    entity.setName("rack", true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first name device", "second name"}));

    first.disconnect();
    calls.clear();
    entity.setName("stage", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"second name"}));
}
