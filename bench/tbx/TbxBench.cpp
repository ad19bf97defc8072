// One 4-byte parameter read over the TBX link, request to accepted answer, against the pty
// amplifier simulator. Target: well under 1 ms.
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace quibel::devices;

namespace {

// Setup runs before the timed loop, so the figure covers ReadSync alone and not the simulator's
// start or the open. The library may call this function several times while it looks for an
// iteration count; each call makes its own folder and simulator.
void BM_TbxFourByteRead(benchmark::State& state)
{
    // Serial ports want an application object on their thread.
    static int argc = 1;
    // QCoreApplication keeps referring to argc and argv, so they are static like the application
    // itself.
    static char name[] = "tbx-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    // mkdtemp overwrites the six X in place, which is why the string is not const.
    std::string folder = (std::filesystem::temp_directory_path() / "vesk-tbx-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string link = folder + "/ttyAMP";
    {
        // The inner block destroys the port and the simulator before the folder that holds the
        // link is removed.
        const auto simulator = tbx::sim::PtyAmplifierSimulator::atLink(link);
        simulator->setParameter(2, 0, {0x78, 0x56, 0x34, 0x12});
        auto port = std::make_shared<QSerialPort>();
        std::string device, version;
        if (!tbx::TBXDevice::openSerialport(port, link) || !tbx::TBXDevice::ReadWelcomeMessage(port, device, version, 2000)) {
            state.SkipWithError("the simulator did not answer the open");
        } else {
            pelko::PelkoData data{};
            tbx::TBXObjectT<pelko::PelkoData, unsigned int> uptime(data, 1, 2, 0, 0, 0, 0);
            uptime.setSerialPort(port);
            for (auto _ : state) {
                // SkipWithError does not leave a range-for loop, so the break is needed.
                if (uptime.ReadSync() != common::OK) {
                    state.SkipWithError("read failed");
                    break;
                }
                benchmark::DoNotOptimize(uptime.value);
            }
            tbx::TBXDevice::closeSerialport(port);
        }
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(BM_TbxFourByteRead)->Unit(benchmark::kMicrosecond);
