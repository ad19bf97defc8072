/*
 * Pins down the bytes and JSON that the entity serializers produce, and which serializers a
 * Database hands out. Each serializer test sets a target with setOutputData and then calls
 * serialize, so that call has to come first; the JSON serializers also read their input for
 * deserialize through the same pointer. FlatBuffers output is verified before any field is read,
 * while JSON output is compared whole and then read back. The last test registers the serializers
 * twice and deregisters them twice on one Database.
 */
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

using namespace quibel::server;

namespace {

// Kept in lower case because strId() is compared with it as text; the upper-case record further
// down must also read back as this form.
const char* const StateId = "0e5a1c4b-6a1d-4c59-9c7b-2f0d6f0d2a11";

// Gives the untyped table, whose CheckField tells a stored field from an absent one; the generated
// scalar accessors return the default for both. Nothing is checked here, so verify the buffer
// first. The pointer is into the buffer and goes stale once that is rewritten.
const flatbuffers::Table* rootTable(const std::vector<std::uint8_t>& buffer)
{
    return flatbuffers::GetRoot<flatbuffers::Table>(buffer.data());
}

TEST(FlatbufferSerializers, WriteEveryFieldEvenAtItsDefault)
{
    ApplicationState state(UuidFromS(StateId));
    Notification notification(UuidFromS(StateId));
    // Old bytes that serialize has to replace: left in front, they would be read as part of the
    // root offset at the start of the buffer.
    std::vector<std::uint8_t> out{1, 2, 3};

    ApplicationStateFlatbufferSerializer stateSerializer;
    stateSerializer.setOutputData(&out);
    stateSerializer.serialize(&state);
    flatbuffers::Verifier stateVerifier(out.data(), out.size());
    // An assertion, not an expectation, because the reads below follow offsets inside the buffer
    // and need them proven in range. The null argument means no file identifier is asked for.
    ASSERT_TRUE(stateVerifier.VerifyBuffer<fbs::ApplicationState>(nullptr));
    // Field n of a table has vtable offset 4 + 2n, so 4, 6, 8 and 10 are its first four fields.
    for (flatbuffers::voffset_t field : {4, 6, 8, 10})
        EXPECT_TRUE(rootTable(out)->CheckField(field)) << field;
    const auto* table = flatbuffers::GetRoot<fbs::ApplicationState>(out.data());
    EXPECT_EQ(table->id()->str(), StateId);
    EXPECT_EQ(table->projectName()->str(), "");
    EXPECT_EQ(table->projectSavePath()->str(), "");
    // Would also hold for a field left out of the buffer; the CheckField loop is what shows that
    // it was written.
    EXPECT_EQ(table->state(), 0);

    NotificationFlatbufferSerializer notificationSerializer;
    // The same vector still holds the application state, so this also covers replacing a complete
    // buffer with one of another type.
    notificationSerializer.setOutputData(&out);
    notificationSerializer.serialize(&notification);
    flatbuffers::Verifier notificationVerifier(out.data(), out.size());
    ASSERT_TRUE(notificationVerifier.VerifyBuffer<fbs::Notification>(nullptr));
    for (flatbuffers::voffset_t field : {4, 6, 8})
        EXPECT_TRUE(rootTable(out)->CheckField(field)) << field;
    EXPECT_EQ(flatbuffers::GetRoot<fbs::Notification>(out.data())->type(), 0);
    // Reading back is not offered in this format: the result is empty even though the target holds
    // a valid buffer.
    EXPECT_FALSE(notificationSerializer.deserialize());
}

TEST(FlatbufferSerializers, EachCallLeavesOnlyItsOwnEntity)
{
    ApplicationState large(random_uuid());
    // The larger entity goes first, so name bytes or a state kept inside the reused serializer
    // would show up in the second buffer.
    large.setProjectName(std::string(3000, 'n'), false);
    large.setState(STANDBY, false);
    ApplicationState small(random_uuid());
    small.setProjectSavePath("/a.vesk", false);

    ApplicationStateFlatbufferSerializer serializer;
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    serializer.setOutputData(&first);
    serializer.serialize(&large);
    serializer.setOutputData(&second);
    serializer.serialize(&small);

    flatbuffers::Verifier verifier(second.data(), second.size());
    ASSERT_TRUE(verifier.VerifyBuffer<fbs::ApplicationState>(nullptr));
    const auto* table = flatbuffers::GetRoot<fbs::ApplicationState>(second.data());
    EXPECT_EQ(table->id()->str(), small.strId());
    EXPECT_EQ(table->projectSavePath()->str(), "/a.vesk");
    EXPECT_EQ(table->projectName()->str(), "");
    EXPECT_LT(second.size(), 200u); // nothing of the larger entity is left over
    // Moving the target to the second vector must leave the first result intact.
    EXPECT_EQ(flatbuffers::GetRoot<fbs::ApplicationState>(first.data())->state(), STANDBY);
}

TEST(JsonSerializers, ApplicationStateRoundTrip)
{
    ApplicationState state(UuidFromS(StateId));
    state.setProjectName("Hall", false);
    state.setProjectSavePath("/shows/hall.vesk", false);
    state.setState(ONLINE, false);
    nlohmann::json out; // null becomes an array
    ApplicationStateJsonSerializer serializer;
    serializer.setOutputData(&out);
    serializer.serialize(&state);
    ASSERT_TRUE(out.is_array());
    ASSERT_EQ(out.size(), 1u);
    // Whole-object equality also rejects extra keys: the ONLINE state set above must not be
    // written.
    EXPECT_EQ(out[0], nlohmann::json({{"id", StateId}, {"projectName", "Hall"}, {"projectSavePath", "/shows/hall.vesk"}}));

    // Input is the single record, not the array around it. The pointer is into out, so out must
    // not change before deserialize returns.
    serializer.setOutputData(&out[0]);
    const auto read = std::dynamic_pointer_cast<ApplicationState>(serializer.deserialize());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->strId(), StateId);
    EXPECT_EQ(read->getProjectName(), "Hall");
    EXPECT_EQ(read->getProjectSavePath(), "/shows/hall.vesk");
    // The state is not in the record, so the entity read starts at GOING_ONLINE instead of the
    // ONLINE it was saved with.
    EXPECT_EQ(read->getState(), GOING_ONLINE);
}

TEST(JsonSerializers, ReadingRecords)
{
    struct Case {
        const char* what;
        nlohmann::json record;
        bool typeError;
        // Expected project name, empty when the record has none; null in the rows that throw,
        // which never get as far as comparing it.
        const char* name;
    };
    const Case cases[] = {
        {"id alone", {{"id", StateId}}, false, ""},
        {"state is ignored", {{"id", StateId}, {"state", 5}, {"projectName", "x"}}, false, "x"},
        {"upper-case id", {{"id", "0E5A1C4B-6A1D-4C59-9C7B-2F0D6F0D2A11"}}, false, ""},
        {"no id", {{"projectName", "x"}}, true, nullptr},
        {"id is a number", {{"id", 7}}, true, nullptr},
        {"name is a number", {{"id", StateId}, {"projectName", 7}}, true, nullptr},
        {"not an object", nlohmann::json::array({1}), true, nullptr},
    };
    ApplicationStateJsonSerializer serializer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const and setOutputData takes a pointer to modifiable JSON, so each row is
        // read from its own copy.
        nlohmann::json input = c.record;
        serializer.setOutputData(&input);
        if (c.typeError) {
            EXPECT_THROW(serializer.deserialize(), nlohmann::json::type_error);
            continue;
        }
        const auto read = std::dynamic_pointer_cast<ApplicationState>(serializer.deserialize());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->strId(), StateId);
        EXPECT_EQ(read->getProjectName(), c.name);
        EXPECT_EQ(read->getState(), GOING_ONLINE);
    }
    // Kept out of the table because the id has the right JSON type but bad text: any exception
    // will do here, not just type_error.
    nlohmann::json bad = {{"id", "not-a-uuid"}};
    serializer.setOutputData(&bad);
    EXPECT_ANY_THROW(serializer.deserialize());
}

// The message is set before writing yet must be missing from the record, so the entity read back
// has an empty message and the type NOTIFICATION_INFO.
TEST(JsonSerializers, NotificationIsItsIdOnly)
{
    Notification notification(UuidFromS(StateId));
    notification.setMessage("hello", false);
    nlohmann::json out = nlohmann::json::array();
    NotificationJsonSerializer serializer;
    serializer.setOutputData(&out);
    serializer.serialize(&notification);
    EXPECT_EQ(out, nlohmann::json::array({{{"id", StateId}}}));
    serializer.setOutputData(&out[0]);
    const auto read = std::dynamic_pointer_cast<Notification>(serializer.deserialize());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->strId(), StateId);
    EXPECT_EQ(read->getMessage(), "");
    EXPECT_EQ(read->getType(), NOTIFICATION_INFO);
}

TEST(SerializerRegistration, RegistersOncePerFamilyAndClassAndRemovesTheFamilies)
{
    auto database = std::make_shared<Database>();
    registerAllSerializers(database);
    // Holding this pointer keeps the first serializer alive through the second registration, so
    // its address cannot be reused and the inequality below really means a new object.
    const auto first = database->serializer<EntityFlatbufferSerializer>(std::string(ApplicationState::CLASS_NAME));
    registerAllSerializers(database);
    const auto second = database->serializer<EntityFlatbufferSerializer>(std::string(ApplicationState::CLASS_NAME));
    // Both must exist, since one null pointer would satisfy the inequality as well.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second); // replaced, not added beside
    ApplicationState state(random_uuid());
    Notification notification(random_uuid());
    // Lookup works from an entity as well as from a class name; the casts check that each family
    // and class leads to its own serializer type.
    EXPECT_TRUE(std::dynamic_pointer_cast<ApplicationStateJsonSerializer>(database->serializer<EntityJsonSerializer>(&state)));
    EXPECT_TRUE(std::dynamic_pointer_cast<NotificationJsonSerializer>(database->serializer<EntityJsonSerializer>(&notification)));
    EXPECT_TRUE(std::dynamic_pointer_cast<NotificationFlatbufferSerializer>(
        database->serializer<EntityFlatbufferSerializer>(std::string(Notification::CLASS_NAME))));

    deregisterAllSerializers(database);
    EXPECT_FALSE(database->serializer<EntityJsonSerializer>(&state));
    EXPECT_FALSE(database->serializer<EntityFlatbufferSerializer>(&notification));
    // Deregistering again with the families already gone must not throw.
    deregisterAllSerializers(database);
}

} // namespace
