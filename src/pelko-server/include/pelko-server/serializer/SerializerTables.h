#pragma once
// Which entity classes have serializers, and the shape of each class's wire table. The serializer
// classes, their registration and both writers are expanded from these lists and from the entity
// field tables (EntityTables.h). Pure macros without includes.
//
// PELKO_SERIALIZED_CLASSES(X) calls X(Class, visibility, jsonKeys, wire) once per class, in
// registration order:
//   visibility  exported (both serializers are part of the library's interface) or internal
//   jsonKeys    all (the project-file object holds "id" and every field of the entity table, read
//               in member order), ordered (the same keys, read in the order of
//               PELKO_JSON_ORDER_<Class>, which names every one of them) or only (just "id" and
//               the field names listed by PELKO_JSON_ONLY_<Class>, written and read alike)
//   wire        built (the table is built afresh by every call) or patched (built once, then the
//               id text and the scalars of the cached buffer are overwritten in place: for tables
//               of one fixed-size id and scalars only, published far more often than the rest)
//
// PELKO_WIRE_<Class>(VALUE, ONE, MANY) lists fields 1... of the class's wire table in the order
// they are added to the table, which is field order unless a format fixes another byte layout
// (field numbers come from the schema, field 0 is always the id); each name is the entity member
// that fills the field and also the field's name in the schema:
//   VALUE(Name, name)  the property's current value (getName)
//   ONE(Name, name)    the id text of the attached target (getName), the nil id text without one
//   MANY(Name, name)   the id texts of the attached targets (names), in list order
// Strings are made before the table: the id, then those of VALUE fields, then those of ONE and
// MANY fields, each in list order. A property or relation left out of the list stays in the
// project file only.
//
// A new class: one row below, its PELKO_WIRE_ block, and its table in fbs/Pelko.fbs.

#define PELKO_SERIALIZED_CLASSES(X)                                                                \
    X(SystemPreset, internal, all, built)                                                          \
    X(Scene, internal, all, built)                                                                 \
    X(RelativeFader, internal, all, built)                                                         \
    X(Vu, internal, all, patched)                                                                  \
    X(ErrorFlags, internal, only, built)                                                           \
    X(PeakLimiter, exported, all, built)                                                           \
    X(Delay, exported, all, built)                                                                 \
    X(PEQFilterPoint, exported, all, built)                                                        \
    X(PEQFilterBank, exported, all, built)                                                         \
    X(GEQFilterPoint, exported, all, built)                                                        \
    X(GEQFilterBank, exported, all, built)                                                         \
    X(XOverFilter, exported, all, built)                                                           \
    X(ControlGroup, internal, all, built)                                                          \
    X(ConfigGroup, internal, all, built)                                                           \
    X(AmplifierChannelErrorFlags, internal, all, built)                                            \
    X(AmplifierErrorFlags, internal, all, built)                                                   \
    X(AmplifierChannel, internal, all, built)                                                      \
    X(Amplifier, internal, ordered, built)                                                         \
    X(AmplifierRack, internal, all, built)                                                         \
    X(SystemSetting, internal, all, built)                                                         \
    X(DiscoveredDevice, internal, only, built)                                                     \
    X(FirmwareUpdate, internal, only, built)                                                       \
    X(AmplifierType, internal, only, built)                                                        \
    X(FaultJournalEntry, internal, all, built)

// The flags text is not kept; a type is rebuilt from the static type table; a discovered device
// lives for the run only; an update keeps its log.
#define PELKO_JSON_ONLY_ErrorFlags
#define PELKO_JSON_ONLY_AmplifierType
#define PELKO_JSON_ONLY_DiscoveredDevice "findActive"
#define PELKO_JSON_ONLY_FirmwareUpdate "log"

#define PELKO_JSON_ORDER_Amplifier                                                                  \
    "index", "serialNumber", "name", "bridged", "frontPanelLocked", "firmwareVersion", "uptime",   \
        "findActive", "state", "driver", "presetTitle", "presetSlot", "online", "interfaceType",   \
        "standby", "standbyState", "hasStandby", "gpi1PresetIndex", "gpi2PresetIndex", "channel",  \
        "type", "rack", "firmwareUpdate", "errorFlags"

#define PELKO_WIRE_PeakLimiter(VALUE, ONE, MANY)                                                   \
    VALUE(ThresholdVpk, thresholdVpk)                                                              \
    VALUE(Attack, attack)                                                                          \
    VALUE(Release, release)                                                                        \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_Delay(VALUE, ONE, MANY)                                                         \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Unit, unit)                                                                              \
    VALUE(Delay, delay)                                                                            \
    VALUE(MaxDelay, maxDelay)                                                                      \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Active, active)

#define PELKO_WIRE_PEQFilterPoint(VALUE, ONE, MANY)                                                \
    VALUE(Index, index)                                                                            \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Frequency, frequency)                                                                    \
    VALUE(Gain, gain)                                                                              \
    VALUE(Quality, quality)                                                                        \
    VALUE(Eqtype, eqtype)                                                                          \
    VALUE(Slope, slope)                                                                            \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_PEQFilterBank(VALUE, ONE, MANY)                                                 \
    MANY(Eq, eq)                                                                                   \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Active, active)

#define PELKO_WIRE_GEQFilterPoint(VALUE, ONE, MANY)                                                \
    VALUE(Index, index)                                                                            \
    VALUE(Gain, gain)                                                                              \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(Frequency, frequency)                                                                    \
    VALUE(Consistent, consistent)

#define PELKO_WIRE_GEQFilterBank(VALUE, ONE, MANY)                                                 \
    MANY(Eq, eq)                                                                                   \
    VALUE(Quality, quality)                                                                        \
    VALUE(Enable, enable)                                                                          \
    VALUE(Type, type)                                                                              \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Active, active)

#define PELKO_WIRE_XOverFilter(VALUE, ONE, MANY)                                                   \
    ONE(Delay, delay)                                                                              \
    VALUE(HpFrequency, hpFrequency)                                                                \
    VALUE(HpType, hpType)                                                                          \
    VALUE(LpFrequency, lpFrequency)                                                                \
    VALUE(LpType, lpType)                                                                          \
    VALUE(Consistent, consistent)                                                                  \
    VALUE(Bypass, bypass)                                                                          \
    VALUE(PolarityInv, polarityInv)                                                                \
    VALUE(Trim, trim)

// The crossover, the speaker equaliser and the peak limiter reach clients through their own
// resources only.
#define PELKO_WIRE_AmplifierChannel(VALUE, ONE, MANY)                                              \
    ONE(Vu, vu)                                                                                    \
    ONE(Fader, fader)                                                                              \
    ONE(Delay, delay)                                                                              \
    ONE(Peq, peq)                                                                                  \
    ONE(Geq, geq)                                                                                  \
    ONE(ErrorFlags, errorFlags)                                                                    \
    ONE(Amplifier, amplifier)                                                                      \
    VALUE(Label, label)                                                                            \
    VALUE(GroupAcronym, groupAcronym)                                                              \
    VALUE(Index, index)                                                                            \
    VALUE(Enabled, enabled)                                                                        \
    VALUE(SpeakerSettingEdited, speakerSettingEdited)                                              \
    VALUE(SpeakerSettingsName, speakerSettingsName)                                                \
    VALUE(InputRouting, inputRouting)                                                              \
    VALUE(LoadLimitLow, loadLimitLow)                                                              \
    VALUE(LoadLimitHigh, loadLimitHigh)

#define PELKO_WIRE_SystemPreset(VALUE, ONE, MANY)                                                  \
    VALUE(Index, index)                                                                            \
    VALUE(Empty, empty)                                                                            \
    VALUE(Warning, warning)                                                                        \
    VALUE(Name, name)                                                                              \
    VALUE(Description, description)

#define PELKO_WIRE_Scene(VALUE, ONE, MANY)                                                         \
    ONE(Gpi1Preset, gpi1Preset)                                                                    \
    ONE(Gpi2Preset, gpi2Preset)                                                                    \
    ONE(Selected, selected)                                                                        \
    VALUE(UsedCount, usedCount)

// uigain and the links to parent and child faders stay in the project file.
#define PELKO_WIRE_RelativeFader(VALUE, ONE, MANY)                                                 \
    VALUE(Gain, gain)                                                                              \
    VALUE(MinValue, minValue)                                                                      \
    VALUE(MaxValue, maxValue)                                                                      \
    VALUE(Mute, mute)                                                                              \
    VALUE(MuteConsistent, muteConsistent)                                                          \
    VALUE(GainConsistent, gainConsistent)                                                          \
    VALUE(ChildrenGains, children_gains)

// Scalars only: the table is patched in place (see the row).
#define PELKO_WIRE_Vu(VALUE, ONE, MANY)                                                            \
    VALUE(Input, input)                                                                            \
    VALUE(InputPeak, inputPeak)                                                                    \
    VALUE(InputClip, inputClip)                                                                    \
    VALUE(Output, output)                                                                          \
    VALUE(OutputPeak, outputPeak)                                                                  \
    VALUE(OutputClip, outputClip)                                                                  \
    VALUE(Reduction, reduction)                                                                    \
    VALUE(ImpedanceValid, impedanceValid)                                                          \
    VALUE(Impedance, impedance)

#define PELKO_WIRE_ErrorFlags(VALUE, ONE, MANY) VALUE(Flags, flags)

#define PELKO_WIRE_ControlGroup(VALUE, ONE, MANY)                                                  \
    MANY(Available, available)                                                                     \
    MANY(Selected, selected)                                                                       \
    ONE(Vu, vu)                                                                                    \
    ONE(Fader, fader)                                                                              \
    ONE(Delay, delay)                                                                              \
    ONE(Peq, peq)                                                                                  \
    ONE(Geq, geq)                                                                                  \
    VALUE(Index, index)                                                                            \
    VALUE(Model, model)                                                                            \
    VALUE(Label, label)                                                                            \
    VALUE(ColorKey, colorKey)                                                                      \
    VALUE(PeqSelectable, peqSelectable)                                                            \
    VALUE(GeqSelectable, geqSelectable)                                                            \
    VALUE(DelaySelectable, delaySelectable)                                                        \
    VALUE(PeqSelected, peqSelected)                                                                \
    VALUE(GeqSelected, geqSelected)                                                                \
    VALUE(DelaySelected, delaySelected)

// The speaker-setting file name is the project's own business.
#define PELKO_WIRE_ConfigGroup(VALUE, ONE, MANY)                                                   \
    MANY(Available, available)                                                                     \
    MANY(Selected, selected)                                                                       \
    ONE(Peq, peq)                                                                                  \
    ONE(Xover, xover)                                                                              \
    ONE(PeakLimiter, peakLimiter)                                                                  \
    VALUE(Index, index)                                                                            \
    VALUE(Label, label)                                                                            \
    VALUE(InputRouting, inputRouting)                                                              \
    VALUE(SpeakerSettingsName, speakerSettingsName)                                                \
    VALUE(SpeakerSettingEdited, speakerSettingEdited)                                              \
    VALUE(SpeakerSettingsEditable, speakerSettingsEditable)                                        \
    VALUE(LoadLimitLow, loadLimitLow)                                                              \
    VALUE(LoadLimitHigh, loadLimitHigh)

#define PELKO_WIRE_AmplifierChannelErrorFlags(VALUE, ONE, MANY)                                    \
    VALUE(Clip, clip)                                                                              \
    VALUE(Limitamp, limitamp)                                                                      \
    VALUE(Limitpeak, limitpeak)                                                                    \
    VALUE(Limitspeaker, limitspeaker)                                                              \
    VALUE(Limitpower, limitpower)                                                                  \
    VALUE(Limitvoltage, limitvoltage)                                                              \
    VALUE(OpenFlag, openFlag)                                                                      \
    VALUE(ShortFlag, shortFlag)                                                                    \
    VALUE(Inputpilot, inputpilot)

#define PELKO_WIRE_AmplifierErrorFlags(VALUE, ONE, MANY)                                           \
    VALUE(Protect, protect)                                                                        \
    VALUE(Gpi1state, gpi1state)                                                                    \
    VALUE(Gpi2state, gpi2state)                                                                    \
    VALUE(WatchdogReset, watchdogReset)

// The driver and the connection kind are the server's own.
#define PELKO_WIRE_Amplifier(VALUE, ONE, MANY)                                                     \
    MANY(Channel, channel)                                                                         \
    ONE(FirmwareUpdate, firmwareUpdate)                                                            \
    ONE(ErrorFlags, errorFlags)                                                                    \
    ONE(Type, type)                                                                                \
    ONE(Rack, rack)                                                                                \
    VALUE(Index, index)                                                                            \
    VALUE(SerialNumber, serialNumber)                                                              \
    VALUE(Name, name)                                                                              \
    VALUE(Bridged, bridged)                                                                        \
    VALUE(FrontPanelLocked, frontPanelLocked)                                                      \
    VALUE(FirmwareVersion, firmwareVersion)                                                        \
    VALUE(Uptime, uptime)                                                                          \
    VALUE(FindActive, findActive)                                                                  \
    VALUE(State, state)                                                                            \
    VALUE(PresetTitle, presetTitle)                                                                \
    VALUE(PresetSlot, presetSlot)                                                                  \
    VALUE(Online, online)                                                                          \
    VALUE(Standby, standby)                                                                        \
    VALUE(StandbyState, standbyState)                                                              \
    VALUE(HasStandby, hasStandby)                                                                  \
    VALUE(Gpi1PresetIndex, gpi1PresetIndex)                                                        \
    VALUE(Gpi2PresetIndex, gpi2PresetIndex)

// Added after the scalars (field 1 last), which fixes the buffer's byte layout; whether a speaker
// setting changed stays in the project file.
#define PELKO_WIRE_AmplifierRack(VALUE, ONE, MANY)                                                 \
    VALUE(State, state)                                                                            \
    VALUE(LoadedSystemPreset, loadedSystemPreset)                                                  \
    VALUE(Standby, standby)                                                                        \
    VALUE(StandbyConsistent, standbyConsistent)                                                    \
    VALUE(StandbyVisible, standbyVisible)                                                          \
    VALUE(GpiSupported, gpiSupported)                                                              \
    MANY(Amplifier, amplifier)

// The Celsius bounds stay in the project file; the wire carries the unit of field 1.
#define PELKO_WIRE_SystemSetting(VALUE, ONE, MANY)                                                 \
    VALUE(TemperatureUnit, temperatureUnit)                                                        \
    VALUE(Temperature, temperature)                                                                \
    VALUE(TemperatureMin, temperatureMin)                                                          \
    VALUE(TemperatureMax, temperatureMax)                                                          \
    VALUE(DefaultDelayUnit, defaultDelayUnit)

// The type (field 1) is made and added last, which fixes the buffer's byte layout.
#define PELKO_WIRE_DiscoveredDevice(VALUE, ONE, MANY)                                              \
    VALUE(Name, name)                                                                              \
    VALUE(SerialNumber, serialNumber)                                                              \
    VALUE(Version, version)                                                                        \
    VALUE(AddressInformation, addressInformation)                                                  \
    VALUE(InterfaceType, interfaceType)                                                            \
    VALUE(HasStandby, hasStandby)                                                                  \
    VALUE(FindActive, findActive)                                                                  \
    ONE(Type, type)

#define PELKO_WIRE_FirmwareUpdate(VALUE, ONE, MANY)                                                \
    VALUE(State, state)                                                                            \
    VALUE(Filename, filename)                                                                      \
    VALUE(Progress, progress)                                                                      \
    VALUE(Log, log)

#define PELKO_WIRE_FaultJournalEntry(VALUE, ONE, MANY)                                             \
    VALUE(Time, time)                                                                              \
    VALUE(AmplifierName, amplifierName)                                                            \
    VALUE(SerialNumber, serialNumber)                                                              \
    VALUE(Channel, channel)                                                                        \
    VALUE(Event, event)                                                                            \
    VALUE(Change, change)

// Whether a model supports standby is not sent.
#define PELKO_WIRE_AmplifierType(VALUE, ONE, MANY)                                                 \
    VALUE(Model, model)                                                                            \
    VALUE(Internal, internal)
