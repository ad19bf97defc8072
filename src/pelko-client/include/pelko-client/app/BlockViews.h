#pragma once
// The processing-block views the group and operate screens share: pointing a view entity at a
// server entity and asking for it, copying event payloads into the views with their limits and
// defaults, building equaliser banks, and a control group's gain and mute with their local echo.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/Actions.h>
#include <pelko-client/payload/Beans.h>

#include <QUuid>

namespace quibel::client {
class EntityContext;
}

namespace pelko::client {

class Api;
class Delay;
class Equalizer;
class EqualizerFilter;
class PeakLimiter;
class RelativeFader;
class VU;
class XOverFilter;

// A set flag and a non-null id that the view has not requested yet: record it and ask for it.
// Anything else records the null id and asks for nothing.
PELKO_CLIENT_EXPORT void linkPeqFilterBank(const Api& api, Equalizer& equalizer, bool has, const QUuid& id);
PELKO_CLIENT_EXPORT void linkGeqFilterBank(const Api& api, Equalizer& equalizer, bool has, const QUuid& id);
PELKO_CLIENT_EXPORT void linkVu(const Api& api, VU& vu, bool has, const QUuid& id);
// The fader shows 0 dB until the server answers.
PELKO_CLIENT_EXPORT void linkRelativeFader(const Api& api, RelativeFader& fader, bool has, const QUuid& id);
// Also reads the system settings, which carry the default delay unit.
PELKO_CLIENT_EXPORT void linkDelay(const Api& api, Delay& delay, bool has, const QUuid& id);

PELKO_CLIENT_EXPORT void updateEqualizerFromPeqFilterBank(quibel::client::EntityContext& context, const Api& api,
                                                          Equalizer& equalizer,
                                                          const pelko::server::fbs::PEQFilterBankQBean& bank);
PELKO_CLIENT_EXPORT void updateEqualizerFromPeqFilterPoint(quibel::client::EntityContext& context,
                                                           Equalizer& equalizer,
                                                           const pelko::server::fbs::PEQFilterPointQBean& point);
PELKO_CLIENT_EXPORT void updateEqualizerFilterFromPeqPoint(const Equalizer& equalizer, EqualizerFilter& filter,
                                                           const pelko::server::fbs::PEQFilterPointQBean& point);
// A graphic bank has exactly 31 bands; a bank event with another number is dropped.
PELKO_CLIENT_EXPORT void updateEqualizerFromGeqFilterBank(quibel::client::EntityContext& context, const Api& api,
                                                          Equalizer& equalizer,
                                                          const pelko::server::fbs::GEQFilterBankQBean& bank);
PELKO_CLIENT_EXPORT void updateEqualizerFromGeqFilterPoint(quibel::client::EntityContext& context,
                                                           Equalizer& equalizer,
                                                           const pelko::server::fbs::GEQFilterPointQBean& point);
PELKO_CLIENT_EXPORT void updateEqualizerFilterFromGeqPoint(const Equalizer& equalizer, EqualizerFilter& filter,
                                                           const pelko::server::fbs::GEQFilterPointQBean& point);
PELKO_CLIENT_EXPORT void updateXOverFilterFromPayload(XOverFilter& xover,
                                                      const pelko::server::fbs::XOverFilterQBean& payload);
PELKO_CLIENT_EXPORT void updatePeakLimiterFromPayload(PeakLimiter& limiter,
                                                      const pelko::server::fbs::PeakLimiterQBean& payload);
PELKO_CLIENT_EXPORT void updateDelayFromPayload(Delay& delay, const pelko::server::fbs::DelayQBean& payload);
PELKO_CLIENT_EXPORT void updateRelativeFaderFromPayload(RelativeFader& fader,
                                                        const pelko::server::fbs::RelativeFaderQBean& payload);
PELKO_CLIENT_EXPORT void updateVuFromPayload(VU& vu, const pelko::server::fbs::VuQBean& payload);

// Dropped while the fader's id waits for the server; otherwise shown at once, then sent.
PELKO_CLIENT_EXPORT void sendControlGroupGain(const Api& api, RelativeFader& fader, double gain);
PELKO_CLIENT_EXPORT void sendControlGroupMute(const Api& api, RelativeFader& fader, bool mute);

// The point and delay edits both equaliser screens send as they come, after their own guards:
// frequency and point gain limited, quality and the whole point not.
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterFrequencyAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterGainAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterQualityAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterByPassAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterTypeAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterSlopeAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetEqFilterAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetDelayAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetDelayUnitAction& action);
PELKO_CLIENT_EXPORT void sendEdit(const Api& api, const SetDelayBypassAction& action);

// The limits the screens apply to what they send and show.
namespace limits {
constexpr double PeqGainMin = -18.0;
constexpr double PeqGainMax = 12.0;
constexpr double GeqGainMin = -12.0;
constexpr double GeqGainMax = 12.0;
constexpr double FrequencyMin = 20.0;
constexpr double FrequencyMax = 20000.0;
constexpr double TickMin = -80.0;
constexpr double TickMax = 0.0;
// Below the lower bound gives the lower bound, else above the upper the upper.
constexpr double clamp(double value, double low, double high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace limits

} // namespace pelko::client
