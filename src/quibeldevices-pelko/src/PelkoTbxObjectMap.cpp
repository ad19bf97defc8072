// The object map of a serial driver: every value of the mirror with its value object and the
// TBX parameter that carries it, in the order the configuration transfer walks them.

#include "PelkoDriverTemplates.h"

#include <quibeldevices-pelko/FactoryPresetTable.h>

#include <quibeldevices-common/BitFields.h>

namespace quibel::devices::pelko {

namespace {

using common::DSP_QUEUE;
using common::POLL;
using common::READ_CONFIGURATION;
using common::READ_ON_CONNECT;
using common::SETTING_QUEUE;
using common::WRITE_CONFIGURATION;

// The flags field is a bit set, and this is the empty one: the parameter is marked for no
// configuration transfer, connect read, poll or queue.
constexpr std::uint32_t kNone = 0;

using detail::normalisedTitle;

} // namespace

// Registers the device-wide values. An entry names its table and position, the record it lives in,
// an accessor with two indices, a parent object or null, and either its own Tbx parameter or the
// object whose parameter carries it. This must run before AddTBXChannelObjects, which takes
// m_devicesetting[0], m_audiblepreset[0] and m_supermeter[0] as parents. The calls also fix the
// order of the configuration transfer, so moving one changes that order.
void PelkoDriver::AddTBXDeviceObjects()
{
    // References, not copies: the accessors must reach the driver's own mirror.
    PelkoData& d = data;
    DEVICE_SETTING& s = data.deviceSetting;

    // An all-zero Tbx stands for a value without a parameter.
    addObject(m_pelkoprotocol, 0, d, field<PelkoData, PELKOPROTOCOL>([](auto& r, int, int) -> auto& { return r.protocol; }),
              0, 0, nullptr, Tbx{0, 0, 0, kNone});
    addObject(m_revision, 0, d, field<PelkoData, REVISION>([](auto& r, int, int) -> auto& { return r.revision; }), 0,
              0, nullptr, Tbx{1, 1, 0, READ_ON_CONNECT});
    addObject(m_uptime, 0, d, field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.uptime; }), 0,
              0, nullptr, Tbx{1, 2, 0, READ_ON_CONNECT});
    addObject(m_logicscreen, 0, d,
              field<PelkoData, LOGIC_SCREEN>([](auto& r, int, int) -> auto& { return r.logicScreen; }), 0, 0,
              nullptr, Tbx{1, 3, 0, kNone});
    addObject(m_parser, 0, d, field<PelkoData, unsigned char>([](auto& r, int, int) -> auto& { return r.parser; }), 0,
              0, nullptr, Tbx{1, 4, 0, kNone});
    addObject(m_key, 0, d, field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.key; }), 0, 0,
              nullptr, Tbx{1, 5, 0, kNone});

    // The device setting travels whole: its name and GPI presets have no parameter of their own.
    const auto setting = addObject(
        m_devicesetting, 0, d, field<PelkoData, DEVICE_SETTING>([](auto& r, int, int) -> auto& { return r.deviceSetting; }),
        0, 0, nullptr, Tbx{1, 6, 0, READ_CONFIGURATION | WRITE_CONFIGURATION | SETTING_QUEUE});
    // Passed in place of a Tbx below, so that the name and the GPI presets go out through
    // parameter 6 with the whole setting.
    const auto settingObject = setting->object();
    addObject(m_devicename, 0, s,
              field<DEVICE_SETTING, DEVICE_SETTING::NAME>([](auto& r, int, int) -> auto& { return r.name; }), 0, 0,
              setting, settingObject);

    // Fixes the record and value type once for the preset numbers; the accessor alone differs
    // between them.
    const auto presetField = [this](auto ref) { return field<DEVICE_SETTING, std::int16_t>(ref); };
    // Load and store are two objects over the same presetNumber field. They differ in their
    // parameter, 18 against 19, and in the callback set below, so a number set through one is also
    // what the other reads.
    const auto load = addObject(m_loadpreset, 0, s, presetField([](auto& r, int, int) -> auto& { return r.presetNumber; }),
                                0, 0, setting, Tbx{1, 18, 0, SETTING_QUEUE});
    const auto store = addObject(m_storepreset, 0, s,
                                 presetField([](auto& r, int, int) -> auto& { return r.presetNumber; }), 0, 0, setting,
                                 Tbx{1, 19, 0, kNone});
    // The initial preset has a field of its own, so it does not follow the number last loaded or
    // stored.
    const auto initial = addObject(m_initialpreset, 0, s,
                                   presetField([](auto& r, int, int) -> auto& { return r.initialPreset; }), 0, 0,
                                   setting, Tbx{1, 30, 0, SETTING_QUEUE});
    // The input number reaches the accessor as its first index, which is why the lambda needs no
    // capture: input 1 reads gpiPreset[1].
    for (int input = 0; input < 2; ++input)
        addObject(m_gpipreset, input, s, presetField([](auto& r, int i, int) -> auto& { return r.gpiPreset[i]; }),
                  input, 0, setting, settingObject);
    // This has to follow the registrations above, because it reads the objects they return and the
    // two m_gpipreset entries they fill. The pointer does not own the driver.
    for (const auto& preset : {load, store, initial, m_gpipreset[0], m_gpipreset[1]})
        preset->driver = this;
    // The callbacks capture the driver by plain pointer, so they must not be called after it is
    // gone. Loading copies towards the audible preset; storing, below, copies the other way.
    load->presetIndexCallback = [this](int index) { transferDevicePresetToAudiblePreset(index); };
    // After storing, the load-preset name shows the stored preset.
    store->presetIndexCallback = [this](int index) {
        // The transfer comes first and the name second. Both objects are looked up in their tables
        // when the callback runs, so the store object does not hold a shared pointer to itself.
        transferAudiblePresetToDevicePreset(index);
        m_loadpreset[0]->setPresetName(m_storepreset[0]->value());
    };

    // This is the standby setting inside the device setting record; the standby state that is read
    // back lives in separate fields further down.
    addObject(m_standby, 0, s, field<DEVICE_SETTING, unsigned char>([](auto& r, int, int) -> auto& { return r.standby; }),
              0, 0, setting, Tbx{1, 48, 0, SETTING_QUEUE});
    // Although the air temperature is part of the device setting, it has its own parameter, 65536
    // (0x10000), and so can be sent without the whole record.
    addObject(m_airtemp, 0, s,
              field<DEVICE_SETTING, float>([](auto& r, int, int) -> auto& { return r.airTemperature; }), 0, 0,
              setting, Tbx{1, 65536, 0, SETTING_QUEUE});
    // The meter record is the parent of the VU values that AddTBXChannelObjects registers.
    addObject(m_supermeter, 0, d, field<PelkoData, SUPERMETER>([](auto& r, int, int) -> auto& { return r.superMeter; }),
              0, 0, nullptr, Tbx{1, 10, 0, kNone});
    // The debounced copy is a separate record with no parameter, so it has to be filled inside the
    // driver.
    addObject(m_debouncedsupermeter, 0, d,
              field<PelkoData, SUPERMETER>([](auto& r, int, int) -> auto& { return r.debouncedSuperMeter; }), 0, 0,
              nullptr, Tbx{0, 0, 0, kNone});
    // The root of the sound settings: channel blocks, speaker settings and the preset title hang
    // below it. It is queued with DSP_QUEUE, while the device setting uses SETTING_QUEUE.
    addObject(m_audiblepreset, 0, d,
              field<PelkoData, DEVICE_PRESET>([](auto& r, int, int) -> auto& { return r.audiblePreset; }), 0, 0,
              nullptr, Tbx{1, 7, 0, READ_CONFIGURATION | WRITE_CONFIGURATION | DSP_QUEUE});

    // The presets share one parameter number per kind, and the third Tbx field selects the preset:
    // user preset 2 is {1, 13, 2}, its fingerprint {1, 32, 2} and its title {1, 36, 2}.
    for (int i = 0; i < pelko::kUserPresets; ++i) {
        const auto u = static_cast<std::uint32_t>(i);
        addObject(m_userpreset, i, d,
                  field<PelkoData, DEVICE_PRESET>([](auto& r, int k, int) -> auto& { return r.userPreset[k]; }), i, 0,
                  nullptr, Tbx{1, 13, u, kNone});
        // The fingerprint is flagged for reading on connect, while the preset and its title carry
        // no flag at all.
        addObject(m_userpresetfingerprint, i, d,
                  field<PelkoData, unsigned int>([](auto& r, int k, int) -> auto& { return r.userPresetFingerprint[k]; }),
                  i, 0, nullptr, Tbx{1, 32, u, READ_ON_CONNECT});
        // A title needs an accessor pair, because the getter returns a newly made normalised title
        // and not a reference into the record.
        addObject(m_userpresettitle, i, d,
                  access<PelkoData, DEVICE_PRESET::TITLE>([](const PelkoData& r, int k, int) { return normalisedTitle(r.userPresetTitle[k]); },
                                 [](PelkoData& r, int k, int, const DEVICE_PRESET::TITLE& v) {
                                     // Normalising on the way in as well keeps one form in the
                                     // mirror, whatever form the caller passes.
                                     r.userPresetTitle[k] = normalisedTitle(v);
                                 }),
                  i, 0, nullptr, Tbx{1, 36, u, kNone});
    }
    // Same scheme as the user presets, with parameters 14, 33 and 37. The bound comes from the
    // factory table, so a row added there gets its three objects here without further change.
    for (int i = 0; i < static_cast<int>(pelko::kFactoryPresetRows); ++i) {
        const auto u = static_cast<std::uint32_t>(i);
        addObject(m_factorypreset, i, d,
                  field<PelkoData, DEVICE_PRESET>([](auto& r, int k, int) -> auto& { return r.factoryPreset[k]; }), i,
                  0, nullptr, Tbx{1, 14, u, kNone});
        // Flagged like the user preset fingerprints: read on connect, while the factory presets
        // and their titles are not.
        addObject(m_factorypresetfingerprint, i, d,
                  field<PelkoData, unsigned int>(
                      [](auto& r, int k, int) -> auto& { return r.factoryPresetFingerprint[k]; }),
                  i, 0, nullptr, Tbx{1, 33, u, READ_ON_CONNECT});
        addObject(m_factorypresettitle, i, d,
                  access<PelkoData, DEVICE_PRESET::TITLE>(
                      [](const PelkoData& r, int k, int) { return normalisedTitle(r.factoryPresetTitle[k]); },
                      [](PelkoData& r, int k, int, const DEVICE_PRESET::TITLE& v) {
                          // The factory titles pass through the same normalisation in both
                          // directions, so they can be compared with user titles on equal terms.
                          r.factoryPresetTitle[k] = normalisedTitle(v);
                      }),
                  i, 0, nullptr, Tbx{1, 37, u, kNone});
    }

    // Shorthand for the unsigned char fields that lie directly in PelkoData.
    const auto byte = [this](auto ref) { return field<PelkoData, unsigned char>(ref); };
    // Read with the configuration but not written with it, unlike the device setting and the
    // audible preset.
    addObject(m_fingerprint, 0, d,
              field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.fingerprint; }), 0, 0, nullptr,
              Tbx{1, 15, 0, READ_CONFIGURATION});
    addObject(m_resetcounter, 0, d, byte([](auto& r, int, int) -> auto& { return r.resetCounter; }), 0, 0, nullptr,
              Tbx{1, 16, 0, READ_ON_CONNECT});
    // This flag has a parameter, but nothing marks it for a connect read or for the configuration.
    addObject(m_dirty, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.dirty; }), 0, 0, nullptr,
              Tbx{1, 17, 0, kNone});
    addObject(m_serial, 0, d, field<PelkoData, SERIAL>([](auto& r, int, int) -> auto& { return r.serial; }), 0, 0,
              nullptr, Tbx{1, 28, 0, kNone});
    addObject(m_presetlistcomplete, 0, d, byte([](auto& r, int, int) -> auto& { return r.presetListComplete; }), 0, 0,
              nullptr, Tbx{1, 31, 0, READ_ON_CONNECT});
    // Both standby values are read from the one parameter.
    addObject(m_standbystate, 0, d, byte([](auto& r, int, int) -> auto& { return r.standbyState; }), 0, 0, nullptr,
              Tbx{1, 49, 0, READ_ON_CONNECT});
    addObject(m_debouncedstandbystate, 0, d, byte([](auto& r, int, int) -> auto& { return r.debouncedStandbyState; }),
              0, 0, nullptr, Tbx{1, 49, 0, READ_ON_CONNECT});
    // The one entry in either method that carries POLL; it is flagged for the connect read as
    // well.
    addObject(m_find, 0, d, field<PelkoData, FIND_PARAMS>([](auto& r, int, int) -> auto& { return r.find; }), 0, 0,
              nullptr, Tbx{1, 50, 0, READ_ON_CONNECT | POLL});
    addObject(m_watchdogclear, 0, d, byte([](auto& r, int, int) -> auto& { return r.watchdogClear; }), 0, 0, nullptr,
              Tbx{1, 51, 0, kNone});
    addObject(m_hardwarerevision, 0, d, byte([](auto& r, int, int) -> auto& { return r.hardwareRevision; }), 0, 0,
              nullptr, Tbx{1, 52, 0, READ_ON_CONNECT});
    addObject(m_hardwareid, 0, d, byte([](auto& r, int, int) -> auto& { return r.hardwareId; }), 0, 0, nullptr,
              Tbx{1, 53, 0, READ_ON_CONNECT});
    addObject(m_remotecontrol, 0, d, byte([](auto& r, int, int) -> auto& { return r.remoteControl; }), 0, 0, nullptr,
              Tbx{1, 54, 0, kNone});
    addObject(m_lockstate, 0, d, byte([](auto& r, int, int) -> auto& { return r.lockState; }), 0, 0, nullptr,
              Tbx{1, 55, 0, READ_ON_CONNECT});
    // Lock state, flags, lock and unlock have four separate fields and parameters, 55 to 58, all
    // flagged for the connect read.
    addObject(m_lockflags, 0, d, field<PelkoData, LOCKFLAGS>([](auto& r, int, int) -> auto& { return r.lockFlags; }), 0,
              0, nullptr, Tbx{1, 56, 0, READ_ON_CONNECT});
    addObject(m_lock, 0, d, field<PelkoData, unsigned short>([](auto& r, int, int) -> auto& { return r.lock; }), 0, 0,
              nullptr, Tbx{1, 57, 0, READ_ON_CONNECT});
    addObject(m_unlock, 0, d, field<PelkoData, unsigned short>([](auto& r, int, int) -> auto& { return r.unlock; }), 0,
              0, nullptr, Tbx{1, 58, 0, READ_ON_CONNECT});
    // As with the meter, the flags exist twice: this record has parameter 64, and the debounced
    // one has none.
    addObject(m_deviceflags, 0, d,
              field<PelkoData, DEVICEFLAGS>([](auto& r, int, int) -> auto& { return r.deviceFlags; }), 0, 0, nullptr,
              Tbx{1, 64, 0, kNone});
    addObject(m_debounceddeviceflags, 0, d,
              field<PelkoData, DEVICEFLAGS>([](auto& r, int, int) -> auto& { return r.debouncedDeviceFlags; }), 0, 0,
              nullptr, Tbx{0, 0, 0, kNone});
    // The title lives inside the audible preset, so its record is data.audiblePreset and its
    // parent is that object. Its own parameter, 65537, allows a rename to be queued without the
    // whole preset.
    addObject(m_presettitle, 0, data.audiblePreset,
              field<DEVICE_PRESET, DEVICE_PRESET::TITLE>([](auto& r, int, int) -> auto& { return r.title; }), 0, 0,
              m_audiblepreset[0], Tbx{1, 65537, 0, DSP_QUEUE});
    // Linked and bridged lie in PelkoData, outside both the device setting and the audible preset.
    // Those two records do not carry them, so they need the configuration flags themselves.
    addObject(m_linked, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.linked; }), 0, 0,
              nullptr, Tbx{1, 65538, 0, READ_CONFIGURATION | WRITE_CONFIGURATION});
    addObject(m_bridged, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.bridged; }), 0, 0,
              nullptr, Tbx{1, 65539, 0, READ_CONFIGURATION | WRITE_CONFIGURATION});
}

// Registers the values of the two channels as a tree: the channel block hangs under the audible
// preset, the speaker setting under the block, and the records and single values under one of
// these. A parent is always created before its children, because addObject takes the parent object
// itself. AddTBXDeviceObjects must have run before this, as the roots are read from its tables.
void PelkoDriver::AddTBXChannelObjects()
{
    // Accessors that work on p start at the audible preset, so they name channel[k] directly;
    // those given data start one level higher.
    DEVICE_PRESET& p = data.audiblePreset;
    DEVICE_SETTING& s = data.deviceSetting;
    // The load limits use this object in place of a parameter of their own, so m_devicesetting[0]
    // must already exist here.
    const auto settingObject = m_devicesetting[0]->object();

    QUIBEL_PELKO_CHANNEL_ACCESSORS

    for (int c = 0; c < 2; ++c) {
        const auto ch = static_cast<std::uint32_t>(c);
        // Two numbering schemes: rec moves channel 1 up by 0x100, so 0x2007 becomes 0x2107, while
        // one moves it up by 0x1000, so 0x30090 becomes 0x31090. A number given to one must stay
        // within 0x1000 of 0x30000, or channel 0 would run into the range of channel 1.
        const auto rec = [ch](std::uint32_t id) { return Tbx{1, id + 0x100 * ch, 0, DSP_QUEUE}; };
        const auto one = [ch](std::uint32_t id) { return Tbx{1, id + 0x1000 * ch, 0, DSP_QUEUE}; };
        // Used for the meter and flag values at the end of the loop.
        const Tbx local{0, 0, 0, kNone};

        // The whole channel of the audible preset. Level, mute, routing, the delay and both user
        // equalisers hang directly or indirectly below it.
        const auto block = addObject(
            m_outputchanpreset, c, data,
            field<PelkoData, OUTPUTCHAN_PRESET>([](auto& r, int k, int) -> auto& { return r.audiblePreset.channel[k]; }),
            c, 0, m_audiblepreset[0], Tbx{1, 9, 0, DSP_QUEUE});
        // The speaker part of the channel is a record of its own, so it can be set as a unit.
        // PelkoProperties.cpp reads and writes this object in raw form through setRaw and getRaw.
        const auto speaker = addObject(
            m_outputspeakersetting, c, p,
            field<DEVICE_PRESET, SPEAKER_SETTING>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker; }), c,
            0, block, rec(0x2007));
        // The load limits travel inside the device setting.
        addObject(m_loadmin, c, s,
                  field<DEVICE_SETTING, float>([](auto& r, int k, int) -> auto& { return k == 0 ? r.loadMin0 : r.loadMin1; }),
                  c, 0, m_devicesetting[0], settingObject);
        // The record has two named fields per limit and no array, hence the choice by channel:
        // channel 0 takes loadMax0, channel 1 takes loadMax1. The parent is the device setting, so
        // these limits are not part of a preset.
        addObject(m_loadmax, c, s,
                  field<DEVICE_SETTING, float>([](auto& r, int k, int) -> auto& { return k == 0 ? r.loadMax0 : r.loadMax1; }),
                  c, 0, m_devicesetting[0], settingObject);

        // A band is one PEQ_PRM record object with six single values below it.
        for (int i = 0; i < kUserEqBands; ++i) {
            // Flat position in the band tables: channel 1, band 0 lands directly after the last
            // band of channel 0. The lookup in PelkoProperties.cpp passes the same band count.
            const auto at = static_cast<std::size_t>(c * kUserEqBands + i);
            // Six consecutive numbers per band. Band 1 starts at 0x3004C, so its gain is 0x30050,
            // or 0x31050 on channel 1. The speaker bands start at 0x30064, 30 numbers on, so there
            // is room for five bands; a sixth would collide with them.
            const auto n = static_cast<std::uint32_t>(0x30046 + 6 * i);
            // Here the third Tbx field holds the band, so rec, which leaves it at 0, does not fit.
            // Channel 1, band 2 is {1, 0x2108, 2}.
            const auto band = addObject(
                m_outputusereqsetting, at, p,
                field<DEVICE_PRESET, PEQ_PRM>([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b]; }), c,
                i, block, Tbx{1, 0x2008 + 0x100 * ch, static_cast<std::uint32_t>(i), DSP_QUEUE});
            // Bypass, type and slope lie in one flags field, at positions 3, 0 and 4. They have
            // separate parameters, but replacing the whole field changes all three.
            const auto flags = [](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].flags; };
            addObject(m_outputusereqbypass, at, p, bit(flags, 3, 1), c, i, band, one(n));
            addObject(m_outputusereqtype, at, p, code(flags, 0, 7), c, i, band, one(n + 1));
            addObject(m_outputusereqslope, at, p, code(flags, 4, 3), c, i, band, one(n + 2));
            addObject(m_outputusereqfreq, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].frequency; }), c, i, band,
                      one(n + 3));
            addObject(m_outputusereqgain, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].gain; }), c, i, band,
                      one(n + 4));
            addObject(m_outputusereqquality, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].quality; }), c, i, band,
                      one(n + 5));
        }
        // Built like the user bands, but the records lie in the speaker setting. The parent is
        // therefore the speaker object, and these bands travel with it.
        for (int j = 0; j < kSpeakerEqBands; ++j) {
            // The stride is kSpeakerEqBands, not kUserEqBands; mixing them up would place the
            // bands of channel 1 wrongly.
            const auto at = static_cast<std::size_t>(c * kSpeakerEqBands + j);
            // Six bands fit: the sixth ends at 0x30064 + 35 = 0x30087, just before the high-pass
            // type at 0x30088.
            const auto n = static_cast<std::uint32_t>(0x30064 + 6 * j);
            // The raw speaker band functions in PelkoProperties.cpp work on these objects. Channel
            // 1, band 3 is {1, 0x2101, 3}.
            const auto band = addObject(
                m_outputspeakereqsetting, at, p,
                field<DEVICE_PRESET, PEQ_PRM>([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b]; }),
                c, j, speaker, Tbx{1, 0x2001 + 0x100 * ch, static_cast<std::uint32_t>(j), DSP_QUEUE});
            // Same flag positions as in the user bands, taken from the speaker record.
            const auto flags = [](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].flags; };
            addObject(m_outputspeakereqbypass, at, p, bit(flags, 3, 1), c, j, band, one(n));
            addObject(m_outputspeakereqtype, at, p, code(flags, 0, 7), c, j, band, one(n + 1));
            addObject(m_outputspeakereqslope, at, p, code(flags, 4, 3), c, j, band, one(n + 2));
            addObject(m_outputspeakereqfreq, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].frequency; }), c, j,
                      band, one(n + 3));
            addObject(m_outputspeakereqgain, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].gain; }), c, j, band,
                      one(n + 4));
            addObject(m_outputspeakereqquality, at, p,
                      flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].quality; }), c, j,
                      band, one(n + 5));
        }

        // Registered as a whole record; its bypass follows later, under the peak limiter.
        addObject(m_outputtemplimiter, c, p,
                  field<DEVICE_PRESET, TEMP_LIMITER_PRM>(
                      [](auto& r, int k, int) -> auto& { return r.channel[k].speaker.tempLimiter; }),
                  c, 0, speaker, rec(0x2005));
        addObject(m_outputfir, c, p,
                  field<DEVICE_PRESET, FIR_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.fir; }), c,
                  0, speaker, rec(0x2006));
        // The bypass is kept at position 7 of the FIR scale field, so overwriting scale as a whole
        // also sets the bypass. Its parent is the speaker setting, not the FIR record.
        addObject(m_outputfirbypass, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.fir.scale; }, 7, 1), c, 0, speaker,
                  one(0x3008C));
        // A whole record, yet numbered with one, so channel 1 uses 0x31000 and not a step of
        // 0x100.
        addObject(m_outputrouting, c, p,
                  field<DEVICE_PRESET, ROUTE_OC_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].routing; }),
                  c, 0, block, one(0x30000));

        // A channel has two delays: this one belongs to the speaker setting, and the one below
        // belongs to the channel itself.
        const auto xoverDelay = addObject(
            m_outputxoverdelay, c, p,
            field<DEVICE_PRESET, DELAY_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.delay; }), c,
            0, speaker, one(0x30002));
        // The bypass is position 0 of the delay record's own flags, so it changes with the record
        // although it has a separate parameter.
        addObject(m_outputxoverdelaybypass, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.delay.flags; }, 0, 1), c, 0,
                  xoverDelay, one(0x30001));
        // The bypass has a parameter of its own: a delay set also sets, and queues, it.
        xoverDelay->bypassSetter = [this, ch](bool bypass) { return setOutputXoverDelayBypass(ch, bypass); };
        // The channel delay sits under the block, so replacing the speaker setting leaves it
        // alone.
        const auto delay = addObject(
            m_outputdelay, c, p,
            field<DEVICE_PRESET, DELAY_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].delay; }), c, 0,
            block, one(0x30004));
        addObject(m_outputdelaybypass, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].delay.flags; }, 0, 1), c, 0, delay,
                  one(0x30003));
        // The same link between delay and bypass as for the crossover delay. The channel is
        // captured by value, because the callback is kept beyond this pass of the loop.
        delay->bypassSetter = [this, ch](bool bypass) { return setOutputDelayBypass(ch, bypass); };

        // The graphic equaliser record is the parent of its quality, switch, type and band values.
        const auto geq = addObject(
            m_outputgraphicseq, c, p,
            field<DEVICE_PRESET, GEQ_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq; }), c, 0,
            block, rec(0x2009));
        addObject(m_graphicEqQuality, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq.quality; }), c, 0, geq,
                  one(0x30007));
        // The switch is stored as a number. Every non-zero value reads as true, while a set writes
        // exactly 1 or 0, so a stored 5 reads as true and becomes 1 once true is written.
        addObject(m_graphicEqEnable, c, p,
                  access<DEVICE_PRESET, bool>(
                      [](const DEVICE_PRESET& r, int k, int) { return r.channel[k].graphicEq.eqSwitch != 0; },
                      [](DEVICE_PRESET& r, int k, int, const bool& v) { r.channel[k].graphicEq.eqSwitch = v ? 1 : 0; }),
                  c, 0, geq, one(0x30005));
        addObject(m_graphicEqType, c, p,
                  field<DEVICE_PRESET, unsigned char>([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq.type; }),
                  c, 0, geq, one(0x30006));
        // In this loop k is the band and c the channel; the lambdas call them b and cc because k
        // is taken.
        for (int k = 0; k < kGraphicEqBands; ++k) {
            const auto at = static_cast<std::size_t>(c * kGraphicEqBands + k);
            // Two numbers per band, bypass then gain: band 1 uses 0x3000A and 0x3000B, and channel
            // 1 adds 0x1000. The user bands begin at 0x30046, which leaves 62 numbers, enough for
            // 31 bands.
            const auto n = static_cast<std::uint32_t>(0x30008 + 2 * k);
            addObject(m_graphicEqBandBypass, at, p,
                      access<DEVICE_PRESET, bool>(
                          [](const DEVICE_PRESET& r, int cc, int b) {
                              // The band number is the bit position in bandFlags, so band 4 is
                              // read from bit 4.
                              return common::getonebit(r.channel[cc].graphicEq.bandFlags,
                                                       static_cast<std::uint16_t>(b))
                                     != 0;
                          },
                          [](DEVICE_PRESET& r, int cc, int b, const bool& v) {
                              // Works on the record in place, so the bits of the other bands keep
                              // their values.
                              common::setonebit(r.channel[cc].graphicEq.bandFlags, static_cast<std::uint16_t>(b),
                                                v ? 1 : 0);
                          }),
                      c, k, geq, one(n));
            // Unlike the bypass bits, the gains have an array element per band.
            addObject(m_graphicEqBandGain, at, p,
                      flt([](auto& r, int cc, int b) -> auto& { return r.channel[cc].graphicEq.bandGain[b]; }), c, k,
                      geq, one(n + 1));
        }

        // The filter record is kept as the parent, so that type and frequency can be set singly or
        // together through the record.
        const auto hipass = addObject(
            m_outputxoverhipass, c, p,
            field<DEVICE_PRESET, XOVER_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass; }),
            c, 0, speaker, rec(0x2002));
        addObject(m_outputxoverhipasstype, c, p,
                  lowByte([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass.type; }), c, 0, hipass,
                  one(0x30088));
        addObject(m_outputxoverhipassfreq, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass.frequency; }), c, 0, hipass,
                  one(0x30089));
        // The low-pass mirrors the high-pass, and its single values take the next two numbers,
        // 0x3008A and 0x3008B.
        const auto lopass = addObject(
            m_outputxoverlopass, c, p,
            field<DEVICE_PRESET, XOVER_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass; }),
            c, 0, speaker, rec(0x2003));
        addObject(m_outputxoverlopasstype, c, p,
                  lowByte([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass.type; }), c, 0, lopass,
                  one(0x3008A));
        addObject(m_outputxoverlopassfreq, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass.frequency; }), c, 0, lopass,
                  one(0x3008B));

        // Polarity uses position 0 of the speaker flags; mute uses position 0 of the channel
        // flags. These are different fields, so the two do not clash.
        addObject(m_outputpolarity, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.flags; }, 0, 1), c, 0, speaker,
                  one(0x3008E));
        // The flags field also holds the voltage limiter value, from position 1 on.
        addObject(m_outputmute, c, p, bit([](auto& r, int k, int) -> auto& { return r.channel[k].flags; }, 0, 1), c, 0,
                  block, one(0x3008F));
        addObject(m_outputlevel, c, p, flt([](auto& r, int k, int) -> auto& { return r.channel[k].level; }), c, 0, block,
                  one(0x30090));
        // Trim belongs to the speaker record and level to the channel, so exchanging the speaker
        // setting replaces the trim but keeps the level.
        addObject(m_outputtrim, c, p, flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.trim; }), c, 0,
                  speaker, one(0x30091));

        // Parent of the four peak limiter values, and of the temperature limiter bypass.
        const auto limiter = addObject(
            m_limiter, c, p,
            field<DEVICE_PRESET, PEAK_LIMITER_PRM>(
                [](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter; }),
            c, 0, speaker, rec(0x2004));
        addObject(m_outputpeaklimiterbypass, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.flags; }, 0, 1), c, 0,
                  limiter, one(0x30092));
        addObject(m_outputpeaklimiterthreshold, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.threshold; }), c, 0,
                  limiter, one(0x30093));
        addObject(m_outputpeaklimiterattacktime, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.attackTime; }), c, 0,
                  limiter, one(0x30094));
        addObject(m_outputpeaklimiterreleasetime, c, p,
                  flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.releaseTime; }), c, 0,
                  limiter, one(0x30095));
        // Under the peak limiter, whose record does not hold it: the notification stops there.
        addObject(m_outputtemplimiterbypass, c, p,
                  bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.tempLimiter.flags; }, 0, 1), c, 0,
                  limiter, one(0x30097));
        // The record holds the name as a fixed string, so a pair of conversions is needed, and a
        // read produces a new std::string.
        addObject(m_outputconfigdescription, c, p,
                  access<DEVICE_PRESET, std::string>(
                      [](const DEVICE_PRESET& r, int k, int) { return fromFixedString20(r.channel[k].speaker.name); },
                      [](DEVICE_PRESET& r, int k, int, const std::string& v) {
                          r.channel[k].speaker.name = toFixedString20(v);
                      }),
                  c, 0, speaker, one(0x30096));
        // Shares the channel flags with the mute at position 0 and therefore starts at position 1.
        // Its parent is the channel block, not the peak limiter.
        addObject(m_voltagelimiter, c, p, code([](auto& r, int k, int) -> auto& { return r.channel[k].flags; }, 1, 3), c,
                  0, block, one(0x30099));

        // Local values that other parts of the driver fill; they have no parameter of their own.
        addObject(m_inputvu, c, data.superMeter, meter([](auto& r, int k, int) -> auto& { return r.channel[k].inputLevel; }),
                  c, 0, m_supermeter[0], local);
        // The record passed is data.superMeter, the same one that m_supermeter[0] stands for, so
        // these values read the meter directly.
        addObject(m_outputvu, c, data.superMeter,
                  meter([](auto& r, int k, int) -> auto& { return r.channel[k].outputLevel; }), c, 0, m_supermeter[0],
                  local);
        // The accessor ignores its indices: input and output peak hold of both channels refer to
        // the one vuPeakHold record in PelkoData.
        addObject(m_inputvupeakhold, c, data,
                  field<PelkoData, VUPEAKHOLD>([](auto& r, int, int) -> auto& { return r.vuPeakHold; }), c, 0,
                  m_supermeter[0], local);
        addObject(m_outputvupeakhold, c, data,
                  field<PelkoData, VUPEAKHOLD>([](auto& r, int, int) -> auto& { return r.vuPeakHold; }), c, 0,
                  m_supermeter[0], local);
        // Channel flags have no parent and no parameter, so whichever code fills them must
        // announce the change on this object itself.
        addObject(m_channelflags, c, data,
                  field<PelkoData, CHANNELFLAGS>([](auto& r, int k, int) -> auto& { return r.channelFlags[k]; }), c, 0,
                  nullptr, local);
        // The debounced flags are kept in a separate array, so the raw flags can change without
        // touching them.
        addObject(m_debouncedchannelflags, c, data,
                  field<PelkoData, CHANNELFLAGS>([](auto& r, int k, int) -> auto& { return r.debouncedChannelFlags[k]; }),
                  c, 0, nullptr, local);
    }
}

} // namespace quibel::devices::pelko
