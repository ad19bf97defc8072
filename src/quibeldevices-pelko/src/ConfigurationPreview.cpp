#include <quibeldevices-pelko/ConfigurationPreview.h>

#include <cstring>
#include <functional>

namespace quibel::devices::pelko {

namespace {

template <typename T>
bool same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The speaker setting without the blocks the user sees on their own (crossover, limiter).
SPEAKER_SETTING speakerRest(SPEAKER_SETTING speaker)
{
    speaker.hipass = {};
    speaker.lopass = {};
    speaker.delay = {};
    speaker.reserved = 0;
    speaker.peakLimiter = {};
    return speaker;
}

struct Block {
    const char* name;
    std::function<bool(const OUTPUTCHAN_PRESET&, const OUTPUTCHAN_PRESET&)> same;
};

const std::vector<Block>& channelBlocks()
{
    static const std::vector<Block> blocks = {
        {"level", [](const auto& a, const auto& b) { return same(a.level, b.level); }},
        {"mute", [](const auto& a, const auto& b) { return (a.flags & 1u) == (b.flags & 1u); }},
        {"routing", [](const auto& a, const auto& b) { return same(a.routing, b.routing); }},
        {"delay", [](const auto& a, const auto& b) { return same(a.delay, b.delay); }},
        {"GEQ", [](const auto& a, const auto& b) { return same(a.graphicEq, b.graphicEq); }},
        {"crossover",
         [](const auto& a, const auto& b) {
             return same(a.speaker.hipass, b.speaker.hipass) && same(a.speaker.lopass, b.speaker.lopass)
                 && same(a.speaker.delay, b.speaker.delay);
         }},
        {"limiter", [](const auto& a, const auto& b) { return same(a.speaker.peakLimiter, b.speaker.peakLimiter); }},
        {"speaker setting",
         [](const auto& a, const auto& b) { return same(speakerRest(a.speaker), speakerRest(b.speaker)); }},
    };
    return blocks;
}

} // namespace

std::vector<std::string> presetDifferences(const DEVICE_PRESET& project, const DEVICE_PRESET& amplifier)
{
    std::vector<std::string> differences;
    for (int c = 0; c < 2; ++c) {
        const std::string channel = c == 0 ? "A" : "B";
        const OUTPUTCHAN_PRESET& p = project.channel[c];
        const OUTPUTCHAN_PRESET& a = amplifier.channel[c];
        const auto& blocks = channelBlocks();
        // The level and the mute first, then each PEQ band, then the rest, as the screens show them.
        for (std::size_t k = 0; k < 2; ++k)
            if (!blocks[k].same(p, a))
                differences.push_back(std::string(blocks[k].name) + " " + channel);
        for (int band = 0; band < 5; ++band)
            if (!same(p.userEq[band], a.userEq[band]))
                differences.push_back("PEQ " + channel + " band " + std::to_string(band + 1));
        for (std::size_t k = 2; k < blocks.size(); ++k)
            if (!blocks[k].same(p, a))
                differences.push_back(std::string(blocks[k].name) + " " + channel);
    }
    if (!same(project.title, amplifier.title))
        differences.push_back("preset title");
    if (differences.empty() && !same(project, amplifier))
        differences.push_back("other settings");
    return differences;
}

ConfigurationPreview previewOf(const DEVICE_PRESET& project, const DEVICE_SETTING::NAME& projectName,
                               const HeldConfiguration& held)
{
    ConfigurationPreview preview;
    if (!held.answered)
        return preview;
    preview.present = true;
    if (held.presetRead)
        preview.differences = presetDifferences(project, held.preset);
    if (std::strncmp(projectName.text, held.name.text, sizeof projectName.text) != 0)
        preview.differences.push_back("name");
    return preview;
}

} // namespace quibel::devices::pelko
