/*
 * Checks how IObjectT keeps a cached copy in step with a record, using a small local record in
 * place of a device. A test binds a getter and a setter, fills record and copy separately and
 * looks at the outcome: test compares the two, fetch writes the copy into the record on a
 * difference, and update takes the record's value into the copy.
 */
#include <quibeldevices-common/IObject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quibel::devices::common;

namespace {
// No operator== is declared here, so presets can be compared only through IObjectT's own handling
// of such types.
struct Preset {
    unsigned char bytes[4176];
};
struct Record {
    float gains[2];
    Preset preset;
    std::string name;
};

template <typename T>
struct Bound : IObjectT<Record, T> {
    Bound(Record& r, int i1) : IObjectT<Record, T>(r, 0, i1, 0) {}
};

// The object refers to the record and the setter keeps the counter's address, so both must outlive
// what is returned.
Bound<float> boundGain(Record& r, int channel, int* setterCalls)
{
    Bound<float> o(r, channel);
    o.getter = [](const Record& d, int i1, int) { return d.gains[i1]; };
    o.setter = [setterCalls](Record& d, int i1, int, const float& v) {
        ++*setterCalls;
        d.gains[i1] = v;
    };
    return o;
}
} // namespace

TEST(IObjectT, FloatsCompareAsNumbers)
{
    struct Case {
        const char* what;
        float record;
        float copy;
        bool differs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"equal", 1.5f, 1.5f, false},
        {"different", 1.5f, 2.0f, true},
        {"+0 equals -0", 0.0f, -0.0f, false},
        {"NaN always differs", nan, nan, true},
    };
    for (const auto& c : cases) {
        Record r{};
        int calls = 0;
        auto o = boundGain(r, 1, &calls);
        r.gains[1] = c.record;
        o.updateValue(c.copy);
        // Runs before fetch, because with 1.5 against 2.0 fetch stores 2.0 in the record and a
        // later test would find no difference.
        EXPECT_EQ(o.test(), c.differs) << c.what;
        EXPECT_EQ(o.fetch(), c.differs) << c.what;
        EXPECT_EQ(calls, c.differs ? 1 : 0) << c.what << ": the setter runs only on a difference";
    }
}

TEST(IObjectT, UpdateTakesTheRecordAndFetchWritesItBack)
{
    Record r{};
    int calls = 0;
    auto o = boundGain(r, 0, &calls);
    r.gains[0] = -3.0f;
    o.update();
    EXPECT_EQ(o.fetchValue(), -3.0f);
    EXPECT_FALSE(o.fetch());
    o.updateValue(6.0f);
    EXPECT_TRUE(o.fetch());
    EXPECT_EQ(r.gains[0], 6.0f);
}

TEST(IObjectT, RecordsCompareByteForByteAndTextsByContent)
{
    Record r{};
    Bound<Preset> preset(r, 0);
    preset.getter = [](const Record& d, int, int) { return d.preset; };
    preset.update();
    EXPECT_FALSE(preset.test());
    r.preset.bytes[4175] = 1; // one byte of 4176
    EXPECT_TRUE(preset.test());

    Bound<std::string> name(r, 0);
    name.getter = [](const Record& d, int, int) { return d.name; };
    // Two string objects with equal text may differ in their raw bytes, so the characters must
    // decide.
    r.name = std::string("amp") + "1";
    name.updateValue("amp1");
    EXPECT_FALSE(name.test());
    name.updateValue("amp2");
    EXPECT_TRUE(name.test());
}

TEST(IObjectT, UnboundObjectThrows)
{
    Record r{};
    Bound<float> o(r, 0);
    // An empty std::function throws when called, so a missing getter shows at first use, not at
    // construction.
    EXPECT_THROW(o.test(), std::bad_function_call);
    EXPECT_THROW(o.update(), std::bad_function_call);
    EXPECT_EQ(o.fetchValue(), 0.0f) << "a new object holds a value-initialised T";
    o.getter = [](const Record&, int, int) { return 1.0f; };
    EXPECT_THROW(o.fetch(), std::bad_function_call) << "values differ and no setter is bound";
}
