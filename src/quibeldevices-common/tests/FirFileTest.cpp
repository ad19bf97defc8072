/*
 * Checks reading and writing of filter records as scrambled fixed-width text, through files and
 * through strings, and the reading of plain coefficient lists. makeRecord() supplies a filter and
 * printedText() builds the expected clear text on its own, so the layout is checked against more
 * than the library's own reader. A text is 62 + 81 * (order + 2) bytes long: a 102-byte value
 * line, 41 header bytes and order + 1 tap lines of 81 bytes. Calls that fill a fir_kelvora pointer
 * need it null beforehand and hand over a record to be released with FIR_Release. Result codes
 * differ: the file functions and writers give 0 on success, the reader that fills a Fir gives 1.
 */
#include <quibeldevices-common/FirFile.h>

#include "FirScrambler.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace quibel::devices::common::legacy_dsp;
using quibel::common::Fir;

namespace {

struct Release {
    void operator()(fir_kelvora* f) const { FIR_Release(f); }
};
using FirPtr = std::unique_ptr<fir_kelvora, Release>;

FirPtr makeRecord(int order, const char* text = "Bass horn 18")
{
    FirPtr fir(FIR_Allocate(static_cast<std::size_t>(order) + 1));
    fir->type = 67;
    fir->order = static_cast<std::uint16_t>(order);
    // The fraction is there on purpose: the writers print fs whole, so 48000.75 comes back as
    // 48000, cut and not rounded up.
    fir->fs = 48000.75f;
    fir->fhp = 80.5f;
    fir->flp = 1200.25f;
    fir->slope = 60.0f;
    // Copies at most the size of the field and no NUL, so the terminator relies on the bytes the
    // allocation left there.
    std::memcpy(fir->text, text, std::min(std::strlen(text), sizeof fir->text));
    fir->text[30] = 'Z'; // after the NUL: carried as it stands
    for (int i = 0; i <= order; ++i)
        fir->taps[i] = std::sin(i * 0.37) / (i + 1);
    return fir;
}

// The clear text as the design software prints it.
std::string printedText(int type, int order, double fs, double fhp, double flp, double slope, const char (&text)[41],
                        const std::vector<double>& taps)
{
    char line[256];
    // The widths add up to 3 + 8 + 4 * 20 digits, five gaps of two spaces and a newline, 102
    // characters. They are minimum widths, so a larger value makes the line longer instead of
    // being cut.
    std::snprintf(line, sizeof line, "%03d  %08d  %20.8f  %20.8f  %20.8f  %20.8f\n", type, order, fs, fhp, flp, slope);
    std::string out = line;
    // Takes all 41 bytes, NULs included, since the header field has a fixed size and may carry
    // data after its first NUL.
    out.append(text, 41);
    for (double tap : taps) {
        // Forty decimals leave far more than the 17 significant digits a double needs at the sizes
        // used in the round-trip tests, which is why those can compare taps for exact equality.
        std::snprintf(line, sizeof line, "%80.40lf\n", tap);
        out += line;
    }
    return out;
}

std::string scrambled(std::string text)
{
    // Works in place on the copy passed by value. The tests use the same call in both directions,
    // so scrambling twice must give the clear text back.
    detail::scrambleText(text);
    return text;
}

// Leaves fs out, because writing drops its fraction. The header is compared byte by byte, since a
// string comparison would stop at the NUL and miss the 'Z' behind it.
void expectSameRecord(const fir_kelvora& a, const fir_kelvora& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.fhp, b.fhp);
    EXPECT_EQ(a.flp, b.flp);
    EXPECT_EQ(a.slope, b.slope);
    EXPECT_EQ(std::memcmp(a.text, b.text, sizeof a.text), 0);
    for (int i = 0; i <= a.order; ++i)
        ASSERT_EQ(a.taps[i], b.taps[i]) << "tap " << i;
}

} // namespace

TEST(FirFile, WrittenTextIsTheDesignSoftwareLayout)
{
    const FirPtr fir = makeRecord(2);
    std::string out;
    ASSERT_EQ(FIR_WriteToMemory(out, fir.get()), 0);
    char text[41];
    std::memcpy(text, fir->text, 41);
    const std::string expected =
        printedText(67, 2, 48000.0, 80.5, 1200.25, 60.0, text, {fir->taps[0], fir->taps[1], fir->taps[2]});
    // 102 + 41 + 3 * 81 = 386, which equals 62 + 4 * 81.
    EXPECT_EQ(out.size(), 62u + 81u * 4u);
    EXPECT_EQ(scrambled(out), expected);
    EXPECT_NE(out.substr(0, 20), expected.substr(0, 20)) << "stored scrambled";
}

TEST(FirFile, Order512FileRoundTrips)
{
    TempDir dir;
    const FirPtr fir = makeRecord(512);
    const std::string path = dir.file("horn.gkf");
    ASSERT_EQ(FIR_WriteToFile(path.c_str(), fir.get()), 0);
    EXPECT_EQ(readFile(path).size(), 41696u);

    // Has to start as null: a reader that finds a record in the output refuses the call.
    fir_kelvora* raw = nullptr;
    ASSERT_EQ(FIR_ReadFromFile(path.c_str(), &raw), 0);
    const FirPtr back(raw);
    expectSameRecord(*fir, *back);
    EXPECT_EQ(back->fs, 48000.0f) << "fs comes back whole";

    // The string reader sees the same record in the file's bytes.
    const FirPtr fromString(FIR_ReadFromMemory(readFile(path)));
    ASSERT_TRUE(fromString);
    expectSameRecord(*fir, *fromString);
}

TEST(FirFile, WritingReplacesAnExistingFileAndFailsCleanly)
{
    TempDir dir;
    const std::string path = dir.write("f.gkf", "old");
    ASSERT_EQ(FIR_WriteToFile(path.c_str(), makeRecord(3).get()), 0);
    fir_kelvora* raw = nullptr;
    ASSERT_EQ(FIR_ReadFromFile(path.c_str(), &raw), 0);
    const FirPtr back(raw);
    EXPECT_EQ(back->order, 3);

    const std::string missingDir = dir.file("no/such/dir.gkf");
    EXPECT_NE(FIR_WriteToFile(missingDir.c_str(), makeRecord(3).get()), 0);
    EXPECT_NE(FIR_WriteToFile(path.c_str(), nullptr), 0);
    // Still the size of the order 3 file written first: 102 + 41 + 4 * 81 = 467. The call with the
    // null record did not empty it.
    EXPECT_EQ(readFile(path).size(), 62u + 81u * 5u);
}

TEST(FirFile, FileReaderRefusals)
{
    TempDir dir;
    std::string good;
    FIR_WriteToMemory(good, makeRecord(4).get());
    std::string clear = scrambled(good);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badOrder = clear;
    // The order starts at offset 5, after three type digits and two spaces, and is 8 characters
    // wide. Replacing it with the same width keeps the length valid, so the order check has to
    // catch it.
    badOrder.replace(5, 8, "00000005"); // one tap more than the lines hold
    std::string negative = clear;
    negative.replace(5, 8, "-0000001");
    // The extra character is scrambled as part of the longer text and then cut out, so it has the
    // form it would have at that position. The length becomes 549, and 549 - 62 leaves a remainder
    // of 1 when divided by 81. Dropping a whole tap line instead keeps the length rule satisfied,
    // so that case depends on the order not matching the lines.
    const Case cases[] = {
        {"length minus 62 not a multiple of 81", good + scrambled(clear + "x").substr(good.size())},
        {"one tap line missing", scrambled(clear.substr(0, clear.size() - 81))},
        {"order disagrees with the lines", scrambled(badOrder)},
        {"negative order", scrambled(negative)},
        {"62 bytes", good.substr(0, 62)},
        {"header without six values", scrambled(std::string(200, 'x'))},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("bad.gkf", c.bytes);
        fir_kelvora* out = nullptr;
        EXPECT_EQ(FIR_ReadFromFile(path.c_str(), &out), 1) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(FIR_ReadFromMemory(c.bytes), nullptr) << c.name;
    }

    fir_kelvora* none = nullptr;
    EXPECT_EQ(FIR_ReadFromFile(dir.file("missing.gkf").c_str(), &none), 1);
    EXPECT_EQ(none, nullptr);
}

TEST(FirFile, ReadingIntoAnOccupiedOutputLeavesItUntouched)
{
    TempDir dir;
    const std::string path = dir.file("f.gkf");
    ASSERT_EQ(FIR_WriteToFile(path.c_str(), makeRecord(4).get()), 0);
    const FirPtr held = makeRecord(1);
    // A second, non-owning pointer to the record. If the reader replaced or released it, held
    // would lose its record or release it twice.
    fir_kelvora* out = held.get();
    EXPECT_EQ(FIR_ReadFromFile(path.c_str(), &out), 1);
    EXPECT_EQ(out, held.get());
    EXPECT_EQ(FIR_ReadFromUnencryptedFile(path.c_str(), &out), 1);
    EXPECT_EQ(out, held.get());
}

TEST(FirFile, StringReaderFillsAFirWithTheRawHeader)
{
    const FirPtr fir = makeRecord(5, "Mid");
    char header[41];
    std::memcpy(header, fir->text, 41);
    // Written by hand: the writers print fs whole, the software may not.
    const std::string text = scrambled(printedText(fir->type, 5, 48000.75, fir->fhp, fir->flp, fir->slope, header,
                                                   std::vector<double>(fir->taps, fir->taps + 6)));
    // The arguments are bypass, order, type, header, slope, fhp, flp and fs. The bypass starts as
    // true so that a reader resetting it would be noticed; the text has no field for it.
    Fir out(true, 0, quibel::common::FIR_DEF, "", 0, 0, 0, 0);
    ASSERT_EQ(FIR_ReadFromMemory(text, out), 1);
    EXPECT_TRUE(out.bypass) << "the reader does not touch the bypass";
    EXPECT_EQ(out.header.size(), 41u);
    EXPECT_EQ(out.header.substr(0, 4), std::string("Mid\0", 4));
    EXPECT_EQ(out.header[30], 'Z');
    EXPECT_EQ(out.fs, 48000.75f) << "fs as read";
    EXPECT_EQ(out.order, 5);
    ASSERT_EQ(out.coefficients.size(), 6u);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(out.coefficients[static_cast<std::size_t>(i)], fir->taps[i]);
}

TEST(FirFile, StringReadersRefuseShortOrTruncatedTexts)
{
    std::string text;
    FIR_WriteToMemory(text, makeRecord(8).get());
    const Fir untouched(false, 1, quibel::common::FIR_DEF, "keep", 1, 2, 3, 4);
    // The second text is cut at a line boundary. Its 467 bytes are a valid length for order 3, but
    // the header still claims order 8. The output must stay unchanged, so nothing may be stored in
    // it before the whole text has been accepted.
    for (const std::string& bad : {text.substr(0, 62), text.substr(0, 62 + 81 * 5)}) {
        Fir out = untouched;
        EXPECT_EQ(FIR_ReadFromMemory(bad, out), 0) << bad.size();
        EXPECT_EQ(out, untouched);
        EXPECT_EQ(FIR_ReadFromMemory(bad), nullptr) << bad.size();
    }
}

TEST(FirFile, FirWrittenToMemoryReadsBackThroughBothReaders)
{
    Fir fir(false, 300, quibel::common::FIR_M_HIPASS, "A header longer than forty-one characters, cut", 80, 120,
            18000, 96000);
    for (std::size_t i = 0; i < fir.coefficients.size(); ++i)
        fir.coefficients[i] = std::cos(static_cast<double>(i)) * 1e-3;
    std::string text;
    ASSERT_EQ(FIR_WriteToMemory(text, fir), 0);
    EXPECT_EQ(text.size(), 62u + 81u * 302u);

    Fir back(false, 0, quibel::common::FIR_DEF, "", 0, 0, 0, 0);
    ASSERT_EQ(FIR_ReadFromMemory(text, back), 1);
    EXPECT_EQ(back.type, fir.type);
    EXPECT_EQ(back.order, fir.order);
    EXPECT_EQ(back.fhp, fir.fhp);
    EXPECT_EQ(back.flp, fir.flp);
    EXPECT_EQ(back.slope, fir.slope);
    // The field holds 41 characters, and a header this long fills it with no room for a NUL.
    EXPECT_EQ(back.header, fir.header.substr(0, 41));
    EXPECT_EQ(back.coefficients, fir.coefficients);

    const FirPtr record(FIR_ReadFromMemory(text));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, fir.type);
    EXPECT_EQ(record->order, fir.order);
    EXPECT_EQ(record->slope, fir.slope);
    for (int i = 0; i <= fir.order; ++i)
        ASSERT_EQ(record->taps[i], fir.coefficients[static_cast<std::size_t>(i)]) << i;
}

// The largest values still fit; one digit more would make a text of another size, which
// no reader takes back: the writers refuse it and leave their output as it was.
TEST(FirFile, ValuesTooLargeForTheirFieldsAreNotWritten)
{
    struct Case {
        const char* what;
        std::function<void(fir_kelvora&)> change;
        bool fits;
    };
    // A tap field of 80 has 39 places before the point and 40 decimals after it, and a minus sign
    // takes one of the 39: 9e38 needs all of them, and so does -9e37 with its sign. A header value
    // of 20 with 8 decimals has 11 places.
    const Case cases[] = {
        {"tap just below the field's width", [](fir_kelvora& f) { f.taps[1] = 9e38; }, true},
        {"negative tap just below the field's width", [](fir_kelvora& f) { f.taps[1] = -9e37; }, true},
        {"tap as wide as the line", [](fir_kelvora& f) { f.taps[1] = 6e40; }, false},
        {"negative tap as wide as the line", [](fir_kelvora& f) { f.taps[1] = -1e39; }, false},
        {"fhp wider than its field", [](fir_kelvora& f) { f.fhp = 1e12f; }, false},
        {"slope wider than its field", [](fir_kelvora& f) { f.slope = -1e11f; }, false},
    };
    TempDir dir;
    const std::string path = dir.write("kept.gkf", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FirPtr fir = makeRecord(3);
        c.change(*fir);
        std::string out = "untouched";
        ASSERT_EQ(FIR_WriteToMemory(out, fir.get()), c.fits ? 0 : 1);
        ASSERT_EQ(FIR_WriteToFile(path.c_str(), fir.get()), c.fits ? 0 : 1);
        if (c.fits) {
            // The temporary FirPtr releases the record as soon as the check is done.
            EXPECT_TRUE(FirPtr(FIR_ReadFromMemory(out)));
            continue;
        }
        EXPECT_EQ(out, "untouched");
        // Depends on the order of the table: the fitting cases come first and replace the 3 bytes
        // of "old" with an order 3 file, which the refused writes must then leave alone.
        EXPECT_EQ(readFile(path).size(), 62u + 81u * 5u) << "the last good file stays";

        // Repeats the refusal through the overload that takes a Fir, carrying over the fields and
        // taps the cases change.
        Fir value(false, 3, quibel::common::FIR_DEF, "", fir->slope, fir->fhp, 0, 48000);
        value.coefficients.assign(fir->taps, fir->taps + 4);
        EXPECT_EQ(FIR_WriteToMemory(out, value), 1);
        EXPECT_EQ(out, "untouched");
    }
}

TEST(FirFile, FirWithFewerCoefficientsThanItsOrderIsWrittenZeroFilled)
{
    Fir fir(false, 4, quibel::common::FIR_DEF, "short", 0, 0, 0, 48000);
    // The order decides how many tap lines are written: order 4 gives five, and the three without
    // a coefficient become zero.
    fir.coefficients = {0.5, 0.25};
    std::string text;
    ASSERT_EQ(FIR_WriteToMemory(text, fir), 0);
    Fir back(false, 0, quibel::common::FIR_DEF, "", 0, 0, 0, 0);
    ASSERT_EQ(FIR_ReadFromMemory(text, back), 1);
    EXPECT_EQ(back.coefficients, (std::vector<double>{0.5, 0.25, 0, 0, 0}));
}

TEST(FirFile, PlainCoefficientFileNamesTheFilterAfterItsBaseName)
{
    TempDir dir;
    const std::vector<double> taps = {0.5, -0.25, 0.125};
    std::string values;
    for (double v : taps) {
        char line[64];
        std::snprintf(line, sizeof line, "%20.10f\n", v);
        values += line;
    }
    struct Case {
        std::string fileName;
        std::string text;
    };
    // The name is what stands between the last slash or backslash and the extension. 39 characters
    // are kept, while 40 characters or a name without a dot give "Custom".
    const Case cases[] = {
        {"Bass.txt", "Bass"},
        {"C:\\Speakers\\Bass.txt", "Bass"}, // one file name holding backslashes
        {std::string(39, 'a') + ".txt", std::string(39, 'a')},
        {std::string(40, 'a') + ".txt", "Custom"},
        {"NoDot", "Custom"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write(c.fileName, values);
        fir_kelvora* raw = nullptr;
        ASSERT_EQ(FIR_ReadFromUnencryptedFile(path.c_str(), &raw), 0) << c.fileName;
        const FirPtr fir(raw);
        EXPECT_EQ(std::string(fir->text), c.text);
        EXPECT_EQ(fir->type, quibel::common::FIR_DEF_DC);
        EXPECT_EQ(fir->fs, 48000.0f);
        EXPECT_EQ(fir->fhp, 0.0f);
        EXPECT_EQ(fir->slope, 0.0f);
        ASSERT_EQ(fir->order, 2) << "three values, order two";
        for (std::size_t i = 0; i < taps.size(); ++i)
            EXPECT_EQ(fir->taps[i], taps[i]);
    }
}

TEST(FirFile, PlainCoefficientFileLimitsAndRefusals)
{
    TempDir dir;
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "1e-3\n";
    fir_kelvora* raw = nullptr;
    ASSERT_EQ(FIR_ReadFromUnencryptedFile(dir.write("many.txt", many).c_str(), &raw), 0);
    const FirPtr fir(raw);
    // The surplus of 904 values is dropped without an error, and 4096 taps make order 4095.
    EXPECT_EQ(fir->order, 4095) << "at most 4096 values are read";

    for (const std::string& bad : {std::string(100, '#'), std::string("0.5\n0.25\n")}) {
        fir_kelvora* out = nullptr;
        EXPECT_EQ(FIR_ReadFromUnencryptedFile(dir.write("bad.txt", bad).c_str(), &out), 1) << bad;
        EXPECT_EQ(out, nullptr);
    }
}

namespace {

// Caps this process's address space a little above what it uses now.
void limitAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__)
    // Left out under AddressSanitizer, which reserves a huge range of address space for its own
    // use and could not work under such a cap.
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The first number in statm is the total program size in pages. If it cannot be read, the
        // limit comes to 256 MiB alone.
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
    // The hard limit is lowered along with the soft one, which an ordinary process cannot undo, so
    // call this only in a process about to end, such as a death test's child.
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
#endif
}

} // namespace

TEST(FirFileDeathTest, HugeClaimedOrderIsRefusedWithoutAllocating)
{
    TempDir dir;
    char text[41] = "huge";
    std::string clear = printedText(0, 2000000000, 48000, 0, 0, 0, text, {1.0, 0.0});
    const std::string bytes = scrambled(clear);
    const std::string path = dir.write("huge.gkf", bytes);
    // The statement runs in a child process, so the cap does not reach the other tests, and the
    // exit code carries the result back. 2000000001 taps of 8 bytes would need about 16 GB, far
    // beyond the 256 MiB left. The Fir must keep its order of 1.
    EXPECT_EXIT(
        {
            limitAddressSpace();
            fir_kelvora* out = nullptr;
            Fir fir(false, 1, quibel::common::FIR_DEF, "", 0, 0, 0, 0);
            const bool refused = FIR_ReadFromFile(path.c_str(), &out) == 1 && out == nullptr
                && FIR_ReadFromMemory(bytes) == nullptr && FIR_ReadFromMemory(bytes, fir) == 0 && fir.order == 1;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
