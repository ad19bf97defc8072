#pragma once
// Plain value records of the amplifier's processing blocks, shared by the DSP file
// readers, the driver and the server. Header-only: every user compiles them inline.

#include <quibelcommon-math/DspEnums.h>

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quibel::common {

// One parametric equaliser band.
struct ParametricEq {
    bool bypass = true;
    EQTYPE type = EQ_PEQ;
    double frequency = 20.0;
    double gain = 0.0;
    double quality = 0.707;
    SLOPETYPE slope = SLOPE_NULL_SLOPE;

    ParametricEq() = default;
    ParametricEq(bool bypass_, EQTYPE type_, double frequency_, double gain_, double quality_,
                 SLOPETYPE slope_)
        : bypass(bypass_), type(type_), frequency(frequency_), gain(gain_), quality(quality_), slope(slope_)
    {
    }

    bool operator==(const ParametricEq& o) const
    {
        return bypass == o.bypass && type == o.type && frequency == o.frequency && gain == o.gain
            && quality == o.quality && slope == o.slope;
    }
    bool operator!=(const ParametricEq& o) const { return !(*this == o); }
};

// One crossover filter; XOVER_THRU means the filter is off.
struct XOver {
    XOVERTYPE type = XOVER_THRU;
    double frequency = 20.0;

    XOver() = default;
    XOver(XOVERTYPE type_, double frequency_) : type(type_), frequency(frequency_) {}

    bool operator==(const XOver& o) const { return type == o.type && frequency == o.frequency; }
    bool operator!=(const XOver& o) const { return !(*this == o); }
};

struct Delay {
    bool bypass = true;
    float value = 0.0f; // in `unit`
    DELAYUNIT unit = MS;

    bool operator==(const Delay& o) const { return bypass == o.bypass && value == o.value && unit == o.unit; }
    bool operator!=(const Delay& o) const { return !(*this == o); }
};

// Peak limiter: threshold in dB, attack and release in ms.
struct Limiter {
    bool bypass = true;
    float threshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;

    bool operator==(const Limiter& o) const
    {
        return bypass == o.bypass && threshold == o.threshold && attack == o.attack && release == o.release;
    }
    bool operator!=(const Limiter& o) const { return !(*this == o); }
};

// Thermal speaker protection: the thermal model and its time constants.
struct ThermoLimiter {
    bool bypass = true;
    float rvc = 0.0f;
    float cvc = 0.0f;
    float rm = 0.0f;
    float cm = 0.0f;
    float z = 0.0f;
    float brms = 0.0f;
    std::uint32_t ctime = 0;
    std::uint32_t atime = 0;
    std::uint32_t rtime = 0;
    std::uint32_t tmax = 0;
    std::uint32_t twall = 0;
    std::uint32_t tknee = 0;

    bool operator==(const ThermoLimiter& o) const
    {
        return bypass == o.bypass && rvc == o.rvc && cvc == o.cvc && rm == o.rm && cm == o.cm && z == o.z
            && brms == o.brms && ctime == o.ctime && atime == o.atime && rtime == o.rtime && tmax == o.tmax
            && twall == o.twall && tknee == o.tknee;
    }
    bool operator!=(const ThermoLimiter& o) const { return !(*this == o); }
};

// One FIR filter of `order` + 1 taps, tap 0 first. No default: every FIR starts
// from a design, here the pass-through impulse.
struct Fir {
    bool bypass;
    std::int32_t order;
    FIRTYPE type;
    std::string header;
    float slope;
    float fhp;
    float flp;
    float fs;
    std::vector<double> coefficients;

    Fir(bool bypass_, std::int32_t order_, FIRTYPE type_, std::string header_, float slope_, float fhp_,
        float flp_, float fs_)
        : bypass(bypass_)
        , order(order_)
        , type(type_)
        , header(std::move(header_))
        , slope(slope_)
        , fhp(fhp_)
        , flp(flp_)
        , fs(fs_)
        , coefficients(order_ >= 0 ? static_cast<std::size_t>(order_) + 1 : 0, 0.0)
    {
        if (!coefficients.empty())
            coefficients[0] = 1.0;
    }

    bool operator==(const Fir& o) const
    {
        return bypass == o.bypass && order == o.order && type == o.type && slope == o.slope
            && header == o.header && fhp == o.fhp && flp == o.flp && fs == o.fs
            && coefficients == o.coefficients;
    }
    bool operator!=(const Fir& o) const { return !(*this == o); }
};

// Everything a speaker preset sets on one output channel.
struct SpeakerSetting {
    std::uint32_t revision = 0;
    float trim = 0.0f;
    bool polarity = false; // true = inverted
    Limiter limiter{true, 40.0f, 100.0f, 0.0f};
    XOver xoverhipass{XOVER_THRU, 20.0};
    XOver xoverlopass{XOVER_THRU, 20000.0};
    Delay delay{true, 0.0f, MS};
    std::string description = "linear";
    std::array<ParametricEq, 6> eq{{
        {true, EQ_PEQ, 20.0, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
        {true, EQ_PEQ, 62.5, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
        {true, EQ_PEQ, 250.0, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
        {true, EQ_PEQ, 1000.0, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
        {true, EQ_PEQ, 4000.0, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
        {true, EQ_PEQ, 16000.0, 0.0, 0.707, SLOPE_SIX_DB_SLOPE},
    }};
    ThermoLimiter speakerprotection{true, 0.1f, 50000.0f, 0.1f, 50000.0f, 20.0f, 2.0f,
                                    10000, 10000, 1, 552, 0, 0};
    // Element 0 is the channel's FIR; every producer keeps at least one.
    std::vector<Fir> firs{Fir(true, 512, FIR_DEF, "FIR-Filter=Thru", 0.0f, 1600.0f, 16000.0f, 48000.0f)};
    boost::uuids::uuid uuid = boost::uuids::nil_uuid();

    // The FIR list takes no part: settings that differ only in their filters are equal.
    bool operator==(const SpeakerSetting& o) const
    {
        return revision == o.revision && trim == o.trim && polarity == o.polarity && limiter == o.limiter
            && xoverhipass == o.xoverhipass && xoverlopass == o.xoverlopass && delay == o.delay
            && description == o.description && eq == o.eq && speakerprotection == o.speakerprotection
            && uuid == o.uuid;
    }
    bool operator!=(const SpeakerSetting& o) const { return !(*this == o); }
};

} // namespace quibel::common
