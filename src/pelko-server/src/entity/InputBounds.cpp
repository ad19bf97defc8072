/*
 * Gives the largest size in bytes for a text field, looked up by field name, with a common default
 * for names that aren't in the table.
 */
#include <pelko-server/entity/InputBounds.h>

#include <pelko-server/entity/Entities.h>

#include <quibelcommon-common/TextBounds.h>

#include <cstring>
#include <utility>

namespace pelko::server {

namespace {

// An update's messages, one line each, gathered from the device.
constexpr std::size_t kMaxLogBytes = std::size_t(64) << 10;

} // namespace

std::size_t maxTextBytes(const char* field)
{
    using namespace quibel::common;
    static const std::pair<const char*, std::size_t> longer[] = {
        {SystemPreset::FIELD_DESCRIPTION, kMaxDescriptionBytes},
        {SystemPreset::FIELD_DATA, kMaxTextBytes},
        {FirmwareUpdate::FIELD_LOG, kMaxLogBytes},
        {FirmwareUpdate::FIELD_FILENAME, kMaxPathBytes},
        {ConfigGroup::FIELD_SPEAKERSETTINGSFILENAME, kMaxPathBytes},
    };
    for (const auto& [name, bytes] : longer) {
        // Only the name counts, not the class, so fields of the same name share a bound. The name
        // must not be null.
        if (std::strcmp(name, field) == 0)
            return bytes;
    }
    return kMaxNameBytes;
}

} // namespace pelko::server
