#pragma once
// What every fuzz target shares: registration of its entry function and seed writer, the
// check that aborts with the input's name, a private sandbox folder, and the frame encoding
// the Hux targets read their multipart messages from.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vesk::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);
// Named seeds made with the project's own writers.
using Seeds = std::vector<std::pair<std::string, std::string>>;
using SeedWriter = Seeds (*)();

struct Target {
    Entry entry = nullptr;
    SeedWriter seeds = nullptr;
    // The inputs behind mended faults, made by the fixture code of the libraries' tests.
    SeedWriter regressions = nullptr;
};

enum class Kind { Seeds, Regressions };

std::map<std::string, Target>& targets();

struct Registration {
    Registration(const char* name, Entry entry);
    Registration(const char* name, SeedWriter writer, Kind kind);
};

// Reports a broken property (with the replayed file's name) and aborts, so libFuzzer keeps
// the input and the replay fails.
[[noreturn]] void fail(const std::string& what);
void setCurrentInput(std::string name);

// A folder of this process's own, made on first use and removed at exit. It also becomes
// TMPDIR, XDG_DATA_HOME and XDG_RUNTIME_DIR, and logging is switched off unless
// VESK_FUZZ_LOG is set.
const std::string& sandbox();
// A fresh empty folder below the sandbox.
std::string freshFolder(const std::string& name);
void writeFile(const std::string& path, const std::string& bytes);
// Every path below root, relative to it.
std::vector<std::string> listTree(const std::string& root);

// A multipart message in one byte string: each frame is its length (one byte below 0x80,
// else two bytes, 0x80 | high, low) and its bytes; a cut last frame keeps what is there.
std::vector<std::string> splitFrames(const std::uint8_t* data, std::size_t size);
std::string joinFrames(const std::vector<std::string>& frames);

} // namespace vesk::fuzz

#define VESK_FUZZ_JOIN2(a, b) a##b
#define VESK_FUZZ_JOIN(a, b) VESK_FUZZ_JOIN2(a, b)

// VESK_FUZZ_TARGET(name) { body using data and size; return 0; }
#define VESK_FUZZ_TARGET(name)                                                                                   \
    static int VESK_FUZZ_JOIN(veskFuzzEntry_, name)(const std::uint8_t* data, std::size_t size);                  \
    static const ::vesk::fuzz::Registration VESK_FUZZ_JOIN(veskFuzzEntryRegistration_, name)(                    \
        #name, &VESK_FUZZ_JOIN(veskFuzzEntry_, name));                                                          \
    static int VESK_FUZZ_JOIN(veskFuzzEntry_, name)([[maybe_unused]] const std::uint8_t* data,                    \
                                                    [[maybe_unused]] std::size_t size)

#define VESK_FUZZ_WRITER(name, kind)                                                                             \
    static ::vesk::fuzz::Seeds VESK_FUZZ_JOIN(veskFuzz##kind##_, name)();                                        \
    static const ::vesk::fuzz::Registration VESK_FUZZ_JOIN(veskFuzz##kind##Registration_, name)(                 \
        #name, &VESK_FUZZ_JOIN(veskFuzz##kind##_, name), ::vesk::fuzz::Kind::kind);                             \
    static ::vesk::fuzz::Seeds VESK_FUZZ_JOIN(veskFuzz##kind##_, name)()

// VESK_FUZZ_SEEDS(name) { return Seeds{{"file name", bytes}, ...}; }
#define VESK_FUZZ_SEEDS(name) VESK_FUZZ_WRITER(name, Seeds)
// VESK_FUZZ_REGRESSIONS(name) { return Seeds{...}; }: replayed every time, small ones also kept
// as files in regressions/<name>/ for the fuzzer.
#define VESK_FUZZ_REGRESSIONS(name) VESK_FUZZ_WRITER(name, Regressions)

#define VESK_FUZZ_CHECK(condition, what)                                                                         \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            ::vesk::fuzz::fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " + (what));            \
    } while (false)
