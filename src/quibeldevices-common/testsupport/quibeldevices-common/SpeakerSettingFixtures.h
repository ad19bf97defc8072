#pragma once

// Speaker-setting archives the reader must survive, for its tests and fuzz seeds.

#include <quibelcommon-common/ZipFixture.h>
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <string>

namespace speakersettingfixture {

using quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting;

// A nameless entry before a usable one: the usable one loads.
inline std::string unnamedEntryBeforeASetting()
{
    return zipfixture::archive({zipfixture::stored("", "Trim=5"), zipfixture::stored("cab.sps", "Trim=1")});
}

// Nothing but a nameless entry: nothing to load. (Two entries of one name, nameless or not,
// already fail in the zip reader's index.)
inline std::string onlyAnUnnamedEntry()
{
    return zipfixture::archive({zipfixture::stored("", "Trim=5")});
}

// A setting entry that truly inflates one byte past the reader's bound.
inline std::string oversizedEntry()
{
    return zipfixture::archive({zipfixture::repeated("cab.sps", KelvoraSpeakerSetting::kMaxUnpackedBytes + 1)});
}

// Headers that claim 100 bytes for an entry that inflates past the bound.
inline std::string understatedEntry()
{
    zipfixture::Entry entry = zipfixture::repeated("cab.sps", KelvoraSpeakerSetting::kMaxUnpackedBytes + 1);
    entry.declaredSize = 100;
    return zipfixture::archive({entry});
}

} // namespace speakersettingfixture
