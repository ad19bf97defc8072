/*
 * Builds an abstract driver interface out of two macro tables, so that the bindings can listen and
 * write without knowing which driver is behind it. Each table row gives a name, an index shape and
 * a value type; the class expands the signal rows into subscription methods and the setter rows
 * into write methods. Values therefore arrive through the connected slots and leave through the
 * setters. A caller gets the interface from linkOf and has to test the pointer, which is empty for
 * a driver that neither is a link nor can be adapted.
 */
#pragma once
// The part of a driver that the live bindings use: the value-changed signals they listen to
// and the setters they call. The Pelko driver is reached through an adapter; a test's driver
// implements it itself.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/driver/AmplifierDriver.h>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <memory>
#include <string>

namespace pelko::server {

// Argument names of the driver's index shapes, matching QUIBEL_PELKO_ARGS_<shape>.
#define PELKO_LINK_NAMES_DEV
// The trailing comma belongs to the macro, because the empty DEV form must leave none behind. A
// forwarding call written as names followed by value becomes (index, value) for CH and plain
// (value) for DEV.
#define PELKO_LINK_NAMES_CH index,
// Channel comes before band. Both are integers in a call, so swapping them would probably still
// compile and address another filter.
#define PELKO_LINK_NAMES_UEQ channel, band,
// The same text as UEQ, but still needed: the shape's token is pasted onto the macro name, so each
// shape used in the tables must have a names macro of its own.
#define PELKO_LINK_NAMES_SEQ channel, band,

// (Name, shape, value type) of every signal the incoming binding connects.
#define PELKO_LINK_SIGNALS(X)                                                                      \
    X(DeviceName, DEV, std::string)                                                                \
    X(DebouncedStandbyState, DEV, unsigned char)                                                   \
    X(Bridged, DEV, bool)                                                                          \
    X(LoadPreset, DEV, std::string)                                                                \
    X(DebouncedDeviceFlags, DEV, unsigned int)                                                     \
    X(DebouncedSuperMeter, DEV, SUPERMETER)                                                        \
    X(OutputLevel, CH, float)                                                                      \
    X(OutputMute, CH, bool)                                                                        \
    X(DebouncedChannelFlags, CH, unsigned int)                                                     \
    X(OutputUserEqSetting, UEQ, ::quibel::common::ParametricEq)                                    \
    X(OutputUserEqFreq, UEQ, float)                                                                \
    X(OutputUserEqGain, UEQ, float)                                                                \
    X(OutputSpeakerEqSetting, SEQ, ::quibel::common::ParametricEq)                                 \
    X(OutputSpeakerEqFreq, SEQ, float)                                                             \
    X(OutputSpeakerEqGain, SEQ, float)                                                             \
    X(OutputDelay, CH, ::quibel::common::Delay)                                                    \
    X(OutputGraphicsEq, CH, GEQ_PRM)                                                               \
    X(OutputXoverHipass, CH, ::quibel::common::XOver)                                              \
    X(OutputXoverLopass, CH, ::quibel::common::XOver)                                              \
    X(OutputXoverDelay, CH, ::quibel::common::Delay)                                               \
    X(OutputTrim, CH, float)                                                                       \
    X(OutputPolarity, CH, bool)                                                                    \
    X(Limiter, CH, ::quibel::common::Limiter)

// (Name, shape, value type) of every setter the bindings call.
#define PELKO_LINK_SETTERS(X)                                                                      \
    X(DeviceName, DEV, std::string)                                                                \
    X(Standby, DEV, unsigned char)                                                                 \
    X(Bridged, DEV, bool)                                                                          \
    X(RemoteControl, DEV, unsigned char)                                                           \
    X(Find, DEV, FIND_PARAMS)                                                                      \
    X(AirTemp, DEV, float)                                                                         \
    X(Revision, DEV, std::string)                                                                  \
    X(OutputRouting, CH, std::string)                                                              \
    X(LoadMin, CH, float)                                                                          \
    X(LoadMax, CH, float)                                                                          \
    X(OutputLevel, CH, float)                                                                      \
    X(OutputMute, CH, bool)                                                                        \
    X(OutputDelay, CH, ::quibel::common::Delay)                                                    \
    X(OutputUserEqFreq, UEQ, float)                                                                \
    X(OutputUserEqGain, UEQ, float)                                                                \
    X(OutputUserEqBypass, UEQ, bool)                                                               \
    X(OutputUserEqType, UEQ, ::quibel::common::EQTYPE)                                             \
    X(OutputUserEqQuality, UEQ, float)                                                             \
    X(OutputUserEqSlope, UEQ, ::quibel::common::SLOPETYPE)                                         \
    X(OutputSpeakerEqFreq, SEQ, float)                                                             \
    X(OutputSpeakerEqGain, SEQ, float)                                                             \
    X(OutputSpeakerEqBypass, SEQ, bool)                                                            \
    X(OutputSpeakerEqType, SEQ, ::quibel::common::EQTYPE)                                          \
    X(OutputSpeakerEqQuality, SEQ, float)                                                          \
    X(OutputSpeakerEqSlope, SEQ, ::quibel::common::SLOPETYPE)                                      \
    X(OutputGraphicsEq, CH, GEQ_PRM)                                                               \
    X(OutputXoverHipass, CH, ::quibel::common::XOver)                                              \
    X(OutputXoverLopass, CH, ::quibel::common::XOver)                                              \
    X(OutputPolarity, CH, bool)                                                                    \
    X(OutputTrim, CH, float)                                                                       \
    X(OutputXoverDelay, CH, ::quibel::common::Delay)                                               \
    X(OutputXoverDelayBypass, CH, bool)                                                            \
    X(Limiter, CH, ::quibel::common::Limiter)

// Adding a row to either table adds a pure virtual method here, so an implementation stays
// abstract until it overrides that method too. The device state signal and getDevice are written
// by hand because they don't fit the row patterns: one takes a different slot type, the other
// reads instead of writing.
class PELKO_SERVER_EXPORT IDriverLink {
public:
    // V has to be named explicitly, as it can't be deduced through the nested slot_type. With
    // ValueSlot<float>, a lambda taking a float converts to the slot by itself.
    template <typename V>
    using ValueSlot = typename boost::signals2::signal<void(V)>::slot_type;
    using StateSlot = quibel::devices::tbx::TBXDevice::StateSignal::slot_type;

    // The one virtual method here that isn't pure: its body must exist in exactly one source file,
    // as derived destructors call it.
    virtual ~IDriverLink();

// The row (OutputLevel, CH, float) becomes onOutputLevelValueChanged, taking the CH index
// arguments and then a ValueSlot<float>. No comma stands between them since the shape macro
// supplies it. The returned plain connection doesn't disconnect when it is destroyed, so a
// listener with a shorter life than the signal must disconnect it or keep it in a
// scoped_connection.
#define PELKO_LINK_DECLARE_SIGNAL(Name, Shape, V)                                                  \
    virtual boost::signals2::connection on##Name##ValueChanged(QUIBEL_PELKO_ARGS_##Shape const ValueSlot<V>& slot) = 0;
// The row (AirTemp, DEV, float) becomes setAirTemp(float value), and an indexed shape puts its
// arguments before the value. The value type is a single macro argument, so a type with a bare
// comma, such as a map of two types, would need an alias first.
#define PELKO_LINK_DECLARE_SETTER(Name, Shape, V) virtual bool set##Name(QUIBEL_PELKO_ARGS_##Shape V value) = 0;
    // The rows are expanded here, so the two helper macros can be undefined right after, while the
    // tables stay defined for code that includes this header. Row order is also the order of the
    // virtual methods: after adding or moving a row, everything compiled against this class must
    // be rebuilt.
    PELKO_LINK_SIGNALS(PELKO_LINK_DECLARE_SIGNAL)
    PELKO_LINK_SETTERS(PELKO_LINK_DECLARE_SETTER)
#undef PELKO_LINK_DECLARE_SETTER
#undef PELKO_LINK_DECLARE_SIGNAL

    virtual boost::signals2::connection onDeviceStateChanged(const StateSlot& slot) = 0;
    // The device line of the amplifier's last welcome message.
    virtual std::string getDevice() = 0;
};

using DriverLinkPtr = std::shared_ptr<IDriverLink>;

// The driver's own link, or an adapter over the Pelko driver behind it; empty for neither.
// The adapter shares the driver's ownership.
PELKO_SERVER_EXPORT DriverLinkPtr linkOf(const DriverPtr& driver);

} // namespace pelko::server
