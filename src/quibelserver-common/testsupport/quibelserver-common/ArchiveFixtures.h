#pragma once

// Project archives that a loader must refuse without unpacking them, for tests and fuzz seeds.

#include <quibelcommon-common/ZipFixture.h>
#include <quibelserver-common/HostInterface.h>

#include <string>

namespace archivefixture {

using quibel::server::HostInterface;

inline zipfixture::Entry contentJson()
{
    return zipfixture::stored("content.json", "{\"schemaVersion\": [1, 0, 0]}");
}

// About half a megabyte whose entities.json truly unpacks one byte past the limit.
inline std::string oversizedEntry()
{
    return zipfixture::archive({contentJson(), zipfixture::repeated("entities.json", HostInterface::kMaxUnpackedBytes + 1)});
}

// Four entries, each well under the limit, together past it.
inline std::string oversizedTogether()
{
    const auto quarter = HostInterface::kMaxUnpackedBytes / 4 + 1;
    return zipfixture::archive({contentJson(), zipfixture::repeated("a/entities.json", quarter),
                                zipfixture::repeated("b/entities.json", quarter),
                                zipfixture::repeated("c/entities.json", quarter),
                                zipfixture::repeated("d/entities.json", quarter)});
}

// Headers that claim 1 KiB for an entry that inflates to 64 MiB.
inline std::string understatedEntry()
{
    zipfixture::Entry entities = zipfixture::repeated("entities.json", std::uint64_t(64) << 20);
    entities.declaredSize = 1024;
    return zipfixture::archive({contentJson(), entities});
}

} // namespace archivefixture
