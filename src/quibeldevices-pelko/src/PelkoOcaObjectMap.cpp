// The object map of a network driver: every value of the mirror with its value object and
// the AES70 object that carries it. Most device values and every sub-value of a channel
// record are local; a changed sub-value is sent inside the smallest blob that holds it.

#include "PelkoDriverTemplates.h"

#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/OcaDriverObjects.h>

#include <quibeldevices-common/BitFields.h>

namespace quibel::devices::pelko {

namespace {

using common::DSP_QUEUE;
using common::READ_CONFIGURATION;
using common::READ_ON_CONNECT;
using common::WRITE_CONFIGURATION;
using detail::normalisedTitle;

// No flags: the object takes no part in the read on connect, in the configuration reads and writes
// or in the DSP queue.
constexpr std::uint32_t kNone = 0;
// Device-wide objects with a number of their own count up from here, kBase + 1 for the revision to
// kBase + 7 for the fingerprint. Many test objects share the bare kBase, so that number does not
// identify one value.
constexpr std::uint32_t kBase = 10000;
// Number 0 addresses no AES70 object.
constexpr std::uint32_t kLocal = 0;

// The amplifier cannot tell the presets apart (they share one number and carry no index):
// they exchange nothing, and a read leaves the driver's preset as it is.
class LocalPresetObject final : public BlobObjectT<PelkoData, DEVICE_PRESET> {
public:
    using BlobObjectT::BlobObjectT;
    // Reads report success and leave the mirror untouched, so a pass over a list of objects can
    // include a preset without overwriting the driver's copy.
    common::ObjectStatus ReadAsync() override { return common::OK; }
    common::ObjectStatus ReadSync() override { return common::OK; }
    common::ObjectStatus SendAsync() override { return common::OK; }
    common::ObjectStatus SendSync() override
    {
        // Nothing goes out, so the pending mark has to be dropped here; otherwise the preset would
        // go on counting as unsent after a send that reported success.
        writePending = false;
        return common::OK;
    }
    // False because no bytes were fetched; the preset in the mirror stays the valid one.
    bool fetch() override { return false; }
};

// Lets a class template travel as an ordinary argument. The add lambda takes a value of this empty
// struct and asks its type for the class over the root and value type found at that call.
template <template <typename, typename> class Class>
struct Template {
    // Blob{} with root PelkoData and type DEVICE_SETTING gives BlobObjectT<PelkoData,
    // DEVICE_SETTING>.
    template <typename Root, typename T>
    using type = Class<Root, T>;
};
// The counterpart for a device class whose types are already settled. It accepts the same two
// parameters, so that add can treat both kinds alike.
template <typename Class>
struct Fixed {
    // Root and value type are ignored: Fixed<GainObjectT> gives GainObjectT whatever the accessors
    // return.
    template <typename, typename>
    using type = Class;
};

using Blob = Template<BlobObjectT>;
using Test = Template<TestObjectT>;

// A fixed-width text record shown to a label object as text.
template <typename Record>
std::string recordText(const Record& record)
{
    // A record filled to its last byte has no NUL; the read then stops at the record's width.
    return detail::TextForm<Record>::out(record);
}

} // namespace

// Makes the device object of kind K over the value's root and type, then binds it (the recipe
// of addObject); a value shared with another object passes that one instead.
#define QUIBEL_PELKO_OCA_ADD                                                                                     \
    [this](auto kind, auto& table, std::size_t at, auto& root, auto accessors, int i1, int i2,                 \
           const std::shared_ptr<common::IVariableObject>& parent, std::uint32_t number, std::uint32_t flags) {   \
        using Root = std::remove_reference_t<decltype(root)>;                                                    \
        using T = std::decay_t<decltype(accessors.get(root, 0, 0))>;                                             \
        using Device = typename decltype(kind)::template type<Root, T>;                                          \
        auto device = std::make_shared<Device>(root, m_sessionId, number, flags, i1, i2);                        \
        return addObject(table, at, root, std::move(accessors), i1, i2, parent, std::move(device));             \
    }

// Binds the device-wide values to the mirror. Parents have to be made before their children: the
// setting before its name and presets, the audible preset before its title. It also has to run
// before AddOCAChannelObjects, which takes m_audiblepreset[0] and m_supermeter[0] as parents;
// addObject skips an empty parent silently, so a wrong order would leave those values outside the
// tree.
void PelkoDriver::AddOCADeviceObjects()
{
    // The setting lies inside the mirror, so objects rooted at d and at s work on the same bytes.
    // A value's root must match the one its accessors are written for, which addObject checks at
    // compile time.
    PelkoData& d = data;
    DEVICE_SETTING& s = data.deviceSetting;
    // The lambda takes the value type from what the getter returns, so choosing another field type
    // in a call also changes the device class that is made.
    const auto add = QUIBEL_PELKO_OCA_ADD;

    // The protocol gets the local number, as it is a matter of the driver and not of an AES70
    // object.
    add(Test{}, m_pelkoprotocol, 0, d, field<PelkoData, PELKOPROTOCOL>([](auto& r, int, int) -> auto& { return r.protocol; }),
        0, 0, nullptr, kLocal, kNone);

    // The two labels hold text; their accessors convert to and from the 64-byte records.
    const auto labelOf = [this](auto ref) {
        // This form of access names no place, so a write through a label reports the whole
        // PelkoData as written when saved files are marked, not just the record.
        return access<PelkoData, std::string>(
            [ref](const PelkoData& r, int, int) { return recordText(ref(r)); },
            [ref](PelkoData& r, int, int, const std::string& v) {
                // The record type is taken from the reference, so its own width decides where text
                // is cut. Shorter text leaves zeros behind it, and no byte of the former text
                // survives.
                ref(r) = detail::TextForm<std::decay_t<decltype(ref(r))>>::in(v);
            });
    };
    // Gives the label object its own text accessors after add has bound the value object to the
    // raw record: two views of the same bytes. The value must hold a device object over PelkoData
    // and std::string, as WorkerLabelObjectT is; for another class the cast yields null.
    const auto bindLabel = [](const auto& value, auto accessors) {
        auto label = std::dynamic_pointer_cast<common::IObjectT<PelkoData, std::string>>(value->object());
        label->getter = std::move(accessors.get);
        label->setter = std::move(accessors.set);
    };
    // The revision is wanted as soon as a connection stands, hence the read flag; the serial
    // further down is bound the same way but without it.
    bindLabel(add(Fixed<WorkerLabelObjectT>{}, m_revision, 0, d,
                  field<PelkoData, REVISION>([](auto& r, int, int) -> auto& { return r.revision; }), 0, 0, nullptr,
                  kBase + 1, READ_ON_CONNECT),
              labelOf([](auto& r) -> auto& { return r.revision; }));
    // Uptime is also read on connect, through a sensor object that holds an unsigned 32-bit
    // number.
    add(Fixed<Uint32SensorObjectT>{}, m_uptime, 0, d,
        field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.uptime; }), 0, 0, nullptr, kBase + 3,
        READ_ON_CONNECT);
    add(Blob{}, m_logicscreen, 0, d, field<PelkoData, LOGIC_SCREEN>([](auto& r, int, int) -> auto& { return r.logicScreen; }),
        0, 0, nullptr, kBase, kNone);
    add(Test{}, m_parser, 0, d, field<PelkoData, unsigned char>([](auto& r, int, int) -> auto& { return r.parser; }), 0, 0,
        nullptr, kBase, kNone);
    add(Test{}, m_key, 0, d, field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.key; }), 0, 0,
        nullptr, kBase, kNone);

    // The name and the GPI presets travel inside the device-setting blob.
    const auto setting = add(Blob{}, m_devicesetting, 0, d,
                             field<PelkoData, DEVICE_SETTING>([](auto& r, int, int) -> auto& { return r.deviceSetting; }),
                             0, 0, nullptr, kBase + 4, kNone);
    // Handed to the values that have no device object of their own. Changing one of them makes
    // setProperty queue this blob, so the whole setting is sent. The list of objects gets the same
    // pointer again for each value that shares it.
    const auto settingObject = setting->object();
    // The root is the setting itself, while the shared blob is rooted at the whole mirror; both
    // reach the same name bytes.
    addObject(m_devicename, 0, s,
              field<DEVICE_SETTING, DEVICE_SETTING::NAME>([](auto& r, int, int) -> auto& { return r.name; }), 0, 0,
              setting, settingObject);
    // The preset values share one stored type, a signed 16-bit number, and differ in the field
    // that ref names.
    const auto presetField = [this](auto ref) { return field<DEVICE_SETTING, std::int16_t>(ref); };
    // Loading shares presetNumber with storing. What tells them apart is the callback set below,
    // and that this one is a child of the setting.
    const auto load = add(Test{}, m_loadpreset, 0, s,
                          presetField([](auto& r, int, int) -> auto& { return r.presetNumber; }), 0, 0, setting, kBase,
                          kNone);
    // Storing is no change of the device setting: it is nobody's child.
    const auto store = add(Test{}, m_storepreset, 0, s,
                           presetField([](auto& r, int, int) -> auto& { return r.presetNumber; }), 0, 0, nullptr,
                           kBase, kNone);
    // The initial preset has its own field, so setting it does not disturb the number used for
    // loading and storing.
    const auto initial = add(Test{}, m_initialpreset, 0, s,
                             presetField([](auto& r, int, int) -> auto& { return r.initialPreset; }), 0, 0, setting,
                             kBase, kNone);
    // The input number is the table slot and also index1, which the accessors receive as i: input
    // 1 reads and writes gpiPreset[1].
    for (int input = 0; input < 2; ++input)
        addObject(m_gpipreset, static_cast<std::size_t>(input), s,
                  presetField([](auto& r, int i, int) -> auto& { return r.gpiPreset[i]; }), input, 0, setting,
                  settingObject);
    // Has to follow the loop above, as the two GPI slots are empty until then. The values keep a
    // plain pointer to the driver.
    for (const auto& preset : {load, store, initial, m_gpipreset[0], m_gpipreset[1]})
        preset->driver = this;
    // The two callbacks copy in opposite directions: loading takes the stored preset at the index
    // into the audible one, storing takes the audible preset to that index.
    load->presetIndexCallback = [this](int index) { transferDevicePresetToAudiblePreset(index); };
    store->presetIndexCallback = [this](int index) { transferAudiblePresetToDevicePreset(index); };

    // The actuator's Setting is true for any standby byte but 0; true is written as 1.
    const auto standby = add(Fixed<BooleanActuatorObjectT>{}, m_standby, 0, s,
                             field<DEVICE_SETTING, unsigned char>([](auto& r, int, int) -> auto& { return r.standby; }),
                             0, 0, setting, kBase, kNone);
    {
        // The value object keeps showing the raw byte while the actuator sees a bool: a byte of 3
        // reads as 3 through m_standby and as true through the actuator. A write of true then
        // leaves 1.
        const auto on = access<DEVICE_SETTING, bool>(
            [](const DEVICE_SETTING& r, int, int) { return r.standby != 0; },
            [](DEVICE_SETTING& r, int, int, const bool& v) { r.standby = v ? 1 : 0; });
        // The device object made by add is reached through its bool interface, since the accessors
        // bound to the value object handle unsigned char.
        auto actuator = std::dynamic_pointer_cast<common::IObjectT<DEVICE_SETTING, bool>>(standby->object());
        actuator->getter = on.get;
        actuator->setter = on.set;
    }
    // The temperature lies in the setting record but is a reading, so it has no parent there,
    // unlike the name or the standby byte.
    add(Test{}, m_airtemp, 0, s, field<DEVICE_SETTING, float>([](auto& r, int, int) -> auto& { return r.airTemperature; }),
        0, 0, nullptr, kBase, kNone);
    // The meter block is the parent of the level and peak-hold values that AddOCAChannelObjects
    // adds.
    add(Fixed<SuperMeterGetReadingObjectT>{}, m_supermeter, 0, d,
        field<PelkoData, SUPERMETER>([](auto& r, int, int) -> auto& { return r.superMeter; }), 0, 0, nullptr,
        kBase + 6, kNone);
    // The debounced copy is a second record in the mirror with the local number, so it can differ
    // from the last reading without being exchanged.
    add(Fixed<SuperMeterGetReadingObjectT>{}, m_debouncedsupermeter, 0, d,
        field<PelkoData, SUPERMETER>([](auto& r, int, int) -> auto& { return r.debouncedSuperMeter; }), 0, 0, nullptr,
        kLocal, kNone);
    // Root of the tree for the channel records: a channel block hangs under it, and the speaker
    // setting under that block.
    add(Blob{}, m_audiblepreset, 0, d,
        field<PelkoData, DEVICE_PRESET>([](auto& r, int, int) -> auto& { return r.audiblePreset; }), 0, 0, nullptr,
        kBase + 5, kNone);

    const auto title = [this](auto ref) {
        // Titles are normalised on reading as well as on writing, so bytes behind the first NUL
        // cannot make two equal titles differ: "Rock", NUL, "xyz" reads as "Rock" followed by
        // zeros. The index k picks the preset.
        return access<PelkoData, DEVICE_PRESET::TITLE>(
            [ref](const PelkoData& r, int k, int) { return normalisedTitle(ref(r)[k]); },
            [ref](PelkoData& r, int k, int, const DEVICE_PRESET::TITLE& v) { ref(r)[k] = normalisedTitle(v); });
    };
    const auto local = Fixed<LocalPresetObject>{};
    // A user preset has three values side by side, the record, its fingerprint and its title. All
    // use i as slot and as index1, so the same index reaches matching entries in the three arrays.
    for (int i = 0; i < kUserPresets; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The preset uses the local class, so neither a read nor a send of this object exchanges
        // its contents.
        add(local, m_userpreset, at, d,
            field<PelkoData, DEVICE_PRESET>([](auto& r, int k, int) -> auto& { return r.userPreset[k]; }), i, 0, nullptr,
            kBase, kNone);
        add(Test{}, m_userpresetfingerprint, at, d,
            field<PelkoData, unsigned int>([](auto& r, int k, int) -> auto& { return r.userPresetFingerprint[k]; }), i,
            0, nullptr, kBase, kNone);
        add(Test{}, m_userpresettitle, at, d, title([](auto& r) -> auto& { return r.userPresetTitle; }), i, 0, nullptr,
            kBase, kNone);
    }
    // The bound comes from the factory table. The three value tables need at least that many
    // slots, because addObject stores through at(), which throws beyond the end.
    for (int i = 0; i < static_cast<int>(kFactoryPresetRows); ++i) {
        const auto at = static_cast<std::size_t>(i);
        add(local, m_factorypreset, at, d,
            field<PelkoData, DEVICE_PRESET>([](auto& r, int k, int) -> auto& { return r.factoryPreset[k]; }), i, 0,
            nullptr, kBase, kNone);
        add(Test{}, m_factorypresetfingerprint, at, d,
            field<PelkoData, unsigned int>([](auto& r, int k, int) -> auto& { return r.factoryPresetFingerprint[k]; }),
            i, 0, nullptr, kBase, kNone);
        add(Test{}, m_factorypresettitle, at, d, title([](auto& r) -> auto& { return r.factoryPresetTitle; }), i, 0,
            nullptr, kBase, kNone);
    }

    // Shorthand for the one-byte state values below; ref names the byte in the mirror.
    const auto byte = [this](auto ref) { return field<PelkoData, unsigned char>(ref); };
    // The fingerprint takes part in both directions of a configuration transfer, so it carries the
    // read and the write flag.
    add(Fixed<Uint32SensorObjectT>{}, m_fingerprint, 0, d,
        field<PelkoData, unsigned int>([](auto& r, int, int) -> auto& { return r.fingerprint; }), 0, 0, nullptr,
        kBase + 7, READ_CONFIGURATION | WRITE_CONFIGURATION);
    add(Test{}, m_resetcounter, 0, d, byte([](auto& r, int, int) -> auto& { return r.resetCounter; }), 0, 0, nullptr,
        kBase, kNone);
    add(Test{}, m_dirty, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.dirty; }), 0, 0, nullptr,
        kBase, kNone);
    // The serial is a fixed-width record shown as text, bound like the revision.
    bindLabel(add(Fixed<WorkerLabelObjectT>{}, m_serial, 0, d,
                  field<PelkoData, SERIAL>([](auto& r, int, int) -> auto& { return r.serial; }), 0, 0, nullptr,
                  kBase + 2, kNone),
              labelOf([](auto& r) -> auto& { return r.serial; }));
    add(Test{}, m_presetlistcomplete, 0, d, byte([](auto& r, int, int) -> auto& { return r.presetListComplete; }), 0, 0,
        nullptr, kBase, kNone);
    add(Test{}, m_standbystate, 0, d, byte([](auto& r, int, int) -> auto& { return r.standbyState; }), 0, 0, nullptr,
        kBase, kNone);
    // Set by the debounce step only; never reaches the amplifier.
    add(Test{}, m_debouncedstandbystate, 0, d, byte([](auto& r, int, int) -> auto& { return r.debouncedStandbyState; }), 0,
        0, nullptr, kLocal, kNone);
    add(Test{}, m_find, 0, d, field<PelkoData, FIND_PARAMS>([](auto& r, int, int) -> auto& { return r.find; }), 0, 0,
        nullptr, kBase, kNone);
    add(Test{}, m_watchdogclear, 0, d, byte([](auto& r, int, int) -> auto& { return r.watchdogClear; }), 0, 0, nullptr,
        kBase, kNone);
    add(Test{}, m_hardwarerevision, 0, d, byte([](auto& r, int, int) -> auto& { return r.hardwareRevision; }), 0, 0,
        nullptr, kBase, kNone);
    add(Test{}, m_hardwareid, 0, d, byte([](auto& r, int, int) -> auto& { return r.hardwareId; }), 0, 0, nullptr, kBase,
        kNone);
    add(Test{}, m_remotecontrol, 0, d, byte([](auto& r, int, int) -> auto& { return r.remoteControl; }), 0, 0, nullptr,
        kBase, kNone);
    add(Test{}, m_lockstate, 0, d, byte([](auto& r, int, int) -> auto& { return r.lockState; }), 0, 0, nullptr, kBase,
        kNone);
    add(Test{}, m_lockflags, 0, d, field<PelkoData, LOCKFLAGS>([](auto& r, int, int) -> auto& { return r.lockFlags; }), 0,
        0, nullptr, kBase, kNone);
    add(Test{}, m_lock, 0, d, field<PelkoData, unsigned short>([](auto& r, int, int) -> auto& { return r.lock; }), 0, 0,
        nullptr, kBase, kNone);
    add(Test{}, m_unlock, 0, d, field<PelkoData, unsigned short>([](auto& r, int, int) -> auto& { return r.unlock; }), 0,
        0, nullptr, kBase, kNone);
    // The flags as reported; the debounced copy that follows is a separate field with the local
    // number.
    add(Test{}, m_deviceflags, 0, d,
        field<PelkoData, DEVICEFLAGS>([](auto& r, int, int) -> auto& { return r.deviceFlags; }), 0, 0, nullptr, kBase,
        kNone);
    add(Test{}, m_debounceddeviceflags, 0, d,
        field<PelkoData, DEVICEFLAGS>([](auto& r, int, int) -> auto& { return r.debouncedDeviceFlags; }), 0, 0, nullptr,
        kLocal, kNone);
    // Rooted at the audible preset, and a plain field: unlike the stored user and factory titles
    // it is not normalised, so bytes behind a NUL are kept and compared.
    add(Test{}, m_presettitle, 0, data.audiblePreset,
        field<DEVICE_PRESET, DEVICE_PRESET::TITLE>([](auto& r, int, int) -> auto& { return r.title; }), 0, 0,
        m_audiblepreset[0], kBase, kNone);
    add(Test{}, m_linked, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.linked; }), 0, 0, nullptr,
        kBase, kNone);
    add(Test{}, m_bridged, 0, d, field<PelkoData, bool>([](auto& r, int, int) -> auto& { return r.bridged; }), 0, 0,
        nullptr, kBase, kNone);
}

// Builds the same tree for both channels on the audible preset. Records with a number of their own
// become blobs, and the values inside them become local objects that name a blob as carrier. A set
// writes the mirror, then pushChange queues the local object and its carrier, and the carrier
// takes the bytes to the amplifier. A carrier therefore has to exist before its sub-values.
void PelkoDriver::AddOCAChannelObjects()
{
    // Records inside a channel are rooted at the audible preset, so their accessors start at
    // channel[k]; the channel block itself is rooted at the whole mirror.
    DEVICE_PRESET& p = data.audiblePreset;
    const auto add = QUIBEL_PELKO_OCA_ADD;
    // A sub-value: a local object whose change also queues the blob that carries its bytes.
    const auto sub = [this](auto& table, std::size_t at, auto& root, auto accessors, int c, int b,
                            const std::shared_ptr<common::IVariableObject>& parent,
                            const std::shared_ptr<common::IObject>& carrier) {
        using Root = std::remove_reference_t<decltype(root)>;
        using T = std::decay_t<decltype(accessors.get(root, 0, 0))>;
        // Number 0 means the object sends nothing itself. The carrier is what pushChange finds
        // through CarriedValue; it must hold the bytes the accessors write, or a change would stay
        // in the driver.
        auto device = std::make_shared<detail::CarriedTestObjectT<Root, T>>(root, m_sessionId, kLocal, DSP_QUEUE, c,
                                                                            b, carrier);
        // The tree parent and the carrier are separate arguments and may differ, as for the FIR
        // and thermal-limiter bypasses.
        return addObject(table, at, root, std::move(accessors), c, b, parent, std::move(device));
    };

    // Brings in flt, bit, code, lowByte and meter as local lambdas, so it must stand inside this
    // member and before their first use.
    QUIBEL_PELKO_CHANNEL_ACCESSORS

    for (int c = 0; c < 2; ++c) {
        // The channel as an unsigned slot for tables with one entry per channel; the accessors get
        // the signed c.
        const auto ch = static_cast<std::size_t>(c);
        // Channel 0 starts at 30000 and channel 1 at 31000. The offsets added below must stay
        // distinct within a channel and below 1000.
        const auto base = static_cast<std::uint32_t>((c + 30) * 1000);
        // Yields the device object bound to a value, which serves as carrier for the values inside
        // it.
        const auto carrierOf = [](const auto& value) { return value->object(); };

        // The largest blob of a channel. It carries the values that lie in no smaller numbered
        // record, such as the routing and the voltage limiter.
        const auto block = add(
            Blob{}, m_outputchanpreset, ch, data,
            field<PelkoData, OUTPUTCHAN_PRESET>([](auto& r, int k, int) -> auto& { return r.audiblePreset.channel[k]; }),
            c, 0, m_audiblepreset[0], base + 4, DSP_QUEUE);
        // Lies inside the channel block but has its own number, so a change in the speaker part
        // need not send the whole channel.
        const auto speaker = add(
            Blob{}, m_outputspeakersetting, ch, p,
            field<DEVICE_PRESET, SPEAKER_SETTING>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker; }), c,
            0, block, base + 5, DSP_QUEUE);

        // Band numbers run upwards from base + 6 and the high-pass holds base + 12, so more than
        // six bands would collide with it.
        for (int i = 0; i < kUserEqBands; ++i) {
            // Channel by channel, band by band, the order slotAt expects: channel 1, band 0 is
            // slot kUserEqBands.
            const auto at = static_cast<std::size_t>(c * kUserEqBands + i);
            const auto band = add(
                Blob{}, m_outputusereqsetting, at, p,
                field<DEVICE_PRESET, PEQ_PRM>([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b]; }), c,
                i, block, base + 6 + static_cast<std::uint32_t>(i), DSP_QUEUE);
            const auto blob = carrierOf(band);
            // One word holds three values: type in bits 0 to 2, bypass in bit 3, slope in bits 4
            // and 5. Flags of 0x2D read as type 5, bypass on, slope 2; setting the slope to 1
            // gives 0x1D and leaves the other two alone.
            const auto flags = [](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].flags; };
            // The arguments after ref are the shift and then the mask before shifting, so 3, 1
            // means the single bit 3.
            sub(m_outputusereqbypass, at, p, bit(flags, 3, 1), c, i, band, blob);
            sub(m_outputusereqtype, at, p, code(flags, 0, 7), c, i, band, blob);
            sub(m_outputusereqslope, at, p, code(flags, 4, 3), c, i, band, blob);
            sub(m_outputusereqfreq, at, p,
                flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].frequency; }), c, i, band, blob);
            sub(m_outputusereqgain, at, p, flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].gain; }),
                c, i, band, blob);
            sub(m_outputusereqquality, at, p,
                flt([](auto& r, int k, int b) -> auto& { return r.channel[k].userEq[b].quality; }), c, i, band, blob);
        }
        // The amplifier's numbers of the speaker-EQ bands are not known: a band travels inside
        // the speaker-setting blob.
        const auto speakerBlob = carrierOf(speaker);
        // Same slot order as the user bands, with the speaker-EQ band count as the stride. The
        // functions that look a slot up must use the same count.
        for (int j = 0; j < kSpeakerEqBands; ++j) {
            const auto at = static_cast<std::size_t>(c * kSpeakerEqBands + j);
            // The band is itself a carried value. Its members hang under it in the tree but name
            // the speaker blob as carrier, since the band object has no number to send with.
            const auto band = sub(
                m_outputspeakereqsetting, at, p,
                field<DEVICE_PRESET, PEQ_PRM>([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b]; }),
                c, j, speaker, speakerBlob);
            // The same bit layout as in the user EQ, in the speaker record's own flags word.
            const auto flags = [](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].flags; };
            sub(m_outputspeakereqbypass, at, p, bit(flags, 3, 1), c, j, band, speakerBlob);
            sub(m_outputspeakereqtype, at, p, code(flags, 0, 7), c, j, band, speakerBlob);
            sub(m_outputspeakereqslope, at, p, code(flags, 4, 3), c, j, band, speakerBlob);
            sub(m_outputspeakereqfreq, at, p,
                flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].frequency; }), c, j, band,
                speakerBlob);
            sub(m_outputspeakereqgain, at, p,
                flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].gain; }), c, j, band,
                speakerBlob);
            sub(m_outputspeakereqquality, at, p,
                flt([](auto& r, int k, int b) -> auto& { return r.channel[k].speaker.eq[b].quality; }), c, j, band,
                speakerBlob);
        }

        // Kept in a variable because its blob also carries the bypass that is added under the peak
        // limiter further down.
        const auto thermal = add(Blob{}, m_outputtemplimiter, ch, p,
                                 field<DEVICE_PRESET, TEMP_LIMITER_PRM>(
                                     [](auto& r, int k, int) -> auto& { return r.channel[k].speaker.tempLimiter; }),
                                 c, 0, speaker, base + 15, DSP_QUEUE);
        const auto fir = add(
            Blob{}, m_outputfir, ch, p,
            field<DEVICE_PRESET, FIR_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.fir; }), c, 0,
            speaker, base + 16, DSP_QUEUE);
        // The bypass is bit 7 of the scale field, whose other bits are kept: 0x85 reads as
        // bypassed, and clearing the bypass leaves 0x05. Its parent is the speaker, but the FIR
        // blob carries it.
        sub(m_outputfirbypass, ch, p, bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.fir.scale; }, 7, 1),
            c, 0, speaker, carrierOf(fir));
        // Routing lies beside the speaker record and has no number of its own, so the channel
        // block is the smallest blob that holds it.
        sub(m_outputrouting, ch, p,
            field<DEVICE_PRESET, ROUTE_OC_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].routing; }), c, 0,
            block, carrierOf(block));

        // A channel has two delay records of the same type: this one in the speaker setting, and
        // one directly in the channel. Their numbers, parents and carriers must not be mixed up,
        // as the compiler would accept either.
        const auto xoverDelay = add(
            Blob{}, m_outputxoverdelay, ch, p,
            field<DEVICE_PRESET, DELAY_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.delay; }), c,
            0, speaker, base + 19, DSP_QUEUE);
        sub(m_outputxoverdelaybypass, ch, p,
            bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.delay.flags; }, 0, 1), c, 0, xoverDelay,
            carrierOf(xoverDelay));
        // The channel's own delay, a child of the block. Its bypass is bit 0 of its flags, as in
        // the speaker delay.
        const auto delay = add(
            Blob{}, m_outputdelay, ch, p,
            field<DEVICE_PRESET, DELAY_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].delay; }), c, 0, block,
            base + 18, DSP_QUEUE);
        sub(m_outputdelaybypass, ch, p, bit([](auto& r, int k, int) -> auto& { return r.channel[k].delay.flags; }, 0, 1),
            c, 0, delay, carrierOf(delay));

        // The switch, type, quality and band values of the graphic EQ all travel in this one blob,
        // so changing a single band gain sends the whole record.
        const auto geq = add(
            Blob{}, m_outputgraphicseq, ch, p,
            field<DEVICE_PRESET, GEQ_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq; }), c, 0,
            block, base + 17, DSP_QUEUE);
        const auto geqBlob = carrierOf(geq);
        sub(m_graphicEqQuality, ch, p, flt([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq.quality; }), c,
            0, geq, geqBlob);
        // Any switch value but 0 reads as on, and a write stores 1 or 0. These accessors name no
        // place, so a write reports the whole preset to the marks of the saved files.
        sub(m_graphicEqEnable, ch, p,
            access<DEVICE_PRESET, bool>(
                [](const DEVICE_PRESET& r, int k, int) { return r.channel[k].graphicEq.eqSwitch != 0; },
                [](DEVICE_PRESET& r, int k, int, const bool& v) { r.channel[k].graphicEq.eqSwitch = v ? 1 : 0; }),
            c, 0, geq, geqBlob);
        sub(m_graphicEqType, ch, p,
            field<DEVICE_PRESET, unsigned char>([](auto& r, int k, int) -> auto& { return r.channel[k].graphicEq.type; }),
            c, 0, geq, geqBlob);
        // Here k is the band, while in the accessors above k is the channel; the ones inside this
        // loop call the channel cc and the band b.
        for (int k = 0; k < kGraphicEqBands; ++k) {
            // Slot order by channel and then band, with kGraphicEqBands as the stride.
            const auto at = static_cast<std::size_t>(c * kGraphicEqBands + k);
            sub(m_graphicEqBandBypass, at, p,
                access<DEVICE_PRESET, bool>(
                    [](const DEVICE_PRESET& r, int cc, int b) {
                        // The band number picks the bit, so bandFlags needs a bit for each band.
                        // The comparison with 0 turns the helper's result into a bool.
                        return common::getonebit(r.channel[cc].graphicEq.bandFlags, static_cast<std::uint16_t>(b)) != 0;
                    },
                    [](DEVICE_PRESET& r, int cc, int b, const bool& v) {
                        // Changes the one bit of band b; the bypasses of the other bands share the
                        // same field and must survive.
                        common::setonebit(r.channel[cc].graphicEq.bandFlags, static_cast<std::uint16_t>(b), v ? 1 : 0);
                    }),
                c, k, geq, geqBlob);
            sub(m_graphicEqBandGain, at, p,
                flt([](auto& r, int cc, int b) -> auto& { return r.channel[cc].graphicEq.bandGain[b]; }), c, k, geq,
                geqBlob);
        }

        // High-pass and low-pass are two records of one type, told apart by field and number; both
        // hang under the speaker.
        const auto hipass = add(
            Blob{}, m_outputxoverhipass, ch, p,
            field<DEVICE_PRESET, XOVER_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass; }), c,
            0, speaker, base + 12, DSP_QUEUE);
        // Reading takes the low byte and writing replaces the whole field: 0x0112 reads as 0x12,
        // and writing 0x12 back leaves 0x0012. This differs from the bit fields, which keep their
        // neighbours.
        sub(m_outputxoverhipasstype, ch, p,
            lowByte([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass.type; }), c, 0, hipass,
            carrierOf(hipass));
        sub(m_outputxoverhipassfreq, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.hipass.frequency; }), c, 0, hipass,
            carrierOf(hipass));
        const auto lopass = add(
            Blob{}, m_outputxoverlopass, ch, p,
            field<DEVICE_PRESET, XOVER_PRM>([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass; }), c,
            0, speaker, base + 13, DSP_QUEUE);
        sub(m_outputxoverlopasstype, ch, p,
            lowByte([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass.type; }), c, 0, lopass,
            carrierOf(lopass));
        sub(m_outputxoverlopassfreq, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.lopass.frequency; }), c, 0, lopass,
            carrierOf(lopass));

        // Polarity is a single on/off bit, so it can use the mute class. It has its own number and
        // therefore names no carrier.
        add(Fixed<MuteObjectT>{}, m_outputpolarity, ch, p,
            bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.flags; }, 0, 1), c, 0, speaker, base + 3,
            DSP_QUEUE);
        // Bit 0 of the channel flags; the voltage limiter sits in bits 1 and 2 of the same word,
        // so the write has to keep the other bits.
        add(Fixed<MuteObjectT>{}, m_outputmute, ch, p, bit([](auto& r, int k, int) -> auto& { return r.channel[k].flags; }, 0, 1),
            c, 0, block, base + 2, DSP_QUEUE);
        // The level lies in the channel record and the trim below in the speaker record, hence
        // their different parents.
        add(Fixed<GainObjectT>{}, m_outputlevel, ch, p, flt([](auto& r, int k, int) -> auto& { return r.channel[k].level; }),
            c, 0, block, base + 0, DSP_QUEUE);
        add(Fixed<GainObjectT>{}, m_outputtrim, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.trim; }), c, 0, speaker, base + 1,
            DSP_QUEUE);

        // The peak limiter's blob carries its bypass, threshold and two times, which also hang
        // under it in the tree.
        const auto limiter = add(Blob{}, m_limiter, ch, p,
                                 field<DEVICE_PRESET, PEAK_LIMITER_PRM>(
                                     [](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter; }),
                                 c, 0, speaker, base + 14, DSP_QUEUE);
        const auto limiterBlob = carrierOf(limiter);
        sub(m_outputpeaklimiterbypass, ch, p,
            bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.flags; }, 0, 1), c, 0, limiter,
            limiterBlob);
        sub(m_outputpeaklimiterthreshold, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.threshold; }), c, 0, limiter,
            limiterBlob);
        sub(m_outputpeaklimiterattacktime, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.attackTime; }), c, 0, limiter,
            limiterBlob);
        sub(m_outputpeaklimiterreleasetime, ch, p,
            flt([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.peakLimiter.releaseTime; }), c, 0,
            limiter, limiterBlob);
        // In the tree under the peak limiter, whose record does not hold it; its bytes travel in
        // the thermal-limiter blob.
        sub(m_outputtemplimiterbypass, ch, p,
            bit([](auto& r, int k, int) -> auto& { return r.channel[k].speaker.tempLimiter.flags; }, 0, 1), c, 0, limiter,
            carrierOf(thermal));
        // The name is a fixed 20-character field converted to and from text on access. It has no
        // smaller blob than the speaker setting, which therefore carries it.
        sub(m_outputconfigdescription, ch, p,
            access<DEVICE_PRESET, std::string>(
                [](const DEVICE_PRESET& r, int k, int) { return fromFixedString20(r.channel[k].speaker.name); },
                [](DEVICE_PRESET& r, int k, int, const std::string& v) { r.channel[k].speaker.name = toFixedString20(v); }),
            c, 0, speaker, speakerBlob);
        // Two bits above the mute bit: flags of 5 mean muted with limiter code 2. Mute has its own
        // number, but this code travels in the channel block.
        sub(m_voltagelimiter, ch, p, code([](auto& r, int k, int) -> auto& { return r.channel[k].flags; }, 1, 3), c, 0, block,
            carrierOf(block));

        // Meters and channel flags stay in the driver.
        add(Test{}, m_inputvu, ch, data.superMeter,
            meter([](auto& r, int k, int) -> auto& { return r.channel[k].inputLevel; }), c, 0, m_supermeter[0], kLocal,
            kNone);
        // A level is stored as one signed byte: setting -12.7 stores -12, and 200 wraps to -56.
        // The root is the meter block, so the accessors start at its channels.
        add(Test{}, m_outputvu, ch, data.superMeter,
            meter([](auto& r, int k, int) -> auto& { return r.channel[k].outputLevel; }), c, 0, m_supermeter[0], kLocal,
            kNone);
        // The accessors ignore the channel, so the input and output peak holds of both channels
        // show one shared record: a write through one of the four values changes what the other
        // three read.
        add(Test{}, m_inputvupeakhold, ch, data,
            field<PelkoData, VUPEAKHOLD>([](auto& r, int, int) -> auto& { return r.vuPeakHold; }), c, 0, m_supermeter[0],
            kLocal, kNone);
        add(Test{}, m_outputvupeakhold, ch, data,
            field<PelkoData, VUPEAKHOLD>([](auto& r, int, int) -> auto& { return r.vuPeakHold; }), c, 0, m_supermeter[0],
            kLocal, kNone);
        // Flags have no parent, unlike the meters above; index1 picks the channel's entry.
        add(Test{}, m_channelflags, ch, data,
            field<PelkoData, CHANNELFLAGS>([](auto& r, int k, int) -> auto& { return r.channelFlags[k]; }), c, 0, nullptr,
            kLocal, kNone);
        // A separate array beside the raw flags, so the settled state can lag behind the reported
        // one.
        add(Test{}, m_debouncedchannelflags, ch, data,
            field<PelkoData, CHANNELFLAGS>([](auto& r, int k, int) -> auto& { return r.debouncedChannelFlags[k]; }), c, 0,
            nullptr, kLocal, kNone);
    }
}

#undef QUIBEL_PELKO_OCA_ADD

} // namespace quibel::devices::pelko
