#pragma once

// Complete JSON speaker settings for the driver's import, for its tests and fuzz seeds: every
// member the import reads, with the FIR as a Base64 FIR text of the design software.

#include <quibeldevices-common/DspRecords.h>
#include <quibeldevices-common/FirFile.h>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include <nlohmann/json.hpp>

#include <string>

namespace speakersettingjson {

// Standard Base64 with '=' padding.
inline std::string base64(const std::string& bytes)
{
    using Encoder = boost::archive::iterators::base64_from_binary<
        boost::archive::iterators::transform_width<std::string::const_iterator, 6, 8>>;
    std::string text(Encoder(bytes.cbegin()), Encoder(bytes.cend()));
    text.append((4 - text.size() % 4) % 4, '=');
    return text;
}

// A designed-looking filter whose taps all differ, the last one included.
inline quibel::common::Fir rampFir(int order, const std::string& header = "Cabinet 12 ramp")
{
    quibel::common::Fir fir(false, order, quibel::common::FIR_M_LOWPASS, header, 80, 30, 120, 48000);
    for (std::size_t i = 0; i < fir.coefficients.size(); ++i)
        fir.coefficients[i] = 0.5 / static_cast<double>(i + 1);
    return fir;
}

// The scrambled FIR text of the design software.
inline std::string firText(const quibel::common::Fir& fir)
{
    std::string text;
    quibel::devices::common::legacy_dsp::FIR_WriteToMemory(text, fir);
    return text;
}

inline nlohmann::json band(double frequency, double gain, const char* type, const char* slope)
{
    return {{"frequency", frequency}, {"gain", gain}, {"quality", 1.4}, {"type", type}, {"bypass", false},
            {"slope", slope}};
}

inline nlohmann::json speakerSetting(const std::string& firData = base64(firText(rampFir(512))))
{
    nlohmann::json setting = {
        {"Delay", {{"bypass", false}, {"value", 1.5}, {"unit", "ms"}}},
        {"Description", "Cabinet 12"},
        {"EQ Filter", nlohmann::json::object()},
        {"Fir", {{"data", firData}, {"bypass", false}}},
        {"Limiter", {{"release", 50.0}, {"threshold", 10.0}, {"bypass", false}, {"attack", 2.0}}},
        {"Polarity", "NORMAL"},
        {"Speakerprotection",
         {{"bypass", false}, {"r_vc", 0.2}, {"c_vc", 40000}, {"r_m", 0.3}, {"c_m", 30000}, {"z", 8}, {"brms", 4},
          {"t_max", 100}, {"t_wall", 1}, {"t_knee", 2}, {"ctime", 300}, {"atime", 400}, {"rtime", 5}}},
        {"Trim", -2.5},
        {"XOver", {{"Hipass", {{"type", "BUTTER12"}, {"frequency", 80}}},
                   {"Lopass", {{"type", "LINKWZ24"}, {"frequency", 12000}}}}},
    };
    const char* const types[] = {"PEQ", "LOSHELV", "HISHELV", "HIPASS", "LOPASS", "ALLPASS"};
    for (int n = 1; n <= 6; ++n)
        setting["EQ Filter"]["Eq " + std::to_string(n)] = band(100.0 * n, -1.0 * n, types[n - 1], "12 dB");
    return setting;
}

} // namespace speakersettingjson
