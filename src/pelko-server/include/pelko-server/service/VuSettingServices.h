#pragma once
// Level meters of channels and control groups, published once per batch of levels, and the
// project's one system setting: air temperature with its display unit, and the default delay unit.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <quibelcommon-math/Conversions.h>

namespace pelko::server {

// FAHRENHEIT is Fahrenheit; every other value is Celsius.
PELKO_SERVER_EXPORT quibel::common::TEMPERATUREUNIT toCommonTemperatureUnit(TemperatureUnit unit);

class PELKO_SERVER_EXPORT VuService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~VuService() override;

    // The floor of every level, and the level of a reset meter.
    static constexpr double kFloor = -80.0;

    // A loaded project shows no stale levels.
    void loaded() override;

    Vu* create();
    void destroy(Vu* meter);
    // The setters store only; commit publishes.
    void setInput(Vu* meter, double value);
    void setOutput(Vu* meter, double value);
    void setInputPeak(Vu* meter, double value);
    void setOutputPeak(Vu* meter, double value);
    void setInputClip(Vu* meter, bool clip);
    void setOutputClip(Vu* meter, bool clip);
    void setImpedance(Vu* meter, bool valid, double impedance);
    void reset(Vu* meter);
    // Publishes the meter, then recomputes and publishes each of its group meters.
    void commit(Vu* meter);
    void addChild(Vu* group, Vu* meter);
    void removeChild(Vu* group, Vu* meter);

private:
    // The loudest member and any clip; never below the floor. A group without members is reset.
    void aggregate(Vu* group);
};

class PELKO_SERVER_EXPORT SystemSettingService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~SystemSettingService() override;

    bool load(const std::shared_ptr<quibel::server::FileContainer>& container) override;

    SystemSetting* getOrCreateSystemSetting();
    // Shows the temperatures in the new unit; the range comes from the Celsius bounds.
    void setTemperatureUnit(SystemSetting* setting, TemperatureUnit unit);
    // In the display unit, not converted.
    void setTemperature(SystemSetting* setting, float value);
    void setTemperatureMin(SystemSetting* setting, float value);
    void setTemperatureMax(SystemSetting* setting, float value);
    void setDefaultDelayUnit(SystemSetting* setting, DelayUnitType unit);
    // MS without a setting.
    DelayUnitType getDefaultDelayUnit();
    // 0 °C without a setting.
    float getTemperatureCelsius();
    // The air temperature gives the speed of sound for delays in distance units: above
    // absolute zero, in a known unit.
    static bool validTemperature(float value, TemperatureUnit unit);
};

} // namespace pelko::server
