// The four FIR readers: scrambled text from a file and from memory (into the design
// software's record and into the common Fir value) and the plain list of taps. What must hold:
// file and memory readers agree; whatever the record reader takes, the Fir reader takes too,
// with the same taps; a record read is written back as a text that reads as the same filter
// (or refused, when a value is too large for its field);
// a plain list gives at most 4096 taps and a terminated name.

#include "FuzzSupport.h"

#include <quibeldevices-common/FirConversion.h>
#include <quibeldevices-common/FirFile.h>

#include <cstring>
#include <memory>

using namespace vesk::fuzz;
using namespace quibel::devices::common::legacy_dsp;

namespace {

struct Released {
    void operator()(fir_kelvora* fir) const { FIR_Release(fir); }
};
using Record = std::unique_ptr<fir_kelvora, Released>;

std::size_t recordSize(const fir_kelvora& fir)
{
    return offsetof(fir_kelvora, taps) + (static_cast<std::size_t>(fir.order) + 1) * sizeof(double);
}

// Byte for byte: the records are zero-filled blocks, so padding compares too, and NaN taps.
bool sameRecord(const fir_kelvora& a, const fir_kelvora& b)
{
    return a.order == b.order && std::memcmp(&a, &b, recordSize(a)) == 0;
}

bool sameTaps(const fir_kelvora& record, const quibel::common::Fir& fir)
{
    return fir.order == record.order && fir.coefficients.size() == record.order + 1u
        && std::memcmp(fir.coefficients.data(), record.taps, fir.coefficients.size() * sizeof(double)) == 0;
}

} // namespace

VESK_FUZZ_TARGET(fir)
{
    static const std::string folder = freshFolder("fir");
    static const std::string path = folder + "/Cabinet 12.fir";
    const std::string text(reinterpret_cast<const char*>(data), size);
    writeFile(path, text);

    const Record fromMemory(FIR_ReadFromMemory(text));
    fir_kelvora* raw = nullptr;
    const int fileResult = FIR_ReadFromFile(path.c_str(), &raw);
    const Record fromFile(raw);
    VESK_FUZZ_CHECK((fileResult == 0) == bool(fromFile), "the file reader's result and record disagree");
    VESK_FUZZ_CHECK(bool(fromFile) == bool(fromMemory), "the file and memory readers disagree on the same text");
    quibel::common::Fir fir = defaultFir();
    const int firResult = FIR_ReadFromMemory(text, fir);
    if (fromMemory) {
        VESK_FUZZ_CHECK(sameRecord(*fromFile, *fromMemory), "the file and memory readers read different records");
        VESK_FUZZ_CHECK(firResult == 1 && sameTaps(*fromMemory, fir), "the Fir reader differs from the record reader");

        // A value too large for its field is refused by the writer, never written unreadable.
        std::string written;
        if (FIR_WriteToMemory(written, fromMemory.get()) == 0) {
            const Record again(FIR_ReadFromMemory(written));
            VESK_FUZZ_CHECK(again && again->order == fromMemory->order && again->type == fromMemory->type
                                && std::memcmp(again->text, fromMemory->text, sizeof again->text) == 0,
                            "a record written back does not read as the same filter");
        }
    } else if (firResult == 0) {
        VESK_FUZZ_CHECK(fir == defaultFir(), "a Fir that was not read changed");
    }

    fir_kelvora* plainRaw = nullptr;
    const int plainResult = FIR_ReadFromUnencryptedFile(path.c_str(), &plainRaw);
    const Record plain(plainRaw);
    VESK_FUZZ_CHECK((plainResult == 0) == bool(plain), "the plain reader's result and record disagree");
    if (plain) {
        VESK_FUZZ_CHECK(plain->order < 4096, "a plain list gave more than 4096 taps");
        VESK_FUZZ_CHECK(std::memchr(plain->text, '\0', sizeof plain->text), "a plain list's name is not terminated");
        VESK_FUZZ_CHECK(std::strcmp(plain->text, "Cabinet 12") == 0, "a plain list is not named after its file");
    }
    return 0;
}

VESK_FUZZ_SEEDS(fir)
{
    quibel::common::Fir lowPass(false, 64, quibel::common::FIR_M_LOWPASS, "Sub 18 low-pass", 80, 30, 120, 48000);
    for (std::size_t i = 0; i < lowPass.coefficients.size(); ++i)
        lowPass.coefficients[i] = 0.5 / static_cast<double>(i + 1);
    std::string designed;
    FIR_WriteToMemory(designed, lowPass);
    std::string thru;
    FIR_WriteToMemory(thru, defaultFir());
    const Record single(FIR_Allocate(1));
    single->taps[0] = -1.0;
    std::string one;
    FIR_WriteToMemory(one, single.get());
    std::string plain;
    for (int i = 0; i < 80; ++i)
        plain += std::to_string(0.01 * (i % 7) - 0.02) + (i % 3 ? "\n" : "\r\n");
    return {{"designed-low-pass", designed}, {"thru", thru}, {"one-tap", one}, {"plain-list", plain}};
}
