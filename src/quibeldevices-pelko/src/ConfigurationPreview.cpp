/*
 * Compares a project's preset and device setting with those an amplifier holds and lists what
 * differs as readable items. previewOf chooses which comparisons run; presetDifferences and
 * settingDifferences walk the records, and small functions for an equalizer band, a delay, a
 * limiter and the like handle the nested ones. They report through an Items object that appends to
 * a vector its caller owns, so the order of calls is the order of the list. Flag words are split:
 * bits with a meaning of their own get an item, and the remaining bits are compared together, so a
 * change in them still shows.
 */
#include <quibeldevices-pelko/ConfigurationPreview.h>

#include <quibeldevices-pelko/RecordConverters.h>

#include <quibeldevices-common/PresetFingerprint.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace quibel::devices::pelko {

namespace {

bool sameFloat(float a, float b)
{
    // -0.0 equals 0.0; two NaNs are one value too.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// For example, -0.04 at one place prints as "-0.0" and comes back as "0.0", while -0.06 prints as
// "-0.1" and keeps its sign.
std::string decimal(double value, int places)
{
    // The largest float has 39 digits before the point; with a sign, the point and the 8 places
    // that number() reaches at most, that makes 49 characters, which fit.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    // A value that rounds to zero reads as zero, without a sign.
    if (std::strspn(text, "-0.") == std::strlen(text) && text[0] == '-')
        return text + 1;
    return text;
}

// Collects the differing items of one comparison. Each method takes its fields by value: the
// records are packed, and a number field of one may lie on any byte, where no reference may
// point.
class Items {
public:
    explicit Items(std::vector<Difference>& out) : m_out(out) {}

    // A number with its unit, at the places given; more places where both would read the same.
    void number(const std::string& item, float project, float amplifier, const char* unit, int places)
    {
        // Equality is decided on the stored values, not on the printed ones, so a difference too
        // small for the usual places is still reported.
        if (sameFloat(project, amplifier))
            return;
        std::string p;
        std::string a;
        // 0.04 against 0.01 at one place reads "0.0" twice; the next pass gives "0.04" and "0.01"
        // and stops. After six extra places the loop ends in any case, and the texts may then
        // still be equal, as for 1e-9 and 2e-9.
        for (int n = places; n <= places + 6; ++n) {
            p = decimal(project, n);
            a = decimal(amplifier, n);
            if (p != a)
                break;
        }
        if (*unit) {
            p += std::string(" ") + unit;
            a += std::string(" ") + unit;
        }
        add(item, p, a);
    }
    void onOff(const std::string& item, bool project, bool amplifier)
    {
        if (project != amplifier)
            add(item, project ? "on" : "off", amplifier ? "on" : "off");
    }
    // Shows the bare number of a code or of leftover flag bits. Those bits arrive masked but not
    // shifted down, so bit 6 set alone reads as 64.
    template <typename T>
    void code(const std::string& item, T project, T amplifier)
    {
        if (project != amplifier)
            add(item, std::to_string(project), std::to_string(amplifier));
    }
    // A text someone typed, quoted.
    void text(const std::string& item, const std::string& project, const std::string& amplifier)
    {
        if (project != amplifier)
            add(item, shown(project), shown(amplifier));
    }
    // One of a few words or names ("normal", "A+B", "U03").
    void word(const std::string& item, const std::string& project, const std::string& amplifier)
    {
        if (project != amplifier)
            add(item, project, amplifier);
    }
    // Bytes without a value the user could read.
    void bytes(const std::string& item, const void* project, const void* amplifier, std::size_t size)
    {
        // Both texts stay empty, which Difference::text() takes as the sign to print the item's
        // name alone.
        if (std::memcmp(project, amplifier, size) != 0)
            add(item, {}, {});
    }
    // Several fields under one item: named once, however many of them differ.
    void any(const std::string& item, bool differs)
    {
        if (differs)
            add(item, {}, {});
    }

private:
    // The quotes keep a typed "none" apart from the bare word that stands for an empty text.
    static std::string shown(const std::string& text) { return text.empty() ? "none" : "\"" + text + "\""; }
    void add(const std::string& item, std::string project, std::string amplifier)
    {
        m_out.push_back({item, std::move(project), std::move(amplifier)});
    }
    // Held by reference: the vector must outlive this object, and items already in it stay, which
    // previewOf relies on.
    std::vector<Difference>& m_out;
};

template <std::size_t N>
std::string fixedText(const char (&field)[N])
{
    // The search stops at N because a text that fills the field has no terminating zero. Bytes
    // behind an earlier zero are left out and so cannot cause a difference.
    return std::string(field, ::strnlen(field, N));
}

std::string presetName(std::int16_t index)
{
    const std::string name = presetIndexToName(index);
    return name.empty() ? "none" : name;
}

const char* delayUnit(std::uint8_t unit)
{
    static const char* const names[] = {"ms", "samples", "ft", "in", "m", "cm", "us", "s"};
    // The test keeps a unit code from 8 up from reading past the table; such a value is shown
    // without a unit name.
    return unit < 8 ? names[unit] : "";
}

void peq(Items& items, const std::string& name, const PEQ_PRM& project, const PEQ_PRM& amplifier)
{
    items.number(name + " frequency", project.frequency, amplifier.frequency, "Hz", 0);
    items.number(name + " gain", project.gain, amplifier.gain, "dB", 1);
    items.number(name + " Q", project.quality, amplifier.quality, "", 2);
    // Bits 0-2 hold the type, bit 3 the bypass and bits 4-5 the slope: 0x18 reads as type 0,
    // bypass on, slope 1. The mask ~0x3F leaves the bits above these for the last item.
    const unsigned p = project.flags;
    const unsigned a = amplifier.flags;
    items.code(name + " type", p & 7u, a & 7u);
    items.onOff(name + " bypass", (p >> 3) & 1u, (a >> 3) & 1u);
    items.code(name + " slope", (p >> 4) & 3u, (a >> 4) & 3u);
    items.code(name + " flags", p & ~0x3Fu, a & ~0x3Fu);
}

void delay(Items& items, const std::string& name, const DELAY_PRM& project, const DELAY_PRM& amplifier)
{
    // Values are compared as numbers only within one unit. With different units, value and unit
    // are joined into a word, so 1000 ms against 1 s is reported as "1000.00 ms" and "1.00 s"
    // although both last equally long.
    if (project.unit == amplifier.unit)
        items.number(name, project.value, amplifier.value, delayUnit(project.unit), 2);
    else
        items.word(name, decimal(project.value, 2) + " " + delayUnit(project.unit),
                   decimal(amplifier.value, 2) + " " + delayUnit(amplifier.unit));
    items.onOff(name + " bypass", project.flags & 1u, amplifier.flags & 1u);
    items.code(name + " flags", project.flags & ~1u, amplifier.flags & ~1u);
}

void crossover(Items& items, const std::string& name, const XOVER_PRM& project, const XOVER_PRM& amplifier)
{
    items.number(name + " frequency", project.frequency, amplifier.frequency, "Hz", 0);
    items.code(name + " type", project.type, amplifier.type);
}

void limiter(Items& items, const std::string& name, const PEAK_LIMITER_PRM& project, const PEAK_LIMITER_PRM& amplifier)
{
    const std::uint32_t p = project.flags;
    const std::uint32_t a = amplifier.flags;
    // Bit 0 is the bypass. The factory presets store it set, so a limiter that differs only here
    // was switched in or out with its values kept.
    items.onOff(name + " bypass", p & 1u, a & 1u);
    items.code(name + " flags", p & ~1u, a & ~1u);
    items.number(name + " threshold", project.threshold, amplifier.threshold, "dB", 1);
    items.number(name + " attack", project.attackTime, amplifier.attackTime, "ms", 1);
    items.number(name + " release", project.releaseTime, amplifier.releaseTime, "ms", 1);
}

void thermal(Items& items, const std::string& name, const TEMP_LIMITER_PRM& project, const TEMP_LIMITER_PRM& amplifier)
{
    const std::uint32_t p = project.flags;
    const std::uint32_t a = amplifier.flags;
    items.onOff(name + " bypass", p & 1u, a & 1u);
    // The loudspeaker's thermal model: one item, its fields compared one by one.
    const float pf[] = {project.r_vc, project.c_vc, project.r_m, project.c_m,
                        project.z, project.brms};
    const float af[] = {amplifier.r_vc, amplifier.c_vc, amplifier.r_m,
                        amplifier.c_m, amplifier.z, amplifier.brms};
    // The flag bits other than the bypass start the collected result, so a change in them appears
    // under the same item as the model's fields. The bypass stays out because it has its own item
    // already.
    bool differs = (p & ~1u) != (a & ~1u);
    for (std::size_t i = 0; i < 6; ++i)
        differs = differs || !sameFloat(pf[i], af[i]);
    const std::uint16_t pt[] = {project.ctime, project.atime, project.rtime,
                                project.t_max};
    const std::uint16_t at[] = {amplifier.ctime, amplifier.atime, amplifier.rtime,
                                amplifier.t_max};
    for (std::size_t i = 0; i < 4; ++i)
        differs = differs || pt[i] != at[i];
    differs = differs || project.t_wall != amplifier.t_wall || project.t_knee != amplifier.t_knee;
    items.any(name, differs);
}

void graphicEq(Items& items, const std::string& channel, const GEQ_PRM& project, const GEQ_PRM& amplifier)
{
    const std::string name = "GEQ " + channel;
    items.onOff(name, project.eqSwitch != 0, amplifier.eqSwitch != 0);
    items.code(name + " type", unsigned(project.type), unsigned(amplifier.type));
    items.number(name + " Q", project.quality, amplifier.quality, "", 2);
    for (int band = 0; band < 31; ++band) {
        const std::string bandName = name + " band " + std::to_string(band + 1);
        items.number(bandName, project.bandGain[band], amplifier.bandGain[band], "dB", 1);
        // Band bits run from the top of each byte down: index 0 is bit 7 of byte 0, index 8 is bit
        // 7 of byte 1, and index 30 is bit 1 of byte 3. The loop therefore never reaches bit 0 of
        // byte 3, which is compared after it.
        const auto bypass = [band](const GEQ_PRM& r) { return (r.bandFlags[band / 8] >> (7 - band % 8)) & 1u; };
        items.onOff(bandName + " bypass", bypass(project), bypass(amplifier));
    }
    // Bits past the 31st band.
    items.code(name + " flags", unsigned(project.bandFlags[3] & 1u), unsigned(amplifier.bandFlags[3] & 1u));
}

void speaker(Items& items, const std::string& channel, const SPEAKER_SETTING& project, const SPEAKER_SETTING& amplifier)
{
    items.text("speaker setting " + channel, fromFixedString20(project.name), fromFixedString20(amplifier.name));
    for (int band = 0; band < 6; ++band)
        peq(items, "speaker PEQ " + channel + " band " + std::to_string(band + 1), project.eq[band], amplifier.eq[band]);
    crossover(items, "crossover " + channel + " high-pass", project.hipass, amplifier.hipass);
    crossover(items, "crossover " + channel + " low-pass", project.lopass, amplifier.lopass);
    delay(items, "crossover " + channel + " delay", project.delay, amplifier.delay);
    const std::uint32_t p = project.flags;
    const std::uint32_t a = amplifier.flags;
    if ((p & 1u) != (a & 1u))
        items.word("polarity " + channel, p & 1u ? "inverted" : "normal", a & 1u ? "inverted" : "normal");
    items.code("speaker setting " + channel + " flags", p & ~1u, a & ~1u);
    items.number("trim " + channel, project.trim, amplifier.trim, "dB", 1);
    const FIR_PRM& pf = project.fir;
    const FIR_PRM& af = amplifier.fir;
    // Bit 7 of scale is the bypass and has its own item. The low seven bits count among the
    // filter's data below, so toggling the bypass alone does not also report the filter as
    // changed.
    items.onOff("FIR " + channel + " bypass", (pf.scale >> 7) & 1u, (af.scale >> 7) & 1u);
    // Header and taps are compared as raw bytes, so another header text makes a difference even
    // where the filter's numbers agree.
    const bool firDiffers = pf.type != af.type || pf.order != af.order
        || !sameFloat(pf.fs, af.fs) || !sameFloat(pf.fhp, af.fhp)
        || !sameFloat(pf.flp, af.flp) || !sameFloat(pf.slope, af.slope)
        || std::memcmp(pf.header, af.header, sizeof pf.header) != 0 || (pf.scale & 0x7F) != (af.scale & 0x7F)
        || std::memcmp(pf.taps, af.taps, sizeof pf.taps) != 0;
    items.any("FIR " + channel, firDiffers);
    limiter(items, "limiter " + channel, project.peakLimiter, amplifier.peakLimiter);
    thermal(items, "thermal limiter " + channel, project.tempLimiter, amplifier.tempLimiter);
    items.bytes("speaker setting " + channel + " identity", project.uuid, amplifier.uuid, sizeof project.uuid);
}

void channelItems(Items& items, const std::string& channel, const OUTPUTCHAN_PRESET& project,
                  const OUTPUTCHAN_PRESET& amplifier)
{
    // The level and the mute first, then each PEQ band, then the rest, as the screens show them.
    items.number("level " + channel, project.level, amplifier.level, "dB", 1);
    const std::uint32_t p = project.flags;
    const std::uint32_t a = amplifier.flags;
    items.onOff("mute " + channel, p & 1u, a & 1u);
    // Bits 1-2 hold the voltage limiter setting, 0 to 3; with the mute in bit 0, that makes 7 the
    // mask to leave out of the remaining flags. A flag word of 5 reads as mute on and limiter
    // setting 2.
    items.code("voltage limiter " + channel, (p >> 1) & 3u, (a >> 1) & 3u);
    items.code("channel " + channel + " flags", p & ~7u, a & ~7u);
    for (int band = 0; band < 5; ++band)
        peq(items, "PEQ " + channel + " band " + std::to_string(band + 1), project.userEq[band], amplifier.userEq[band]);
    const auto route = [](const ROUTE_OC_PRM& r) {
        const std::string inputs = toRoutingString(r);
        return inputs.empty() ? std::string("none") : inputs;
    };
    items.word("routing " + channel, route(project.routing), route(amplifier.routing));
    // The factory table uses 0x80 and 0x40 of this byte for inputs A and B. The six bits below
    // them are compared here as a number, apart from the routing text.
    items.code("routing " + channel + " inputs", unsigned(project.routing.inputs & 0x3Fu),
               unsigned(amplifier.routing.inputs & 0x3Fu));
    items.number("routing " + channel + " value 1", project.routing.value1, amplifier.routing.value1,
                 "", 2);
    items.number("routing " + channel + " value 2", project.routing.value2, amplifier.routing.value2,
                 "", 2);
    delay(items, "delay " + channel, project.delay, amplifier.delay);
    graphicEq(items, channel, project.graphicEq, amplifier.graphicEq);
    speaker(items, channel, project.speaker, amplifier.speaker);
}

} // namespace

// Gives, for example, "level A: project -3.0 dB, amplifier 0.0 dB". An item added by bytes() or
// any() has neither value and reads as its name alone.
std::string Difference::text() const
{
    if (project.empty() && amplifier.empty())
        return item;
    return item + ": project " + project + ", amplifier " + amplifier;
}

bool Difference::operator==(const Difference& other) const
{
    return item == other.item && project == other.project && amplifier == other.amplifier;
}

// Channel A's items come first, then channel B's, then what belongs to the preset as a whole. An
// empty result means that none of the compared items differ.
std::vector<Difference> presetDifferences(const DEVICE_PRESET& project, const DEVICE_PRESET& amplifier)
{
    std::vector<Difference> differences;
    Items items(differences);
    for (int c = 0; c < 2; ++c)
        channelItems(items, c == 0 ? "A" : "B", project.channel[c], amplifier.channel[c]);
    items.text("preset title", fixedText(project.title.text), fixedText(amplifier.title.text));
    items.code("channel mode", project.channelMode, amplifier.channelMode);
    items.any("preset format", project.formatId != amplifier.formatId
                                   || project.formatVersion != amplifier.formatVersion);
    return differences;
}

std::vector<Difference> channelDifferences(const DEVICE_PRESET& project, const DEVICE_PRESET& amplifier)
{
    // Works on a copy of the amplifier's preset whose preset-wide fields are overwritten with the
    // project's. Those then compare equal, and only the channels' items are left. A field that
    // presetDifferences newly compares outside the channels has to be copied here too.
    DEVICE_PRESET channels = amplifier;
    channels.formatId = project.formatId;
    channels.formatVersion = project.formatVersion;
    channels.title = project.title;
    channels.channelMode = project.channelMode;
    return presetDifferences(project, channels);
}

std::vector<Difference> settingDifferences(const DEVICE_SETTING& project, const DEVICE_SETTING& amplifier)
{
    std::vector<Difference> differences;
    Items items(differences);
    items.text("name", fixedText(project.name.text), fixedText(amplifier.name.text));
    items.onOff("standby", project.standby != 0, amplifier.standby != 0);
    // Both presets form one item, such as "U03, none", so a change of either shows the pair.
    const auto gpi = [](const DEVICE_SETTING& s) {
        return presetName(s.gpiPreset[0]) + ", " + presetName(s.gpiPreset[1]);
    };
    items.word("GPI presets", gpi(project), gpi(amplifier));
    items.word("initial preset", presetName(project.initialPreset), presetName(amplifier.initialPreset));
    items.word("preset slot", presetName(project.presetNumber), presetName(amplifier.presetNumber));
    items.number("air temperature", project.airTemperature, amplifier.airTemperature, "C", 1);
    items.number("load limit A low", project.loadMin0, amplifier.loadMin0, "Ohm", 1);
    items.number("load limit A high", project.loadMax0, amplifier.loadMax0, "Ohm", 1);
    items.number("load limit B low", project.loadMin1, amplifier.loadMin1, "Ohm", 1);
    items.number("load limit B high", project.loadMax1, amplifier.loadMax1, "Ohm", 1);
    // The amplifier's own bytes travel whole with the setting.
    const auto rest = [](const DEVICE_SETTING& s) {
        // Clears the fields already compared above, so that the byte comparison covers just what
        // is left. A field that gets an item of its own must be cleared here as well, or its
        // change would be reported twice. Clearing the name also drops the bytes behind its
        // terminating zero, which the text comparison ignores.
        DEVICE_SETTING r = s;
        r.airTemperature = 0;
        r.name = {};
        r.initialPreset = r.presetNumber = 0;
        r.gpiPreset[0] = r.gpiPreset[1] = 0;
        r.standby = 0;
        r.loadMin0 = r.loadMax0 = r.loadMin1 = r.loadMax1 = 0;
        return r;
    };
    const DEVICE_SETTING p = rest(project);
    const DEVICE_SETTING a = rest(amplifier);
    items.bytes("device settings", &p, &a, sizeof p);
    return differences;
}

// The project's serial member sets the scope: with it, whole presets, bridging, linking and user
// presets are compared; without it, only the presets' channels. The device setting is compared
// either way. An amplifier that did not answer yields the preview as constructed, before present
// is set.
ConfigurationPreview previewOf(const WrittenConfiguration& project, const HeldConfiguration& held)
{
    ConfigurationPreview preview;
    if (!held.answered)
        return preview;
    preview.present = true;
    auto& out = preview.differences;
    // readNetworkConfiguration fetches the preset only when the fingerprint is not the expected
    // one, so without presetRead there is nothing to compare and no preset item is added. The
    // assignment replaces the whole list and must therefore come before the setting's items are
    // appended.
    if (held.presetRead)
        out = project.serial ? presetDifferences(project.preset, held.preset)
                             : channelDifferences(project.preset, held.preset);
    const auto setting = settingDifferences(project.setting, held.setting);
    out.insert(out.end(), setting.begin(), setting.end());
    if (project.serial) {
        Items items(out);
        items.onOff("bridged", project.bridged, held.bridged);
        items.onOff("linked", project.linked, held.linked);
        // Entries are matched by index, so a user preset that only one side lists is passed over.
        // Just the fingerprints are at hand, not the contents, hence an item without values.
        for (const auto& [index, fingerprint] : project.userPresets) {
            for (const auto& [heldIndex, heldFingerprint] : held.userPresets)
                if (heldIndex == index && heldFingerprint != fingerprint)
                    items.any("user preset " + presetName(static_cast<std::int16_t>(index)), true);
        }
    }
    return preview;
}

std::uint32_t presetFingerprint(const DEVICE_PRESET& preset)
{
    // The copy gives the calculation properly aligned 32-bit words, which a packed record's own
    // address does not promise. The division rounds down: a record whose size were no multiple of
    // 4 would lose its last bytes here.
    std::uint32_t words[sizeof(DEVICE_PRESET) / 4];
    std::memcpy(words, &preset, sizeof(words));
    return common::legacy_dsp::preset_calc_fingerprint(words, sizeof(words));
}

} // namespace quibel::devices::pelko
