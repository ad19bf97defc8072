#pragma once
// The graphic equaliser (31 third-octave bands) and the parametric equalisers (the speaker EQ of
// six points, the user PEQ of five) of channels and groups: creation, limited values, the banks'
// active flags, bank bypass, flatten, transfer and the group links.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <quibeldevices-common/DspRecords.h>

#include <cstddef>

namespace pelko::server {

// The product's PEQ types onto the shared ones: the symmetrical Q is the one peaking type there;
// values outside the tables become all-pass (common 5) and ALLPASS.
PELKO_SERVER_EXPORT quibel::common::EQTYPE toCommonEqType(PEQFilterType type);
PELKO_SERVER_EXPORT PEQFilterType fromCommonEqType(quibel::common::EQTYPE type);
// One to one; anything else is NULL_SLOPE (common 0).
PELKO_SERVER_EXPORT quibel::common::SLOPETYPE toCommonSlopeType(PEQSlopeType slope);
PELKO_SERVER_EXPORT PEQSlopeType fromCommonSlopeType(quibel::common::SLOPETYPE slope);

class PELKO_SERVER_EXPORT GEQFilterBankService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~GEQFilterBankService() override;

    // Brings every bank's active flag up to date after a project load.
    void loaded() override;

    GEQFilterBank* create();
    void setQuality(GEQFilterBank* bank, double quality, bool fromDevice);
    void setType(GEQFilterBank* bank, GEQFilterType type, bool fromDevice);
    void setEnable(GEQFilterBank* bank, bool enable, bool fromDevice);
    void flatten(GEQFilterBank* bank);
    void transfer(GEQFilterBank* source, GEQFilterBank* target);
    void addChild(GEQFilterBank* parent, GEQFilterBank* child);
    void removeChild(GEQFilterBank* parent, GEQFilterBank* child);
    void destroy(GEQFilterBank* bank);

    // Enabled with some band that is not bypassed and not at 0 dB; a change reaches the child banks.
    void updateActiveFlag(GEQFilterBank* bank);

private:
    GEQFilterBank* createISO31Bank();
};

class PELKO_SERVER_EXPORT GEQFilterPointService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~GEQFilterPointService() override;

    void setGain(GEQFilterPoint* point, double gain, bool fromDevice);
    void setBypass(GEQFilterPoint* point, bool bypass, bool fromDevice);
    void setFrequency(GEQFilterPoint* point, double frequency, bool fromDevice);
    void transfer(GEQFilterPoint* source, GEQFilterPoint* target);
};

class PELKO_SERVER_EXPORT PEQFilterBankService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~PEQFilterBankService() override;

    PEQFilterBank* createSpeakerEq();
    PEQFilterBank* createPEQ();
    // A device report of the bank bypass changes nothing; the points keep their own bypass
    // in bypassBackup while the bank is bypassed.
    void setBypass(PEQFilterBank* bank, bool bypass, bool fromDevice);
    // Pass filters become peaking filters (all-pass stays), every gain 0 dB.
    void flatten(PEQFilterBank* bank);
    void transfer(PEQFilterBank* source, PEQFilterBank* target);
    void addChild(PEQFilterBank* parent, PEQFilterBank* child);
    void removeChild(PEQFilterBank* parent, PEQFilterBank* child);
    void destroy(PEQFilterBank* bank);

private:
    PEQFilterBank* createBank(std::size_t points);
};

class PELKO_SERVER_EXPORT PEQFilterPointService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~PEQFilterPointService() override;

    // 20 to 20000 Hz.
    void setFrequency(PEQFilterPoint* point, double frequency, bool fromDevice);
    // -18 to 12 dB.
    void setGain(PEQFilterPoint* point, double gain, bool fromDevice);
    // 0.4 to 40, or to 2 on a pass filter.
    void setQuality(PEQFilterPoint* point, double quality, bool fromDevice);
    // A steep pass filter with a Q above 2 is brought to 2 before its type changes.
    void setEqtype(PEQFilterPoint* point, PEQFilterType type, bool fromDevice);
    void setSlope(PEQFilterPoint* point, PEQSlopeType slope, bool fromDevice);
    void setBypass(PEQFilterPoint* point, bool bypass, bool fromDevice);
    void setBypassBackup(PEQFilterPoint* point, bool bypass, bool fromDevice);
    void set(PEQFilterPoint* point, const quibel::common::ParametricEq& eq, bool fromDevice);
    quibel::common::ParametricEq get(const PEQFilterPoint* point) const;
    void transfer(PEQFilterPoint* source, PEQFilterPoint* target);

    static double limitFrequency(double frequency);
    static double limitGain(double gain);
    static double limitQuality(double quality, PEQFilterType type);

private:
    // Some point not bypassed that has a gain or is a pass filter; stored on the bank when it differs.
    void updateActiveFlag(PEQFilterPoint* point);
};

} // namespace pelko::server
