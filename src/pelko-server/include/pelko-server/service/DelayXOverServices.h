#pragma once
// Delay blocks, kept within their maximum and converted between time, samples and distance units
// at the system's air temperature, and crossovers, each with a short delay of its own.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <quibeldevices-common/DspRecords.h>

#include <cstdint>

namespace pelko::server {

// Values 0 to 7 are the same in both; anything else is milliseconds.
PELKO_SERVER_EXPORT quibel::common::DELAYUNIT toCommonDelayUnit(DelayUnitType unit);
PELKO_SERVER_EXPORT DelayUnitType fromCommonDelayUnit(quibel::common::DELAYUNIT unit);
// Values 0 to 17 are the same in both; anything else is the 6 dB Butterworth.
PELKO_SERVER_EXPORT quibel::common::XOVERTYPE toCommonXOverType(XOverFilterType type);
PELKO_SERVER_EXPORT XOverFilterType fromCommonXOverType(quibel::common::XOVERTYPE type);

class PELKO_SERVER_EXPORT DelayService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~DelayService() override;

    static constexpr std::uint32_t kSampleRate = 48000;
    // The maximum of a channel or control-group delay, and of a crossover's own delay, in ms.
    static constexpr double kChannelMaxDelayMS = 650.0;
    static constexpr double kXOverMaxDelayMS = 20.0;

    // The maximum is in milliseconds.
    Delay* create(DelayUnitType unit, double maximumMS);
    void setBypass(Delay* delay, bool bypass, bool fromDevice);
    // Held at the block's maximum; there is no lower limit.
    void setDelay(Delay* delay, double value, bool fromDevice);
    // A requested change converts the value and the maximum into the new unit.
    void setUnit(Delay* delay, DelayUnitType unit, bool fromDevice);
    void set(Delay* delay, const quibel::common::Delay& record, bool fromDevice);
    quibel::common::Delay get(const Delay* delay) const;
    void transfer(Delay* source, Delay* target);
    void addChild(Delay* parent, Delay* child);
    void removeChild(Delay* parent, Delay* child);
    void destroy(Delay* delay);

private:
    double temperatureCelsius() const;
};

class PELKO_SERVER_EXPORT XOverFilterService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~XOverFilterService() override;

    XOverFilter* create();
    void setHpFrequency(XOverFilter* xover, double frequency, bool fromDevice);
    void setLpFrequency(XOverFilter* xover, double frequency, bool fromDevice);
    void setTrim(XOverFilter* xover, double trim, bool fromDevice);
    void setHpType(XOverFilter* xover, XOverFilterType type, bool fromDevice);
    void setLpType(XOverFilter* xover, XOverFilterType type, bool fromDevice);
    void setBypass(XOverFilter* xover, bool bypass, bool fromDevice);
    void setPolarityInv(XOverFilter* xover, bool inverted, bool fromDevice);
    void setHipass(XOverFilter* xover, const quibel::common::XOver& filter, bool fromDevice);
    void setLopass(XOverFilter* xover, const quibel::common::XOver& filter, bool fromDevice);
    // Everything but the bypass.
    void set(XOverFilter* xover, const quibel::common::XOver& hipass, const quibel::common::XOver& lopass,
             bool polarityInv, double trim, bool fromDevice);
    quibel::common::XOver get(const XOverFilter* xover, bool hipass) const;
    void transfer(XOverFilter* source, XOverFilter* target);
    void addChild(XOverFilter* parent, XOverFilter* child);
    void removeChild(XOverFilter* parent, XOverFilter* child);
    void destroy(XOverFilter* xover);
};

} // namespace pelko::server
