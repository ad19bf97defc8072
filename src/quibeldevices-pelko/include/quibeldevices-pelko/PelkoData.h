#pragma once
// The amplifier's packed records, byte for byte as its firmware, the serial link, the AES70
// blobs and the project's "*.bin" files hold them (little-endian, no padding), and the
// driver's in-memory mirror of one amplifier built from them.

#include <quibeldevices-common/FirBlock.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quibel::devices::pelko {

// The driver's link to its amplifier.
enum PELKOPROTOCOL : std::uint32_t {
    PROTOCOL_TBX = 0, // serial TBX link
    PROTOCOL_AES70 = 1, // AES70 network
};

// A 20-character name field; a full-length name carries no terminator.
using FixedString20 = std::array<char, 20>;

#pragma pack(push, 1)

// One equaliser band.
struct PEQ_PRM {
    float frequency; // Hz
    float gain; // dB
    float quality;
    // Bits 0-2 type code, bit 3 bypass, bits 4-5 slope code.
    std::uint16_t flags;
    std::uint16_t reserved;
};

struct XOVER_PRM {
    float frequency; // Hz
    std::uint32_t type; // code 0..17, written zero-extended; readers take the low byte
};

// Followed by two reserved bytes wherever a record contains it.
struct DELAY_PRM {
    float value;
    std::uint8_t unit; // 0 ms, 1 samples, 2 ft, 3 in, 4 m, 5 cm, 6 us, 7 s
    std::uint8_t flags; // bit 0 bypass
};

struct ROUTE_OC_PRM {
    std::uint8_t inputs; // bit 7 input A, bit 6 input B
    std::uint8_t reserved0;
    std::uint16_t reserved1;
    float value1;
    float value2;
};

struct PEAK_LIMITER_PRM {
    std::uint32_t flags; // bit 0 bypass
    float threshold; // dB
    float attackTime; // ms
    float releaseTime; // ms
};

// Thermal model of the loudspeaker.
struct TEMP_LIMITER_PRM {
    std::uint32_t flags; // bit 0 bypass
    float r_vc;
    float c_vc;
    float r_m;
    float c_m;
    float z;
    float brms;
    std::uint16_t ctime;
    std::uint16_t atime;
    std::uint16_t rtime;
    std::uint16_t t_max;
    std::uint8_t t_wall;
    std::uint8_t t_knee;
    std::uint16_t reserved;
};

struct GEQ_PRM {
    float bandGain[31]; // dB
    float quality;
    std::uint8_t bandFlags[4];
    std::uint8_t type;
    std::uint8_t eqSwitch;
    std::uint16_t reserved;
};

// Everything a speaker setting sets on one output channel.
struct SPEAKER_SETTING {
    FixedString20 name;
    PEQ_PRM eq[6];
    XOVER_PRM hipass;
    XOVER_PRM lopass;
    DELAY_PRM delay;
    std::uint16_t reserved;
    std::uint32_t flags; // bit 0 polarity inverted
    float trim; // dB
    FIR_PRM fir;
    PEAK_LIMITER_PRM peakLimiter;
    TEMP_LIMITER_PRM tempLimiter;
    std::uint8_t uuid[16]; // in the order of the uuid's text form
};

// All settings of one output channel.
struct OUTPUTCHAN_PRESET {
    ROUTE_OC_PRM routing;
    DELAY_PRM delay;
    std::uint16_t reserved;
    GEQ_PRM graphicEq;
    PEQ_PRM userEq[5];
    SPEAKER_SETTING speaker;
    float level;
    std::uint32_t flags; // bit 0 a switch, bits 1-2 a two-bit mode
};

struct DEVICE_PRESET {
    struct TITLE {
        char text[30];
    };

    std::uint16_t formatId; // 2014 in the factory presets
    std::uint16_t formatVersion; // 2 in the factory presets
    TITLE title;
    std::uint16_t channelMode;
    std::uint32_t reserved;
    OUTPUTCHAN_PRESET channel[2];
};

// Device-level settings; the bytes without a name are the amplifier's and travel whole.
struct DEVICE_SETTING {
    struct NAME {
        char text[30];
    };

    std::uint8_t reserved0[2];
    std::uint16_t reserved2;
    float airTemperature;
    NAME name;
    std::int16_t initialPreset;
    std::int16_t presetNumber;
    std::uint8_t reserved42[2];
    std::int16_t gpiPreset[2];
    std::uint32_t reserved48;
    std::uint8_t reserved52;
    std::uint8_t reserved53;
    std::uint8_t standby;
    std::uint8_t reserved55[33];
    // Channel c's load limits lie at 88 + 48 * c and 92 + 48 * c.
    float loadMin0;
    float loadMax0;
    std::uint8_t reserved96[40];
    float loadMin1;
    float loadMax1;
    std::uint8_t reserved144[8];
};

struct REVISION {
    char text[64];
};

struct SERIAL {
    char text[64];
};

struct LOGIC_SCREEN {
    std::uint8_t bytes[388];
};

struct FIND_PARAMS {
    std::uint16_t mode;
    std::uint8_t reserved0;
    std::uint8_t reserved1;
    char text[20];
};

// The combined meter record: one 36-byte block per output channel.
struct SUPERMETER {
    struct CHANNEL {
        std::uint8_t reserved0[8];
        std::int8_t inputLevel; // dB
        std::int8_t outputLevel;
        std::int8_t inputPeakHold;
        std::int8_t outputPeakHold;
        std::uint8_t status[4];
        std::uint16_t statusWord;
        std::uint8_t reserved18[10];
        float impedance;
        std::uint8_t reserved32[4];
    };

    CHANNEL channel[2];
};

struct VUPEAKHOLD {
    float level; // dB
    float peakHold; // dB
};

struct CHANNELFLAGS {
    std::uint32_t bits;
};

// Two bytes of device flag bits (a little-endian word).
struct DEVICEFLAGS {
    std::uint8_t bytes[2];
};

struct LOCKFLAGS {
    std::uint32_t bits;
};

#pragma pack(pop)

static_assert(sizeof(PEQ_PRM) == 16);
static_assert(offsetof(PEQ_PRM, gain) == 4);
static_assert(offsetof(PEQ_PRM, quality) == 8);
static_assert(offsetof(PEQ_PRM, flags) == 12);
static_assert(sizeof(XOVER_PRM) == 8);
static_assert(offsetof(XOVER_PRM, type) == 4);
static_assert(sizeof(DELAY_PRM) == 6);
static_assert(offsetof(DELAY_PRM, unit) == 4);
static_assert(offsetof(DELAY_PRM, flags) == 5);
static_assert(sizeof(ROUTE_OC_PRM) == 12);
static_assert(sizeof(PEAK_LIMITER_PRM) == 16);
static_assert(offsetof(PEAK_LIMITER_PRM, threshold) == 4);
static_assert(offsetof(PEAK_LIMITER_PRM, attackTime) == 8);
static_assert(offsetof(PEAK_LIMITER_PRM, releaseTime) == 12);
static_assert(sizeof(TEMP_LIMITER_PRM) == 40);
static_assert(offsetof(TEMP_LIMITER_PRM, r_vc) == 4);
static_assert(offsetof(TEMP_LIMITER_PRM, c_vc) == 8);
static_assert(offsetof(TEMP_LIMITER_PRM, r_m) == 12);
static_assert(offsetof(TEMP_LIMITER_PRM, c_m) == 16);
static_assert(offsetof(TEMP_LIMITER_PRM, z) == 20);
static_assert(offsetof(TEMP_LIMITER_PRM, brms) == 24);
static_assert(offsetof(TEMP_LIMITER_PRM, ctime) == 28);
static_assert(offsetof(TEMP_LIMITER_PRM, atime) == 30);
static_assert(offsetof(TEMP_LIMITER_PRM, rtime) == 32);
static_assert(offsetof(TEMP_LIMITER_PRM, t_max) == 34);
static_assert(offsetof(TEMP_LIMITER_PRM, t_wall) == 36);
static_assert(offsetof(TEMP_LIMITER_PRM, t_knee) == 37);
static_assert(sizeof(GEQ_PRM) == 136);
static_assert(offsetof(GEQ_PRM, quality) == 124);
static_assert(offsetof(GEQ_PRM, bandFlags) == 128);
static_assert(offsetof(GEQ_PRM, type) == 132);
static_assert(offsetof(GEQ_PRM, eqSwitch) == 133);
static_assert(sizeof(FIR_PRM) == 1604);
static_assert(sizeof(SPEAKER_SETTING) == 1824);
static_assert(offsetof(SPEAKER_SETTING, eq) == 20);
static_assert(offsetof(SPEAKER_SETTING, hipass) == 116);
static_assert(offsetof(SPEAKER_SETTING, lopass) == 124);
static_assert(offsetof(SPEAKER_SETTING, delay) == 132);
static_assert(offsetof(SPEAKER_SETTING, flags) == 140);
static_assert(offsetof(SPEAKER_SETTING, trim) == 144);
static_assert(offsetof(SPEAKER_SETTING, fir) == 148);
static_assert(offsetof(SPEAKER_SETTING, fir) + offsetof(FIR_PRM, scale) == 212);
static_assert(offsetof(SPEAKER_SETTING, peakLimiter) == 1752);
static_assert(offsetof(SPEAKER_SETTING, tempLimiter) == 1768);
static_assert(offsetof(SPEAKER_SETTING, uuid) == 1808);
static_assert(sizeof(OUTPUTCHAN_PRESET) == 2068);
static_assert(offsetof(OUTPUTCHAN_PRESET, delay) == 12);
static_assert(offsetof(OUTPUTCHAN_PRESET, graphicEq) == 20);
static_assert(offsetof(OUTPUTCHAN_PRESET, userEq) == 156);
static_assert(offsetof(OUTPUTCHAN_PRESET, speaker) == 236);
static_assert(offsetof(OUTPUTCHAN_PRESET, level) == 2060);
static_assert(offsetof(OUTPUTCHAN_PRESET, flags) == 2064);
static_assert(sizeof(DEVICE_PRESET::TITLE) == 30);
static_assert(sizeof(DEVICE_PRESET) == 4176);
static_assert(offsetof(DEVICE_PRESET, formatVersion) == 2);
static_assert(offsetof(DEVICE_PRESET, title) == 4);
static_assert(offsetof(DEVICE_PRESET, channelMode) == 34);
static_assert(offsetof(DEVICE_PRESET, channel) == 40);
static_assert(offsetof(DEVICE_PRESET, channel) + sizeof(OUTPUTCHAN_PRESET) == 2108);
// The peak limiter of channel 1 and the channel name the object map binds.
static_assert(offsetof(DEVICE_PRESET, channel) + sizeof(OUTPUTCHAN_PRESET) + offsetof(OUTPUTCHAN_PRESET, speaker)
                  + offsetof(SPEAKER_SETTING, peakLimiter)
              == 4096);
static_assert(offsetof(DEVICE_PRESET, channel) + offsetof(OUTPUTCHAN_PRESET, speaker) + offsetof(SPEAKER_SETTING, name)
              == 276);
static_assert(sizeof(DEVICE_SETTING::NAME) == 30);
static_assert(sizeof(DEVICE_SETTING) == 152);
static_assert(offsetof(DEVICE_SETTING, airTemperature) == 4);
static_assert(offsetof(DEVICE_SETTING, name) == 8);
static_assert(offsetof(DEVICE_SETTING, initialPreset) == 38);
static_assert(offsetof(DEVICE_SETTING, presetNumber) == 40);
static_assert(offsetof(DEVICE_SETTING, gpiPreset) == 44);
static_assert(offsetof(DEVICE_SETTING, reserved48) == 48);
static_assert(offsetof(DEVICE_SETTING, standby) == 54);
static_assert(offsetof(DEVICE_SETTING, loadMin0) == 88);
static_assert(offsetof(DEVICE_SETTING, loadMax0) == 92);
static_assert(offsetof(DEVICE_SETTING, loadMin1) == 88 + 48);
static_assert(offsetof(DEVICE_SETTING, loadMax1) == 92 + 48);
static_assert(sizeof(REVISION) == 64);
static_assert(sizeof(SERIAL) == 64);
static_assert(sizeof(LOGIC_SCREEN) == 388);
static_assert(sizeof(FIND_PARAMS) == 24);
static_assert(offsetof(FIND_PARAMS, text) == 4);
static_assert(sizeof(SUPERMETER::CHANNEL) == 36);
static_assert(offsetof(SUPERMETER::CHANNEL, inputLevel) == 8);
static_assert(offsetof(SUPERMETER::CHANNEL, outputLevel) == 9);
static_assert(offsetof(SUPERMETER::CHANNEL, inputPeakHold) == 10);
static_assert(offsetof(SUPERMETER::CHANNEL, outputPeakHold) == 11);
static_assert(offsetof(SUPERMETER::CHANNEL, status) == 12);
static_assert(offsetof(SUPERMETER::CHANNEL, statusWord) == 16);
static_assert(offsetof(SUPERMETER::CHANNEL, impedance) == 28);
static_assert(sizeof(SUPERMETER) == 72);
static_assert(sizeof(VUPEAKHOLD) == 8);
static_assert(sizeof(CHANNELFLAGS) == 4);
static_assert(sizeof(DEVICEFLAGS) == 2);
static_assert(sizeof(LOCKFLAGS) == 4);
static_assert(sizeof(PELKOPROTOCOL) == 4);

// When the debounce checks last saw each held value (steady-clock nanoseconds; 0 never).
struct DebounceTimes {
    std::int64_t standbyState;
    std::int64_t deviceFlag;
    struct Channel {
        // Channel flag bits 23, 24, 25, 26, 27, 29, 30, 31 in that order.
        std::int64_t flagBits[8];
        std::int64_t meterStatus; // the meter status word's bit 6
        std::int64_t meterRefresh; // the held meter value's last refresh
    } channel[2];
};

// The driver's mirror of one amplifier. Not a wire format; guarded by the driver's mutex.
// Zero it with value-initialisation (PelkoData data{}).
struct PelkoData {
    DEVICE_SETTING deviceSetting;
    DEVICE_PRESET audiblePreset;
    std::uint32_t uptime;
    REVISION revision;
    LOGIC_SCREEN logicScreen;
    std::uint32_t key;
    DEVICE_PRESET userPreset[50]; // indexes 0..49, U01..U50
    DEVICE_PRESET factoryPreset[18]; // indexes 50..67, F01..F18
    FIND_PARAMS find;
    std::uint8_t standbyState;
    std::uint32_t fingerprint;
    std::uint8_t resetCounter;
    bool dirty;
    SERIAL serial;
    std::uint8_t presetListComplete;
    std::uint32_t userPresetFingerprint[50];
    std::uint32_t factoryPresetFingerprint[18];
    DEVICE_PRESET::TITLE userPresetTitle[50];
    DEVICE_PRESET::TITLE factoryPresetTitle[18];
    bool bridged;
    bool linked;
    DEVICEFLAGS deviceFlags;
    VUPEAKHOLD vuPeakHold;
    std::uint8_t parser;
    std::uint8_t watchdogClear;
    std::uint8_t hardwareRevision;
    std::uint8_t hardwareId; // model code; selects the factory preset list
    std::uint8_t remoteControl;
    std::uint8_t lockState;
    std::uint16_t lock;
    std::uint16_t unlock;
    LOCKFLAGS lockFlags;
    SUPERMETER superMeter;
    CHANNELFLAGS channelFlags[2];
    // Write marks of user presets 0..49; empty until the initial data set 50 clear ones.
    std::vector<bool> presetsToWrite;
    PELKOPROTOCOL protocol;
    DebounceTimes debounceTimes;
    std::uint8_t debouncedStandbyState;
    DEVICEFLAGS debouncedDeviceFlags;
    SUPERMETER debouncedSuperMeter;
    CHANNELFLAGS debouncedChannelFlags[2];
};

} // namespace quibel::devices::pelko
