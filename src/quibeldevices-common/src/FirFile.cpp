/*
 * Reads and writes FIR filters as scrambled text of fixed field widths, and also imports plain
 * lists of numbers. A reader unscrambles the text, cuts it into lines, checks the header's order
 * against what is there and then fills a record or a Fir. A writer builds the same layout, checks
 * its total length and scrambles it with the same function, which is its own inverse. Records
 * handed out come from FIR_Allocate and belong to the caller, who gives them back through
 * FIR_Release.
 */
#include <quibeldevices-common/FirFile.h>

#include "FdWrite.h"
#include "FirScrambler.h"
#include "TextScan.h"

#include <quibelcommon-common/RegularFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quibel::devices::common::legacy_dsp {

namespace fs = std::filesystem;
using quibel::common::Fir;
using quibel::common::FIRTYPE;

namespace {

// Header line plus text take 62 + 81 bytes; each tap line 81.
constexpr std::size_t kFixedPart = 62;
// The header line has 102 bytes and the text 41, together 143 or 62 + 81. A text of order n
// therefore has 62 + 81 * (n + 2) bytes, which is 41696 for order 512.
constexpr std::size_t kLineLength = 81;
constexpr std::size_t kTextLength = 41;
// Both the order and the tap count, at most 65535, fit into 16 bits.
constexpr int kMaxOrder = 65534;
constexpr std::size_t kMaxPlainTaps = 4096;
// The longest well-formed scrambled text; anything larger is refused unread.
constexpr std::uintmax_t kMaxFirFileSize = kFixedPart + kLineLength * (kMaxOrder + 2);
constexpr std::uintmax_t kMaxPlainFileSize = 64u * 1024u * 1024u;

struct Header {
    int type = 0;
    int order = 0;
    float fs = 0;
    float fhp = 0;
    float flp = 0;
    float slope = 0;
};

bool parseHeader(std::string_view line, Header& h)
{
    return detail::scanText(line, "%d  %d  %f  %f  %f  %f\n", {&h.type, &h.order, &h.fs, &h.fhp, &h.flp, &h.slope})
        == 6;
}

// Must pass before the order is cast to std::size_t or sizes an allocation, since a negative one
// would turn into a huge number.
bool validOrder(int order)
{
    return order >= 0 && order <= kMaxOrder;
}

// Line 0 up to the first line feed, line 1 the 41 text bytes after it, then the rest cut
// at every line feed; what follows the last one is one more line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
        lines.push_back(text);
        return lines;
    }
    lines.push_back(text.substr(0, lf));
    std::string_view rest = text.substr(lf + 1);
    // Taken by count and not by line feed: the text may itself contain line feeds or zero bytes,
    // and the first tap follows it with no separator.
    lines.push_back(rest.substr(0, std::min(kTextLength, rest.size())));
    if (rest.size() < kTextLength)
        return lines;
    rest.remove_prefix(kTextLength);
    for (;;) {
        const std::size_t next = rest.find('\n');
        if (next == std::string_view::npos) {
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.substr(0, next));
        rest.remove_prefix(next + 1);
    }
    return lines;
}

// A line that holds no number counts as 0 and does not fail the read.
double parseTap(std::string_view line)
{
    double value = 0.0;
    return detail::scanText(line, "%lf\n", {&value}) == 1 ? value : 0.0;
}

bool tapCountMatches(std::size_t size, int order)
{
    return size >= kFixedPart && (size - kFixedPart) % kLineLength == 0
        && (size - kFixedPart) / kLineLength - 1 == static_cast<std::size_t>(order) + 1;
}

// The clear text of the file form into a new record; null when it is not one.
fir_kelvora* parseRecord(const std::string& clear)
{
    if (clear.size() <= kFixedPart)
        return nullptr;
    const auto lines = splitLines(clear);
    Header h;
    if (!parseHeader(lines[0], h) || !validOrder(h.order) || lines.size() < 2)
        return nullptr;
    // Header, text and order + 1 taps make order + 3 lines. The count is checked besides the size
    // because a text of the right length could still have too few line feeds for the tap loop
    // below.
    if (!tapCountMatches(clear.size(), h.order) || lines.size() < static_cast<std::size_t>(h.order) + 3)
        return nullptr;
    fir_kelvora* fir = FIR_Allocate(static_cast<std::size_t>(h.order) + 1);
    if (!fir)
        return nullptr;
    fir->type = static_cast<std::uint8_t>(h.type);
    fir->order = static_cast<std::uint16_t>(h.order);
    fir->fs = std::trunc(h.fs);
    fir->fhp = h.fhp;
    fir->flp = h.flp;
    fir->slope = h.slope;
    // The record starts zeroed, so a shorter text is zero-padded; one of 41 bytes has no
    // terminator.
    std::memcpy(fir->text, lines[1].data(), std::min(kTextLength, lines[1].size()));
    for (int i = 0; i <= h.order; ++i)
        fir->taps[i] = parseTap(lines[static_cast<std::size_t>(i) + 2]);
    return fir;
}

// Turns the reader's exceptions, such as one for a file over maxSize, into a plain false.
bool readWholeFile(const char* path, std::uintmax_t maxSize, std::string& out)
{
    try {
        out = quibel::common::readRegularFile(path, maxSize);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool fileExists(const char* path)
{
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    return path && fs::exists(path, ec);
}

std::string headerLine(long long type, long long order, float fs, float fhp, float flp, float slope)
{
    std::string line;
    line += detail::formatInt(type, 3);
    line += "  ";
    line += detail::formatInt(order, 8);
    line += "  ";
    // The sampling rate loses its fraction here, as it does in parseRecord.
    line += detail::formatFixed(std::trunc(fs), 20, 8);
    line += "  ";
    line += detail::formatFixed(fhp, 20, 8);
    line += "  ";
    line += detail::formatFixed(flp, 20, 8);
    line += "  ";
    line += detail::formatFixed(slope, 20, 8);
    line += '\n';
    return line;
}

void appendTapLine(std::string& text, double tap)
{
    text += detail::formatFixed(tap, 80, 40);
    text += '\n';
}

std::string clearText(const fir_kelvora& fir)
{
    std::string text = headerLine(fir.type, fir.order, fir.fs, fir.fhp, fir.flp, fir.slope);
    // Copies exactly 41 bytes, zeros included, because readers find the first tap by position.
    text.append(fir.text, kTextLength);
    text.reserve(text.size() + kLineLength * (static_cast<std::size_t>(fir.order) + 1));
    for (std::size_t i = 0; i <= fir.order; ++i)
        appendTapLine(text, fir.taps[i]);
    return text;
}

// Every field has its width: a value too large for one would give a text of another size,
// which no reader (ours or the design software's) takes back.
bool fitsItsFields(const std::string& clear, std::size_t order)
{
    // A field of 20 characters with 8 decimals leaves 11 for the integer part, so a frequency of
    // 1e12 makes the line longer and is caught here.
    return clear.size() == kFixedPart + kLineLength * (order + 2);
}

// Written beside the target and renamed over it, so a failed write leaves the old file.
int replaceFile(const char* path, const std::string& bytes)
{
    const fs::path target(path);
    // The temporary file has to be in the target's directory, because rename does not work across
    // file systems.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const bool existed = fileExists(path);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return existed ? 2 : 1;
    ::fchmod(fd, 0644);
    // The data is flushed before the rename, so the target's name does not come to stand for
    // contents that are not yet on disk.
    const bool written = detail::writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Closed in its own statement so that it also happens after a failed write.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return 1;
    }
    if (::rename(temp.c_str(), path) != 0) {
        ::unlink(temp.c_str());
        // 2 means an existing target could not be replaced, 1 that there was none; a failed write
        // gives 1 in both cases.
        return existed ? 2 : 1;
    }
    return 0;
}

} // namespace

// One zeroed block holds the record and its taps behind it, so unset fields and taps read as 0.
// Null when memory runs out.
fir_kelvora* FIR_Allocate(std::size_t tapCount)
{
    return static_cast<fir_kelvora*>(std::calloc(1, sizeof(fir_kelvora) + tapCount * sizeof(double)));
}

// Accepts null, as free does.
void FIR_Release(fir_kelvora* fir)
{
    std::free(fir);
}

int FIR_ReadFromFile(const char* path, fir_kelvora** out)
{
    // The caller's pointer must be null on entry, so a record it still owns is not overwritten; it
    // stays null on failure.
    if (!out || *out || !fileExists(path))
        return 1;
    std::string text;
    if (!readWholeFile(path, kMaxFirFileSize, text))
        return 1;
    detail::scrambleText(text);
    fir_kelvora* fir = parseRecord(text);
    if (!fir)
        return 1;
    *out = fir;
    return 0;
}

int FIR_ReadFromUnencryptedFile(const char* path, fir_kelvora** out)
{
    if (!out || *out || !fileExists(path))
        return 1;
    std::string text;
    if (!readWholeFile(path, kMaxPlainFileSize, text) || text.size() <= kFixedPart)
        return 1;
    std::vector<double> taps;
    std::string_view rest(text);
    double value = 0.0;
    // Reading stops at the first failed scan or after 4096 numbers; what follows is ignored.
    while (taps.size() < kMaxPlainTaps && detail::scanNextDouble(rest, value))
        taps.push_back(value);
    if (taps.empty())
        return 1;
    fir_kelvora* fir = FIR_Allocate(taps.size());
    if (!fir)
        return 1;
    fir->type = static_cast<std::uint8_t>(quibel::common::FIR_DEF_DC);
    fir->order = static_cast<std::uint16_t>(taps.size() - 1);
    fir->fs = 48000.0f;
    std::copy(taps.begin(), taps.end(), fir->taps);

    // The base name between the last separator and the last dot names the filter.
    const std::string_view p(path);
    const std::size_t sep = p.find_last_of("/\\");
    const std::size_t dot = p.rfind('.');
    std::string_view name = "Custom";
    // Under 40 characters, the name keeps a terminating zero in the 41 bytes. "/x/a.b.txt" gives
    // "a.b"; a path without a separator keeps "Custom".
    if (sep != std::string_view::npos && dot != std::string_view::npos && dot > sep && dot - sep - 1 < 40)
        name = p.substr(sep + 1, dot - sep - 1);
    std::memcpy(fir->text, name.data(), name.size());
    *out = fir;
    return 0;
}

// Returns 1 for success and 0 for failure, the reverse of the file functions. The checks come
// before the first assignment, so a rejected text leaves `out` as it was. The bypass flag is not
// part of the text and keeps its value.
int FIR_ReadFromMemory(const std::string& text, Fir& out)
{
    std::string clear = text;
    detail::scrambleText(clear);
    if (clear.size() <= kFixedPart)
        return 0;
    const auto lines = splitLines(clear);
    Header h;
    if (!parseHeader(lines[0], h) || !validOrder(h.order) || lines.size() < static_cast<std::size_t>(h.order) + 3)
        return 0;
    out.coefficients.assign(static_cast<std::size_t>(h.order) + 1, 0.0);
    out.type = static_cast<FIRTYPE>(h.type);
    out.order = h.order;
    out.fs = h.fs;
    out.fhp = h.fhp;
    out.flp = h.flp;
    out.slope = h.slope;
    out.header.assign(lines[1]);
    for (int i = 0; i <= h.order; ++i)
        out.coefficients[static_cast<std::size_t>(i)] = parseTap(lines[static_cast<std::size_t>(i) + 2]);
    return 1;
}

// Works on its own copy of the text; null means the text was rejected or memory ran out.
fir_kelvora* FIR_ReadFromMemory(std::string text)
{
    detail::scrambleText(text);
    return parseRecord(text);
}

int FIR_WriteToFile(const char* path, const fir_kelvora* fir)
{
    if (!path || !fir)
        return 1;
    std::string text = clearText(*fir);
    if (!fitsItsFields(text, fir->order))
        return 1;
    detail::scrambleText(text);
    // Passes on replaceFile's codes, so a result of 1 can also mean a failed write.
    return replaceFile(path, text);
}

int FIR_WriteToMemory(std::string& out, const fir_kelvora* fir)
{
    if (!fir)
        return 1;
    std::string text = clearText(*fir);
    if (!fitsItsFields(text, fir->order))
        return 1;
    detail::scrambleText(text);
    // `out` changes only on success.
    out = std::move(text);
    return 0;
}

int FIR_WriteToMemory(std::string& out, const Fir& fir)
{
    // The text form cannot carry such an order.
    if (!validOrder(fir.order))
        return 1;
    std::string text = headerLine(fir.type, fir.order, fir.fs, fir.fhp, fir.flp, fir.slope);
    // Cut or zero-padded to 41 bytes, which keeps the first tap at its fixed position.
    std::string header = fir.header.substr(0, kTextLength);
    header.resize(kTextLength, '\0');
    text += header;
    // A coefficient list shorter than the order is written zero-filled.
    for (std::size_t idx = 0; idx <= static_cast<std::size_t>(fir.order); ++idx) {
        appendTapLine(text, idx < fir.coefficients.size() ? fir.coefficients[idx] : 0.0);
    }
    if (!fitsItsFields(text, static_cast<std::size_t>(fir.order)))
        return 1;
    detail::scrambleText(text);
    out = std::move(text);
    return 0;
}

} // namespace quibel::devices::common::legacy_dsp
