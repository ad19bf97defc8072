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

// Documents that a small archive unpacks to and that a loader must refuse from its parse: the
// first holds one field of the first object of `className` nested `depth` arrays deep (some
// 200 KB of text in a 7 KB archive), the other two hold 200 MiB of tiny values in a few hundred
// kilobytes. `entities` is the document's name inside the archive.
inline std::string nestedField(const std::string& className, const std::string& field, std::size_t depth = 100000)
{
    return "{\"" + className + "\":[{\"id\":\"6f1e0c52-3c38-4b4e-9d55-0b8a3a9a0d42\",\"" + field + "\":" +
           std::string(depth, '[') + std::string(depth, ']') + "}]}";
}

inline std::string deeplyNested(const std::string& entities, const std::string& className, const std::string& field,
                                std::size_t depth = 100000)
{
    const std::string text = nestedField(className, field, depth);
    const std::size_t opened = text.find('[', text.find(field));
    return zipfixture::archive({contentJson(), zipfixture::framedRepeat(entities, text.substr(0, opened), "[", depth,
                                                                        text.substr(opened + depth))});
}

constexpr std::uint64_t kDenseBytes = std::uint64_t(200) << 20;

inline std::string denseNumbers(const std::string& entities)
{
    return zipfixture::archive({contentJson(), zipfixture::framedRepeat(entities, "{\"x\":[", "0,", kDenseBytes / 2, "0]}")});
}

inline std::string denseObjects(const std::string& entities)
{
    return zipfixture::archive({contentJson(), zipfixture::framedRepeat(entities, "[", "{},", kDenseBytes / 3, "{}]")});
}

// One text of `bytes` in a document of a few hundred kilobytes zipped; with `badByte` the text
// starts with a byte that is no UTF-8, which a reader repairs.
inline std::string longText(const std::string& entities, std::uint64_t bytes, bool badByte = false)
{
    return zipfixture::archive({contentJson(), zipfixture::framedRepeat(entities, badByte ? "{\"x\":\"\xFF" : "{\"x\":\"",
                                                                        "t", bytes, "\"}")});
}

} // namespace archivefixture
