// Feeds every kept input of every fuzz target to its entry function: the seeds in
// corpus/<target>/, the inputs that once failed in regressions/<target>/, and the seeds the
// project's writers make now and the inputs behind mended faults that the libraries' fixture
// code makes. A broken property aborts with the input's name.
//
//   fuzz-replay FOLDER [TARGET]               replay (FOLDER holds corpus/ and regressions/)
//   fuzz-replay --write-seeds FOLDER [TARGET] write the writers' seeds into FOLDER/corpus/ and
//                                             the small fixture regressions into FOLDER/regressions/
//   fuzz-replay --run TARGET FILE...          feed single files

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vesk::fuzz;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void feed(const Target& target, const std::string& name, const std::string& bytes)
{
    setCurrentInput(name);
    target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    setCurrentInput({});
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool selected(const std::string& name, int argc, char** argv, int at)
{
    return argc <= at || name == argv[at];
}

int replay(const fs::path& root, int argc, char** argv)
{
    int failures = 0;
    for (const auto& [name, target] : targets()) {
        if (!selected(name, argc, argv, 2))
            continue;
        if (!target.entry) {
            std::fprintf(stderr, "%s: seeds but no entry function\n", name.c_str());
            ++failures;
            continue;
        }
        const auto corpus = filesIn(root / "corpus" / name);
        const auto regressions = filesIn(root / "regressions" / name);
        if (corpus.empty()) {
            std::fprintf(stderr, "%s: no seeds in %s\n", name.c_str(), (root / "corpus" / name).c_str());
            ++failures;
        }
        for (const auto& file : corpus)
            feed(target, file.string(), readFile(file));
        for (const auto& file : regressions)
            feed(target, file.string(), readFile(file));
        std::size_t fresh = 0;
        for (const auto& [writer, what] : {std::pair{target.seeds, " seed "}, std::pair{target.regressions, " regression "}}) {
            if (!writer)
                continue;
            for (const auto& [seedName, bytes] : writer()) {
                feed(target, name + what + seedName, bytes);
                ++fresh;
            }
        }
        std::printf("%s: %zu seeds and %zu regressions from files, %zu made now, replayed\n", name.c_str(),
                    corpus.size(), regressions.size(), fresh);
        // A run ended by ctest's time-out still shows how far it came.
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

// Larger fixture inputs are only made when replayed: they would slow every fuzzing run down.
constexpr std::size_t MaxKeptRegression = 64 * 1024;

std::size_t write(const fs::path& folder, const Seeds& seeds, std::size_t maxSize)
{
    std::size_t written = 0;
    for (const auto& [seedName, bytes] : seeds) {
        if (bytes.size() > maxSize)
            continue;
        fs::create_directories(folder);
        std::ofstream out(folder / seedName, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ++written;
    }
    return written;
}

int writeSeeds(const fs::path& root, int argc, char** argv)
{
    for (const auto& [name, target] : targets()) {
        if (!selected(name, argc, argv, 3))
            continue;
        const std::size_t seeds = target.seeds ? write(root / "corpus" / name, target.seeds(), SIZE_MAX) : 0;
        const std::size_t kept =
            target.regressions ? write(root / "regressions" / name, target.regressions(), MaxKeptRegression) : 0;
        std::printf("%s: %zu seeds and %zu regressions written\n", name.c_str(), seeds, kept);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--write-seeds") == 0)
        return writeSeeds(argv[2], argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--run") == 0) {
        const auto it = targets().find(argv[2]);
        if (it == targets().end() || !it->second.entry) {
            std::fprintf(stderr, "no fuzz target %s\n", argv[2]);
            return 2;
        }
        for (int i = 3; i < argc; ++i)
            feed(it->second, argv[i], readFile(argv[i]));
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s FOLDER [TARGET] | --write-seeds FOLDER [TARGET] | --run TARGET FILE...\n",
                     argv[0]);
        return 2;
    }
    return replay(argv[1], argc, argv);
}
