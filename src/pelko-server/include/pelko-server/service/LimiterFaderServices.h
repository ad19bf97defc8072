#pragma once
// The output peak limiter, its threshold kept in volts peak and in dBu, and the gain faders of
// channels and control groups: a member follows the sum of its groups' positions, and every
// fader knows whether it agrees with its groups (gain) and its members (gain and mute).

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <quibeldevices-common/DspRecords.h>

#include <unordered_set>

namespace pelko::server {

class PELKO_SERVER_EXPORT PeakLimiterService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~PeakLimiterService() override;

    // The threshold of a new limiter.
    static constexpr double kDefaultThresholdDBu = 53.0;
    static double dBuToVpk(double dBu);
    static double vpkToDBu(double vpk);
    // A threshold in dBu needs a voltage above zero; the amplifier takes it as a float.
    static bool validThresholdVpk(double vpk);

    PeakLimiter* create();
    void setThresholdVpk(PeakLimiter* limiter, double vpk, bool fromDevice);
    void setThresholdDBu(PeakLimiter* limiter, double dBu, bool fromDevice);
    void setAttack(PeakLimiter* limiter, double attack, bool fromDevice);
    void setRelease(PeakLimiter* limiter, double release, bool fromDevice);
    void setBypass(PeakLimiter* limiter, bool bypass, bool fromDevice);
    void set(PeakLimiter* limiter, const quibel::common::Limiter& record, bool fromDevice);
    quibel::common::Limiter get(const PeakLimiter* limiter) const;
    void transfer(PeakLimiter* source, PeakLimiter* target);
    void addChild(PeakLimiter* parent, PeakLimiter* child);
    void removeChild(PeakLimiter* parent, PeakLimiter* child);
    void destroy(PeakLimiter* limiter);
};

class PELKO_SERVER_EXPORT RelativeFaderService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~RelativeFaderService() override;

    // Steps of resolveErrorsStep are at most this far.
    static constexpr double kResolveStep = 0.5;

    RelativeFader* create();
    // A requested position is kept unlimited in uigain and limited to the range in gain; a device
    // gain moves uigain only from inside the range. Children follow the sum of their groups.
    void setGain(RelativeFader* fader, double value, bool fromDevice);
    void setMinValue(RelativeFader* fader, double value);
    void setMaxValue(RelativeFader* fader, double value);
    void setMute(RelativeFader* fader, bool mute, bool fromDevice);
    void addChild(RelativeFader* group, RelativeFader* fader);
    void removeChild(RelativeFader* group, RelativeFader* fader);
    // Moves the fader to the sum of its groups.
    void followGroups(RelativeFader* fader);
    // Moves every member of the group at most kResolveStep towards the sum of its groups.
    void resolveErrorsStep(RelativeFader* group);
    void transfer(RelativeFader* source, RelativeFader* target);
    void destroy(RelativeFader* fader);

    static double sumOfGroupGains(const RelativeFader* fader);

private:
    // The faders one walk along the group links has reached: a link back to one of them (which
    // the product never makes) ends the walk there.
    using Visited = std::unordered_set<const RelativeFader*>;

    void walkGain(RelativeFader* fader, double value, bool fromDevice, Visited& visited);
    void walkMute(RelativeFader* fader, bool mute, bool fromDevice, Visited& visited);
    void applyGain(RelativeFader* fader, double value, bool fromDevice);
    void updateChildrenGains(RelativeFader* fader);
    void updateMuteConsistent(RelativeFader* fader, bool fromDevice);
    void updateMuteConsistent(RelativeFader* fader, bool fromDevice, Visited& visited);
};

} // namespace pelko::server
