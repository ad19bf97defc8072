#include <quibeldevices-common/DspRecords.h>

#include <boost/uuid/string_generator.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quibel::common;

TEST(DspRecords, DefaultSpeakerSettingHoldsOnePassThroughFir)
{
    const SpeakerSetting s;
    ASSERT_EQ(s.firs.size(), 1u);
    const Fir& fir = s.firs[0];
    EXPECT_TRUE(fir.bypass);
    EXPECT_EQ(fir.order, 512);
    EXPECT_EQ(fir.type, FIR_DEF);
    EXPECT_EQ(fir.header, "FIR-Filter=Thru");
    EXPECT_EQ(fir.fs, 48000.0f);
    ASSERT_EQ(fir.coefficients.size(), 513u);
    EXPECT_EQ(fir.coefficients[0], 1.0);
    for (std::size_t i = 1; i < fir.coefficients.size(); ++i)
        ASSERT_EQ(fir.coefficients[i], 0.0) << i;
}

TEST(DspRecords, DefaultSpeakerSettingValues)
{
    const SpeakerSetting s;
    EXPECT_EQ(s.limiter, (Limiter{true, 40.0f, 100.0f, 0.0f}));
    EXPECT_EQ(s.xoverhipass, XOver(XOVER_THRU, 20.0));
    EXPECT_EQ(s.xoverlopass, XOver(XOVER_THRU, 20000.0));
    EXPECT_EQ(s.delay, (Delay{true, 0.0f, MS}));
    EXPECT_EQ(s.description, "linear");
    const double frequencies[] = {20, 62.5, 250, 1000, 4000, 16000};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.eq[i], ParametricEq(true, EQ_PEQ, frequencies[i], 0.0, 0.707, SLOPE_SIX_DB_SLOPE)) << i;
    const ThermoLimiter& p = s.speakerprotection;
    EXPECT_TRUE(p.bypass);
    EXPECT_EQ(p.rvc, 0.1f);
    EXPECT_EQ(p.cvc, 50000.0f);
    EXPECT_EQ(p.tmax, 552u);
    EXPECT_EQ(p.ctime, 10000u);
    EXPECT_EQ(p.rtime, 1u);
    EXPECT_TRUE(s.uuid.is_nil());
    EXPECT_EQ(ParametricEq(), ParametricEq(true, EQ_PEQ, 20.0, 0.0, 0.707, SLOPE_NULL_SLOPE));
}

TEST(DspRecords, SpeakerSettingComparisonLeavesOutTheFirs)
{
    const SpeakerSetting a;
    SpeakerSetting b;
    b.firs[0].coefficients[7] = 0.25;
    b.firs.push_back(b.firs[0]);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    const std::function<void(SpeakerSetting&)> changes[] = {
        [](SpeakerSetting& s) { s.uuid = boost::uuids::string_generator()("00000000-0000-0000-0000-000000000001"); },
        [](SpeakerSetting& s) { s.revision = 1; },
        [](SpeakerSetting& s) { s.polarity = true; },
        [](SpeakerSetting& s) { s.limiter.release = 1; },
        [](SpeakerSetting& s) { s.xoverlopass.type = XOVER_SIX_DB; },
        [](SpeakerSetting& s) { s.delay.unit = US; },
        [](SpeakerSetting& s) { s.description = "other"; },
        [](SpeakerSetting& s) { s.eq[5].gain = 1; },
        [](SpeakerSetting& s) { s.speakerprotection.tknee = 1; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SpeakerSetting changed;
        changes[i](changed);
        EXPECT_TRUE(a != changed) << "change " << i;
    }
}

TEST(DspRecords, ExactComparisonOfFieldValues)
{
    const ParametricEq a;
    ParametricEq b;
    b.frequency = std::nextafter(a.frequency, 1000.0);
    EXPECT_TRUE(a != b);

    const Fir base(true, 4, FIR_DEF, "x", 0, 1600, 16000, 48000);
    const std::function<void(Fir&)> changes[] = {
        [](Fir& f) { f.bypass = false; },
        [](Fir& f) { f.type = FIR_USER; },
        [](Fir& f) { f.header += '\0'; },
        [](Fir& f) { f.slope = 1; },
        [](Fir& f) { f.fs = 44100; },
        [](Fir& f) { f.coefficients[4] = 1e-300; },
        [](Fir& f) { f.coefficients.push_back(0); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        Fir changed = base;
        changes[i](changed);
        EXPECT_TRUE(base != changed) << "change " << i;
    }
}

TEST(DspRecords, FirConstructorBuildsTheImpulse)
{
    const Fir fir(false, 2, FIR_NEW_DIALOG, "h", 40, 100, 200, 96000);
    EXPECT_EQ(fir.coefficients, (std::vector<double>{1.0, 0.0, 0.0}));
    EXPECT_EQ(fir.fhp, 100.0f);
    EXPECT_EQ(fir.flp, 200.0f);
    EXPECT_EQ(fir.slope, 40.0f);
}
