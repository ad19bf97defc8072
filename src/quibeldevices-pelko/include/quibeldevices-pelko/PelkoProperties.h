#pragma once
// The driver's property families, listed once. Each row gives the family name, its getter
// (the name in lower case), the index shape, the value object's kind (Plain or a class of
// ValueObjects.h), the root and stored type the value object works on, and the type the
// interface passes.
//
// Shapes: DEV one value; CH output channel (also GPI input, meter input) 0..1; UEQ channel
// and user-EQ band 0..4; SEQ channel and speaker-EQ band 0..5; UPRE user preset 0..49;
// FPRE factory preset slot 0..17.

#include <quibeldevices-pelko/PelkoData.h>

#include <quibeldevices-common/DspRecords.h>

#include <string>

// The protocol has a getter and both connectors but no setter.
#define QUIBEL_PELKO_READONLY_PROPERTIES(X)                                                                      \
    X(PelkoProtocol, pelkoprotocol, DEV, Plain, PelkoData, PELKOPROTOCOL, PELKOPROTOCOL)

#define QUIBEL_PELKO_DEVICE_PROPERTIES(X)                                                                        \
    X(Revision, revision, DEV, Plain, PelkoData, REVISION, std::string)                                          \
    X(UpTime, uptime, DEV, Plain, PelkoData, unsigned int, unsigned int)                                         \
    X(LogicScreen, logicscreen, DEV, Plain, PelkoData, LOGIC_SCREEN, LOGIC_SCREEN)                               \
    X(Parser, parser, DEV, Plain, PelkoData, unsigned char, unsigned char)                                       \
    X(Key, key, DEV, Plain, PelkoData, unsigned int, unsigned int)                                               \
    X(DeviceSetting, devicesetting, DEV, Plain, PelkoData, DEVICE_SETTING, DEVICE_SETTING)                       \
    X(DeviceName, devicename, DEV, Plain, DEVICE_SETTING, DEVICE_SETTING::NAME, std::string)                     \
    X(GpiPreset, gpipreset, CH, DeviceSettingPresetObject, DEVICE_SETTING, std::int16_t, std::string)            \
    X(InitialPreset, initialpreset, DEV, DeviceSettingPresetObject, DEVICE_SETTING, std::int16_t, std::string)   \
    X(LoadPreset, loadpreset, DEV, DeviceSettingPresetObject, DEVICE_SETTING, std::int16_t, std::string)         \
    X(StorePreset, storepreset, DEV, DeviceSettingPresetObject, DEVICE_SETTING, std::int16_t, std::string)       \
    X(Standby, standby, DEV, Plain, DEVICE_SETTING, unsigned char, unsigned char)                                \
    X(AirTemp, airtemp, DEV, Plain, DEVICE_SETTING, float, float)                                                \
    X(LoadMin, loadmin, CH, Plain, DEVICE_SETTING, float, float)                                                 \
    X(LoadMax, loadmax, CH, Plain, DEVICE_SETTING, float, float)                                                 \
    X(AudiblePreset, audiblepreset, DEV, Plain, PelkoData, DEVICE_PRESET, DEVICE_PRESET)                         \
    X(Presettitle, presettitle, DEV, Plain, DEVICE_PRESET, DEVICE_PRESET::TITLE, std::string)                    \
    X(UserPreset, userpreset, UPRE, Plain, PelkoData, DEVICE_PRESET, DEVICE_PRESET)                              \
    X(FactoryPreset, factorypreset, FPRE, Plain, PelkoData, DEVICE_PRESET, DEVICE_PRESET)                        \
    X(UserPresetFingerprint, userpresetfingerprint, UPRE, Plain, PelkoData, unsigned int, unsigned int)          \
    X(FactoryPresetFingerprint, factorypresetfingerprint, FPRE, Plain, PelkoData, unsigned int, unsigned int)    \
    X(UserPresettitle, userpresettitle, UPRE, Plain, PelkoData, DEVICE_PRESET::TITLE, std::string)               \
    X(FactoryPresettitle, factorypresettitle, FPRE, Plain, PelkoData, DEVICE_PRESET::TITLE, std::string)         \
    X(Fingerprint, fingerprint, DEV, Plain, PelkoData, unsigned int, unsigned int)                               \
    X(ResetCounter, resetcounter, DEV, Plain, PelkoData, unsigned char, unsigned char)                           \
    X(Dirty, dirty, DEV, Plain, PelkoData, bool, bool)                                                           \
    X(PresetListComplete, presetlistcomplete, DEV, Plain, PelkoData, unsigned char, unsigned char)               \
    X(Find, find, DEV, Plain, PelkoData, FIND_PARAMS, FIND_PARAMS)                                               \
    X(SuperMeter, supermeter, DEV, Plain, PelkoData, SUPERMETER, SUPERMETER)                                     \
    X(DebouncedSuperMeter, debouncedsupermeter, DEV, Plain, PelkoData, SUPERMETER, SUPERMETER)                   \
    X(InputVU, inputvu, CH, Plain, SUPERMETER, float, float)                                                     \
    X(OutputVU, outputvu, CH, Plain, SUPERMETER, float, float)                                                   \
    X(InputVUPeakHold, inputvupeakhold, CH, Plain, PelkoData, VUPEAKHOLD, VUPEAKHOLD)                            \
    X(OutputVUPeakHold, outputvupeakhold, CH, Plain, PelkoData, VUPEAKHOLD, VUPEAKHOLD)                          \
    X(ChannelFlags, channelflags, CH, ChannelFlagObject, PelkoData, CHANNELFLAGS, unsigned int)                  \
    X(DebouncedChannelFlags, debouncedchannelflags, CH, ChannelFlagObject, PelkoData, CHANNELFLAGS, unsigned int) \
    X(StandbyState, standbystate, DEV, Plain, PelkoData, unsigned char, unsigned char)                           \
    X(DebouncedStandbyState, debouncedstandbystate, DEV, Plain, PelkoData, unsigned char, unsigned char)         \
    X(DeviceFlags, deviceflags, DEV, DeviceFlagObject, PelkoData, DEVICEFLAGS, unsigned int)                     \
    X(DebouncedDeviceFlags, debounceddeviceflags, DEV, DeviceFlagObject, PelkoData, DEVICEFLAGS, unsigned int)   \
    X(Bridged, bridged, DEV, Plain, PelkoData, bool, bool)                                                       \
    X(Linked, linked, DEV, Plain, PelkoData, bool, bool)                                                         \
    X(WatchDogClear, watchdogclear, DEV, Plain, PelkoData, unsigned char, unsigned char)                         \
    X(HardwareRevision, hardwarerevision, DEV, Plain, PelkoData, unsigned char, unsigned char)                   \
    X(HardwareId, hardwareid, DEV, Plain, PelkoData, unsigned char, unsigned char)                               \
    X(RemoteControl, remotecontrol, DEV, Plain, PelkoData, unsigned char, unsigned char)                         \
    X(LockState, lockstate, DEV, Plain, PelkoData, unsigned char, unsigned char)                                 \
    X(LockFlags, lockflags, DEV, Plain, PelkoData, LOCKFLAGS, LOCKFLAGS)                                         \
    X(Lock, lock, DEV, Plain, PelkoData, unsigned short, unsigned short)                                         \
    X(UnLock, unlock, DEV, Plain, PelkoData, unsigned short, unsigned short)

#define QUIBEL_PELKO_CHANNEL_PROPERTIES(X)                                                                       \
    X(OutputChanPreset, outputchanpreset, CH, Plain, PelkoData, OUTPUTCHAN_PRESET, OUTPUTCHAN_PRESET)            \
    X(OutputSpeakerSetting, outputspeakersetting, CH, SpeakerSettingObject, DEVICE_PRESET, SPEAKER_SETTING,      \
      ::quibel::common::SpeakerSetting)                                                                          \
    X(OutputSpeakerEqSetting, outputspeakereqsetting, SEQ, EQObject, DEVICE_PRESET, PEQ_PRM,                     \
      ::quibel::common::ParametricEq)                                                                            \
    X(OutputSpeakerEqBypass, outputspeakereqbypass, SEQ, Plain, DEVICE_PRESET, bool, bool)                       \
    X(OutputSpeakerEqType, outputspeakereqtype, SEQ, EQTypeObject, DEVICE_PRESET, unsigned char,                 \
      ::quibel::common::EQTYPE)                                                                                  \
    X(OutputSpeakerEqSlope, outputspeakereqslope, SEQ, EQSlopeObject, DEVICE_PRESET, unsigned char,              \
      ::quibel::common::SLOPETYPE)                                                                               \
    X(OutputSpeakerEqFreq, outputspeakereqfreq, SEQ, Plain, DEVICE_PRESET, float, float)                         \
    X(OutputSpeakerEqGain, outputspeakereqgain, SEQ, Plain, DEVICE_PRESET, float, float)                         \
    X(OutputSpeakerEqQuality, outputspeakereqquality, SEQ, Plain, DEVICE_PRESET, float, float)                   \
    X(OutputTempLimiter, outputtemplimiter, CH, ThermoLimiterObject, DEVICE_PRESET, TEMP_LIMITER_PRM,            \
      ::quibel::common::ThermoLimiter)                                                                           \
    X(OutputTempLimiterBypass, outputtemplimiterbypass, CH, Plain, DEVICE_PRESET, bool, bool)                    \
    X(OutputFir, outputfir, CH, FirObject, DEVICE_PRESET, FIR_PRM, ::quibel::common::Fir)                        \
    X(OutputFirBypass, outputfirbypass, CH, Plain, DEVICE_PRESET, bool, bool)                                    \
    X(OutputXoverDelay, outputxoverdelay, CH, DelayObject, DEVICE_PRESET, DELAY_PRM, ::quibel::common::Delay)    \
    X(OutputXoverDelayBypass, outputxoverdelaybypass, CH, Plain, DEVICE_PRESET, bool, bool)                      \
    X(OutputXoverHipass, outputxoverhipass, CH, XOverObject, DEVICE_PRESET, XOVER_PRM, ::quibel::common::XOver)  \
    X(OutputXoverHipassType, outputxoverhipasstype, CH, XOverTypeObject, DEVICE_PRESET, unsigned char,           \
      ::quibel::common::XOVERTYPE)                                                                               \
    X(OutputXoverHipassFreq, outputxoverhipassfreq, CH, Plain, DEVICE_PRESET, float, float)                      \
    X(OutputXoverLopass, outputxoverlopass, CH, XOverObject, DEVICE_PRESET, XOVER_PRM, ::quibel::common::XOver)  \
    X(OutputXoverLopassType, outputxoverlopasstype, CH, XOverTypeObject, DEVICE_PRESET, unsigned char,           \
      ::quibel::common::XOVERTYPE)                                                                               \
    X(OutputXoverLopassFreq, outputxoverlopassfreq, CH, Plain, DEVICE_PRESET, float, float)                      \
    X(OutputPolarity, outputpolarity, CH, Plain, DEVICE_PRESET, bool, bool)                                      \
    X(OutputTrim, outputtrim, CH, Plain, DEVICE_PRESET, float, float)                                            \
    X(Limiter, limiter, CH, LimiterObject, DEVICE_PRESET, PEAK_LIMITER_PRM, ::quibel::common::Limiter)           \
    X(OutputPeakLimiterBypass, outputpeaklimiterbypass, CH, Plain, DEVICE_PRESET, bool, bool)                    \
    X(OutputPeakLimiterThreshold, outputpeaklimiterthreshold, CH, Plain, DEVICE_PRESET, float, float)            \
    X(OutputPeakLimiterAttacktime, outputpeaklimiterattacktime, CH, Plain, DEVICE_PRESET, float, float)          \
    X(OutputPeakLimiterReleasetime, outputpeaklimiterreleasetime, CH, Plain, DEVICE_PRESET, float, float)        \
    X(OutputConfigDescription, outputconfigdescription, CH, Plain, DEVICE_PRESET, std::string, std::string)      \
    X(OutputUserEqSetting, outputusereqsetting, UEQ, EQObject, DEVICE_PRESET, PEQ_PRM,                           \
      ::quibel::common::ParametricEq)                                                                            \
    X(OutputUserEqBypass, outputusereqbypass, UEQ, Plain, DEVICE_PRESET, bool, bool)                             \
    X(OutputUserEqType, outputusereqtype, UEQ, EQTypeObject, DEVICE_PRESET, unsigned char,                       \
      ::quibel::common::EQTYPE)                                                                                  \
    X(OutputUserEqSlope, outputusereqslope, UEQ, EQSlopeObject, DEVICE_PRESET, unsigned char,                    \
      ::quibel::common::SLOPETYPE)                                                                               \
    X(OutputUserEqFreq, outputusereqfreq, UEQ, Plain, DEVICE_PRESET, float, float)                               \
    X(OutputUserEqGain, outputusereqgain, UEQ, Plain, DEVICE_PRESET, float, float)                               \
    X(OutputUserEqQuality, outputusereqquality, UEQ, Plain, DEVICE_PRESET, float, float)                         \
    X(OutputRouting, outputrouting, CH, RoutingObject, DEVICE_PRESET, ROUTE_OC_PRM, std::string)                 \
    X(OutputDelay, outputdelay, CH, DelayObject, DEVICE_PRESET, DELAY_PRM, ::quibel::common::Delay)              \
    X(OutputDelayBypass, outputdelaybypass, CH, Plain, DEVICE_PRESET, bool, bool)                                \
    X(OutputGraphicsEq, outputgraphicseq, CH, Plain, DEVICE_PRESET, GEQ_PRM, GEQ_PRM)                            \
    X(OutputMute, outputmute, CH, Plain, DEVICE_PRESET, bool, bool)                                              \
    X(OutputLevel, outputlevel, CH, Plain, DEVICE_PRESET, float, float)                                          \
    X(VoltageLimiter, voltagelimiter, CH, Plain, DEVICE_PRESET, unsigned char, unsigned char)

// Value objects of the object map without operations of their own: the serial number and
// the parts of the graphic equaliser (GEQ: channel and band 0..30).
#define QUIBEL_PELKO_INTERNAL_VALUES(X)                                                                          \
    X(serial, DEV, Plain, PelkoData, SERIAL)                                                                     \
    X(graphicEqQuality, CH, Plain, DEVICE_PRESET, float)                                                         \
    X(graphicEqEnable, CH, Plain, DEVICE_PRESET, bool)                                                           \
    X(graphicEqType, CH, EQTypeObject, DEVICE_PRESET, unsigned char)                                             \
    X(graphicEqBandBypass, GEQ, Plain, DEVICE_PRESET, bool)                                                      \
    X(graphicEqBandGain, GEQ, Plain, DEVICE_PRESET, float)

#define QUIBEL_PELKO_PROPERTIES(X)                                                                               \
    QUIBEL_PELKO_DEVICE_PROPERTIES(X)                                                                            \
    QUIBEL_PELKO_CHANNEL_PROPERTIES(X)
