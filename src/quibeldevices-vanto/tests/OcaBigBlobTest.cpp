/*
 * Checks the wire form of OcaBigBlob, a 32-bit big-endian byte count followed by the data, and its
 * ownership of the bytes. A round trip comes first, then broken lengths, then copies and
 * assignments.
 */
#include <quibeldevices-vanto/OcaBigBlob.h>

#include <gtest/gtest.h>

#include <vector>

TEST(OcaBigBlob, MarshalsA32BitLengthThenTheBytes)
{
    const std::uint8_t bytes[] = {0xDE, 0xAD, 0xBE};
    const OcaBigBlob blob(3, bytes);
    std::vector<std::uint8_t> out;
    Ocp1Writer w(out);
    blob.Marshal(w);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 3, 0xDE, 0xAD, 0xBE}));
    EXPECT_EQ(blob.GetSize(w), 7u);
    EXPECT_EQ(blob.ToString(), "size: 3");

    OcaBigBlob back;
    Ocp1Reader r(out);
    ASSERT_TRUE(back.Unmarshal(r));
    EXPECT_EQ(back, blob);
}

TEST(OcaBigBlob, UnmarshalRefusesALengthBeyondTheBytes)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> wire;
    };
    const std::vector<Case> cases = {
        {"4 GB announced", {0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"one byte short", {0, 0, 0, 3, 1, 2}},
        {"length cut off", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // One byte of old content shows that a failed Unmarshal clears the blob and does not
        // merely leave a new one empty.
        const std::uint8_t old[] = {9};
        OcaBigBlob blob(1, old);
        Ocp1Reader r(c.wire);
        EXPECT_FALSE(blob.Unmarshal(r)) << c.what;
        EXPECT_EQ(blob.GetDataSize(), 0u) << c.what << ": left empty";
        EXPECT_EQ(blob.GetData(), nullptr) << c.what;
    }
}

TEST(OcaBigBlob, CopiesOwnTheirBytes)
{
    const std::uint8_t a[] = {1, 2, 3, 4};
    // Differs from a in the last byte only, so equal sizes are not enough for equality.
    const std::uint8_t b[] = {1, 2, 3, 5};
    OcaBigBlob first(4, a);
    OcaBigBlob copy(first);
    EXPECT_EQ(copy, first);
    EXPECT_NE(copy.GetData(), first.GetData());
    OcaBigBlob other(4, b);
    EXPECT_NE(other, first);
    other = first;
    EXPECT_EQ(other, first);
    // Releasing the old buffer before copying would destroy the source here.
    other = other;
    EXPECT_EQ(other, first);
    EXPECT_EQ(OcaBigBlob(), OcaBigBlob(0, nullptr));
    EXPECT_NE(OcaBigBlob(), first);
}
