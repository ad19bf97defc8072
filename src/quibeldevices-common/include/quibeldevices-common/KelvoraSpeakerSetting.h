#pragma once
// Reader of the design software's speaker-setting archives (zip with "sps", "gkf" and
// "spk" entries, or a bare DSP setting text); keeps the result as a SpeakerSetting.

#include <quibeldevices-common/DspRecords.h>
#include <quibeldevices-common/quibeldevices-common_export.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quibel::devices::common::legacy_dsp {

class QUIBELDEVICES_COMMON_EXPORT KelvoraSpeakerSetting {
public:
    // Far above any real speaker setting: an archive whose entries inflate to more is refused.
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(64) << 20;

    KelvoraSpeakerSetting();
    KelvoraSpeakerSetting(const KelvoraSpeakerSetting&) = default;
    KelvoraSpeakerSetting& operator=(const KelvoraSpeakerSetting&) = default;
    ~KelvoraSpeakerSetting() = default;

    bool LoadSpeakerSettingFromFile(const std::string& path);
    bool LoadSpeakerSettingFromBuffer(std::string bytes);
    bool LoadDSPSetting(const std::string& text);
    bool LoadFirFile(const std::string& text);
    bool LoadSpeakerFile(const std::string& text);

    // Refills the key table with the design software's defaults; the setting stays.
    void clear();

    quibel::common::SpeakerSetting speakersetting() const;
    bool getSpeakerFile(std::string& out) const;

    std::uint32_t revision() const;
    float trim() const;
    std::string polarity() const;
    bool limiterbypass() const;
    float limiterthreshold() const;
    float limiterattack() const;
    float limiterrelease() const;
    quibel::common::XOVERTYPE xoverhipasstype() const;
    std::string xoverhipasstypename() const;
    double xoverhipassfreq() const;
    quibel::common::XOVERTYPE xoverlopasstype() const;
    std::string xoverlopasstypename() const;
    double xoverlopassfreq() const;
    bool delaybypass() const;
    float delayvalue() const;
    quibel::common::DELAYUNIT delayunit() const;
    std::string delayunitname() const;
    std::string description() const;

    // Bands 0 to 5; the index is not checked.
    int eqCount() const;
    bool eqbypass(int i) const;
    quibel::common::EQTYPE eqtype(int i) const;
    std::string eqtypestring(int i) const;
    double eqfreq(int i) const;
    double eqgain(int i) const;
    double eqquality(int i) const;
    quibel::common::SLOPETYPE eqslope(int i) const;
    std::string eqslopestring(int i) const;

    // FIR element 0.
    bool firbypass() const;
    quibel::common::FIRTYPE firtype() const;
    std::uint16_t firorder() const;
    float firfs() const;
    float firfhp() const;
    float firflp() const;
    float firslope() const;
    std::string firheader() const;
    std::vector<double> fircoef() const;
    std::string firdata() const; // scrambled FIR text

    bool speakerprotectionbypass() const;
    float speakerprotectionrvc() const;
    float speakerprotectioncvc() const;
    float speakerprotectionrm() const;
    float speakerprotectioncm() const;
    float speakerprotectionz() const;
    float speakerprotectionbrms() const;
    std::uint32_t speakerprotectiontmax() const;
    std::uint32_t speakerprotectiontwall() const;
    std::uint32_t speakerprotectiontknee() const;
    std::uint32_t speakerprotectionctime() const;
    std::uint32_t speakerprotectionatime() const;
    std::uint32_t speakerprotectionrtime() const;

private:
    bool applyEntry(const std::string& key, const std::string& value);

    std::map<std::string, std::string> keys;
    quibel::common::SpeakerSetting setting;
    std::string firFile; // still scrambled
    std::string speakerFile;
};

// Exact, case-sensitive name lookups; unknown names give XOVER_THRU, EQ_PEQ,
// SLOPE_NULL_SLOPE and MS.
QUIBELDEVICES_COMMON_EXPORT quibel::common::XOVERTYPE to_xovertype(const std::string& name);
QUIBELDEVICES_COMMON_EXPORT quibel::common::EQTYPE to_eqtype(const std::string& name);
QUIBELDEVICES_COMMON_EXPORT quibel::common::SLOPETYPE to_eqslope(const std::string& name);
QUIBELDEVICES_COMMON_EXPORT quibel::common::DELAYUNIT to_delayunit(const std::string& name);

} // namespace quibel::devices::common::legacy_dsp
