#include <quibelserver-common/Uuid.h>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace quibel::server;

TEST(Uuid, NilIsAllZeroDigits)
{
    EXPECT_EQ(UuidToS(boost::uuids::nil_uuid()), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, ReadsEitherCaseAndWritesLowerCase)
{
    const auto id = UuidFromS("39D94A34-246A-4F4A-A9EC-997CA69E0E96");
    EXPECT_EQ(id.data[0], 0x39);
    EXPECT_EQ(id.data[15], 0x96);
    EXPECT_EQ(UuidToS(id), "39d94a34-246a-4f4a-a9ec-997ca69e0e96");
    EXPECT_EQ(UuidFromS("39d94a34-246a-4f4a-a9ec-997ca69e0e96"), id);
}

TEST(Uuid, MalformedTextIsRefused)
{
    const char* const cases[] = {
        "",
        "{39d94a34-246a-4f4a-a9ec-997ca69e0e96}",
        "39d94a34246a4f4aa9ec997ca69e0e96",
        " 39d94a34-246a-4f4a-a9ec-997ca69e0e96",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e96 ",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e9",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e966",
        "39d94a3-4246a-4f4a-a9ec-997ca69e0e96",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e9g",
        "39d94a34_246a_4f4a_a9ec_997ca69e0e96",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e-6",
        "39d94a34-246a-4f4a-a9ec-997ca69e0e9\xE9",
        "\xB9" "d94a34-246a-4f4a-a9ec-997ca69e0e96",
    };
    for (const char* text : cases)
        EXPECT_THROW(UuidFromS(text), boost::bad_lexical_cast) << '"' << text << '"';
}

TEST(Uuid, RandomUuidsAreVersion4Rfc4122AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = UuidToS(random_uuid());
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, VectorsConvertInOrderOrNotAtAll)
{
    EXPECT_TRUE(uuidVectorToStringVector({}).empty());
    EXPECT_TRUE(uuidVectorFromStringVector({}).empty());

    const std::vector<boost::uuids::uuid> ids{random_uuid(), random_uuid(), random_uuid()};
    const auto texts = uuidVectorToStringVector(ids);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], UuidToS(ids[1]));
    EXPECT_EQ(uuidVectorFromStringVector(texts), ids);

    auto broken = texts;
    broken[2] = "not-a-uuid";
    EXPECT_THROW(uuidVectorFromStringVector(broken), boost::bad_lexical_cast);
}
