#pragma once
// What an update of each product class may carry, one list per class (C is the class):
//   REFUSED(C, FIELD)                     its presence alone makes the update a bad request
//   APPLIED(C, FIELD, Kind, method, Flag) handed to Service::method(entity, value[, false]) when
//                                         present, in this order (field order); Kind is how the
//                                         value is read and tested: Bool (byte not 0), Double and
//                                         Float (finite in a float), Vpk (a double above 0 V),
//                                         Enum (signed 16 bits, one of the setter's enumerators),
//                                         Text (up to the first zero byte; no longer than the
//                                         field's bound, maxTextBytes);
//                                         Flag is Request (the value is passed as not from the
//                                         device) or Plain (the operation takes no such flag)
// FIELD is the table's generated VT_ suffix. Fields in none of the lists (relations, as a rule)
// are accepted and not read.

#define PELKO_UPDATE_SystemPreset(C, REFUSED, APPLIED)                                             \
    REFUSED(C, INDEX) REFUSED(C, EMPTY) REFUSED(C, WARNING) REFUSED(C, NAME) REFUSED(C, DESCRIPTION)

#define PELKO_UPDATE_Scene(C, REFUSED, APPLIED) REFUSED(C, USEDCOUNT)

#define PELKO_UPDATE_RelativeFader(C, REFUSED, APPLIED)                                            \
    REFUSED(C, MUTECONSISTENT) REFUSED(C, GAINCONSISTENT) REFUSED(C, CHILDREN_GAINS)               \
    APPLIED(C, GAIN, Double, setGain, Request)                                                     \
    APPLIED(C, MINVALUE, Double, setMinValue, Plain)                                               \
    APPLIED(C, MAXVALUE, Double, setMaxValue, Plain)                                               \
    APPLIED(C, MUTE, Bool, setMute, Request)

#define PELKO_UPDATE_Vu(C, REFUSED, APPLIED)                                                       \
    REFUSED(C, INPUT) REFUSED(C, INPUTPEAK) REFUSED(C, INPUTCLIP) REFUSED(C, OUTPUT)               \
    REFUSED(C, OUTPUTPEAK) REFUSED(C, OUTPUTCLIP) REFUSED(C, REDUCTION) REFUSED(C, IMPEDANCEVALID)  \
    REFUSED(C, IMPEDANCE)

#define PELKO_UPDATE_ErrorFlags(C, REFUSED, APPLIED) REFUSED(C, FLAGS)

#define PELKO_UPDATE_PeakLimiter(C, REFUSED, APPLIED)                                              \
    REFUSED(C, CONSISTENT)                                                                         \
    APPLIED(C, THRESHOLDVPK, Vpk, setThresholdVpk, Request)                                     \
    APPLIED(C, ATTACK, Double, setAttack, Request)                                                 \
    APPLIED(C, RELEASE, Double, setRelease, Request)                                               \
    APPLIED(C, BYPASS, Bool, setBypass, Request)

#define PELKO_UPDATE_Delay(C, REFUSED, APPLIED)                                                    \
    REFUSED(C, MAXDELAY) REFUSED(C, CONSISTENT) REFUSED(C, ACTIVE)                                 \
    APPLIED(C, BYPASS, Bool, setBypass, Request)                                                   \
    APPLIED(C, UNIT, Enum, setUnit, Request)                                                       \
    APPLIED(C, DELAY, Double, setDelay, Request)

#define PELKO_UPDATE_PEQFilterPoint(C, REFUSED, APPLIED)                                           \
    REFUSED(C, INDEX) REFUSED(C, CONSISTENT)                                                       \
    APPLIED(C, BYPASS, Bool, setBypass, Request)                                                   \
    APPLIED(C, FREQUENCY, Double, setFrequency, Request)                                           \
    APPLIED(C, GAIN, Double, setGain, Request)                                                     \
    APPLIED(C, QUALITY, Double, setQuality, Request)                                               \
    APPLIED(C, EQTYPE, Enum, setEqtype, Request)                                                   \
    APPLIED(C, SLOPE, Enum, setSlope, Request)

#define PELKO_UPDATE_PEQFilterBank(C, REFUSED, APPLIED)                                            \
    REFUSED(C, ACTIVE)                                                                             \
    APPLIED(C, BYPASS, Bool, setBypass, Request)

#define PELKO_UPDATE_GEQFilterPoint(C, REFUSED, APPLIED)                                           \
    REFUSED(C, INDEX) REFUSED(C, FREQUENCY) REFUSED(C, CONSISTENT)                                 \
    APPLIED(C, GAIN, Double, setGain, Request)                                                     \
    APPLIED(C, BYPASS, Bool, setBypass, Request)

#define PELKO_UPDATE_GEQFilterBank(C, REFUSED, APPLIED)                                            \
    REFUSED(C, TYPE) REFUSED(C, CONSISTENT) REFUSED(C, ACTIVE)                                     \
    APPLIED(C, QUALITY, Double, setQuality, Request)                                               \
    APPLIED(C, ENABLE, Bool, setEnable, Request)

#define PELKO_UPDATE_XOverFilter(C, REFUSED, APPLIED)                                              \
    REFUSED(C, CONSISTENT)                                                                         \
    APPLIED(C, HPFREQUENCY, Double, setHpFrequency, Request)                                       \
    APPLIED(C, HPTYPE, Enum, setHpType, Request)                                                   \
    APPLIED(C, LPFREQUENCY, Double, setLpFrequency, Request)                                       \
    APPLIED(C, LPTYPE, Enum, setLpType, Request)                                                   \
    APPLIED(C, BYPASS, Bool, setBypass, Request)                                                   \
    APPLIED(C, POLARITYINV, Bool, setPolarityInv, Request)                                         \
    APPLIED(C, TRIM, Double, setTrim, Request)

#define PELKO_UPDATE_ControlGroup(C, REFUSED, APPLIED)                                             \
    REFUSED(C, INDEX) REFUSED(C, MODEL) REFUSED(C, PEQSELECTABLE) REFUSED(C, GEQSELECTABLE)        \
    REFUSED(C, DELAYSELECTABLE) REFUSED(C, PEQSELECTED) REFUSED(C, GEQSELECTED)                    \
    REFUSED(C, DELAYSELECTED)                                                                      \
    APPLIED(C, LABEL, Text, setLabel, Plain)                                                       \
    APPLIED(C, COLORKEY, Text, setColorKey, Plain)

#define PELKO_UPDATE_ConfigGroup(C, REFUSED, APPLIED)                                              \
    REFUSED(C, INDEX) REFUSED(C, SPEAKERSETTINGEDITED) REFUSED(C, SPEAKERSETTINGSEDITABLE)         \
    APPLIED(C, LABEL, Text, setLabel, Plain)                                                       \
    APPLIED(C, INPUTROUTING, Text, setInputRouting, Plain)                                         \
    APPLIED(C, SPEAKERSETTINGSNAME, Text, setSpeakerSettingsName, Plain)                           \
    APPLIED(C, LOADLIMITLOW, Double, setLoadLimitLow, Plain)                                       \
    APPLIED(C, LOADLIMITHIGH, Double, setLoadLimitHigh, Plain)

#define PELKO_UPDATE_AmplifierChannelErrorFlags(C, REFUSED, APPLIED)                               \
    REFUSED(C, CLIP) REFUSED(C, LIMITAMP) REFUSED(C, LIMITPEAK) REFUSED(C, LIMITSPEAKER)           \
    REFUSED(C, LIMITPOWER) REFUSED(C, LIMITVOLTAGE) REFUSED(C, OPENFLAG) REFUSED(C, SHORTFLAG)     \
    REFUSED(C, INPUTPILOT)

#define PELKO_UPDATE_AmplifierErrorFlags(C, REFUSED, APPLIED)                                      \
    REFUSED(C, PROTECT) REFUSED(C, GPI1STATE) REFUSED(C, GPI2STATE) REFUSED(C, WATCHDOGRESET)

#define PELKO_UPDATE_AmplifierChannel(C, REFUSED, APPLIED)                                         \
    REFUSED(C, GROUPACRONYM) REFUSED(C, INDEX) REFUSED(C, ENABLED) REFUSED(C, SPEAKERSETTINGEDITED) \
    REFUSED(C, SPEAKERSETTINGSNAME) REFUSED(C, INPUTROUTING)                                       \
    APPLIED(C, LABEL, Text, setLabel, Plain)                                                       \
    APPLIED(C, LOADLIMITLOW, Double, setLoadLimitLow, Plain)                                       \
    APPLIED(C, LOADLIMITHIGH, Double, setLoadLimitHigh, Plain)

#define PELKO_UPDATE_Amplifier(C, REFUSED, APPLIED)                                                \
    REFUSED(C, INDEX) REFUSED(C, SERIALNUMBER) REFUSED(C, BRIDGED) REFUSED(C, FRONTPANELLOCKED)    \
    REFUSED(C, FIRMWAREVERSION) REFUSED(C, UPTIME) REFUSED(C, STATE) REFUSED(C, PRESETTITLE)       \
    REFUSED(C, PRESETSLOT) REFUSED(C, ONLINE) REFUSED(C, STANDBY) REFUSED(C, STANDBYSTATE)         \
    REFUSED(C, HASSTANDBY) REFUSED(C, GPI1PRESETINDEX) REFUSED(C, GPI2PRESETINDEX)                 \
    APPLIED(C, NAME, Text, setName, Request)                                                       \
    APPLIED(C, FINDACTIVE, Bool, identify, Plain)

// The rack-wide standby request goes to every amplifier through the amplifier service.
#define PELKO_UPDATE_AmplifierRack(C, REFUSED, APPLIED)                                            \
    REFUSED(C, LOADEDSYSTEMPRESET) REFUSED(C, STANDBYCONSISTENT) REFUSED(C, STANDBYVISIBLE)        \
    REFUSED(C, GPISUPPORTED)                                                                       \
    APPLIED(C, STATE, Text, setState, Plain)                                                       \
    APPLIED(C, STANDBY, Bool, setStandby, Request)

// The unit first: the new range follows it, and a minimum or maximum sent with it wins.
#define PELKO_UPDATE_SystemSetting(C, REFUSED, APPLIED)                                            \
    APPLIED(C, TEMPERATUREUNIT, Enum, setTemperatureUnit, Plain)                                   \
    APPLIED(C, TEMPERATURE, Float, setTemperature, Plain)                                          \
    APPLIED(C, TEMPERATUREMIN, Float, setTemperatureMin, Plain)                                    \
    APPLIED(C, TEMPERATUREMAX, Float, setTemperatureMax, Plain)                                    \
    APPLIED(C, DEFAULTDELAYUNIT, Enum, setDefaultDelayUnit, Plain)

#define PELKO_UPDATE_DiscoveredDevice(C, REFUSED, APPLIED)                                         \
    REFUSED(C, NAME) REFUSED(C, SERIALNUMBER) REFUSED(C, VERSION) REFUSED(C, ADDRESSINFORMATION)   \
    REFUSED(C, INTERFACETYPE) REFUSED(C, HASSTANDBY)                                               \
    APPLIED(C, FINDACTIVE, Bool, setFindActive, Plain)

#define PELKO_UPDATE_FirmwareUpdate(C, REFUSED, APPLIED)                                           \
    REFUSED(C, STATE) REFUSED(C, FILENAME) REFUSED(C, PROGRESS)                                    \
    APPLIED(C, LOG, Text, setLog, Request)

#define PELKO_UPDATE_AmplifierType(C, REFUSED, APPLIED) REFUSED(C, MODEL) REFUSED(C, INTERNAL)

// The journal is the server's record: no field is written by a client.
#define PELKO_UPDATE_FaultJournalEntry(C, REFUSED, APPLIED)                                        \
    REFUSED(C, TIME) REFUSED(C, AMPLIFIERNAME) REFUSED(C, SERIALNUMBER) REFUSED(C, CHANNEL)        \
    REFUSED(C, EVENT) REFUSED(C, CHANGE)
