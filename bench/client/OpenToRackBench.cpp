// Opening a show as the user sees it: the product's main window on the display over the real
// server stack, File › Open of an 8-amplifier show made through the workflow, with an empty
// fault journal and with a full one (journal:10000), timed from the request to the first frame
// on the display whose rack screen shows the show's tiles and the show's name in the title.
// Beside it, in the same iteration: its floor, the same screen drawn for an empty project opened
// the same way; and the server's part of the same open, to the moment it answers (its root
// module's last state change of the load, told by its log). Aim: ratio_to_server within 2.

#include "WindowStack.h"

#include "../support/RackWorkflow.h"

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/FaultJournalService.h>

#include <benchmark/benchmark.h>

#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

using namespace integration;
using namespace integration::window;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Amplifiers = 8;
constexpr int kSettleMs = 150;

// How many of the rack screen's slots hold an amplifier; -1 while the screen is not shown.
int filledSlots(WindowStack& s)
{
    if (!s.screen(QStringLiteral("rack")))
        return -1;
    int filled = 0;
    for (int slot = 1; slot <= Amplifiers; ++slot) {
        QQuickItem* tile = s.item(QStringLiteral("amplifier_%1").arg(slot));
        if (!tile)
            return -1;
        filled += tile->property("test_isEmptySlot").toInt() == 0 ? 1 : 0;
    }
    return filled;
}

// When the server last finished opening a project: the root module reaches the offline state
// as the last step of a load, right before the answer goes out. Told by the server's own log
// record, as it is written.
class OpenedWatch {
public:
    OpenedWatch()
        : m_sink(boost::make_shared<Sink>(boost::make_shared<Backend>(*this)))
    {
        boost::log::core::get()->add_sink(m_sink);
    }
    ~OpenedWatch() { boost::log::core::get()->remove_sink(m_sink); }
    OpenedWatch(const OpenedWatch&) = delete;
    OpenedWatch& operator=(const OpenedWatch&) = delete;

    Clock::time_point last() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }

private:
    struct Backend : boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
        explicit Backend(OpenedWatch& owner)
            : owner(owner)
        {
        }
        void consume(const boost::log::record_view& record)
        {
            const auto message = record[boost::log::expressions::smessage];
            if (message && message->find("Application changed state to OPERATING_OFFLINE") != std::string::npos) {
                std::lock_guard<std::mutex> lock(owner.m_mutex);
                owner.m_last = Clock::now();
            }
        }
        OpenedWatch& owner;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

    mutable std::mutex m_mutex;
    Clock::time_point m_last{};
    boost::shared_ptr<Sink> m_sink;
};

std::string titleOf(const fs::path& file)
{
    return file.stem().string() + " - Helvanor VESK";
}

// Saved as the user does it, so the project is named after its file.
bool saveAs(WindowStack& s, const fs::path& file)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    s.ask("saveProjectAs", Q_ARG(QString, url), Q_ARG(bool, false), Q_ARG(bool, false));
    return until([&] { return fs::exists(file) && s.window->title().toStdString() == titleOf(file); });
}

struct Opened {
    double drawn = -1; // to the first frame that shows it; negative: it never came
    double served = -1; // to the server's end of the open
};

// Seconds from asking the window to open file to the first frame swapped with the rack screen
// showing filled amplifiers and the file's name in the title, and to the server's end of it.
Opened openAndDraw(WindowStack& s, const OpenedWatch& watch, const fs::path& file, int filled)
{
    const QString title = QString::fromStdString(titleOf(file));
    const auto shows = [&] { return s.window->title() == title && filledSlots(s) == filled; };
    bool swapped = false;
    Clock::time_point drawn;
    // The basic render loop swaps on this thread: a frame shows the items as they are here.
    const auto connection = QObject::connect(s.window, &QQuickWindow::frameSwapped, [&] {
        if (!swapped && shows()) {
            swapped = true;
            drawn = Clock::now();
        }
    });
    const auto t0 = Clock::now();
    s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(QString::fromStdString(file.string())).toString()));
    // The tiles' change asks for its frame; one more is asked for in case the last change came
    // with the title, which the scene does not draw.
    const bool done = testsupport::processUntil(
        [&] {
            if (!swapped && shows())
                s.window->update();
            return swapped;
        },
        kPatienceMs);
    QObject::disconnect(connection);
    // Untimed: the rest of this open's messages are taken before the next open is asked for, so
    // each open starts from a window at rest, as a user's would, and not inside the last one's
    // trailing events.
    if (done)
        testsupport::processFor(kSettleMs);
    if (!done)
        std::fprintf(stderr, "the window shows \"%s\" with %d amplifiers\n", s.window->title().toStdString().c_str(),
                     filledSlots(s));
    Opened opened;
    if (done && watch.last() > t0) {
        opened.drawn = std::chrono::duration<double>(drawn - t0).count();
        opened.served = std::chrono::duration<double>(watch.last() - t0).count();
    }
    return opened;
}

void BM_OpenToRackTiles(benchmark::State& state)
{
    const OpenedWatch watch;
    WindowStack s({});
    const fs::path show = s.home / "show.vesk";
    const fs::path empty = s.home / "empty.vesk";
    s.run([&] {
        if (!until([&] { return filledSlots(s) == 0; })) {
            state.SkipWithError("no rack screen");
            return;
        }
        // The show and the empty project, made and saved by the server as the product does; the
        // show with a fault journal of journal entries, recorded by the server's journal.
        auto peer = std::make_unique<apptest::Peer>(s.server->endpoint());
        if (!saveAs(s, empty)) {
            state.SkipWithError("the empty project could not be saved");
            return;
        }
        for (int slot = 1; slot <= Amplifiers; ++slot)
            vesk::bench::addAmplifierToRack(*peer, slot);
        peer.reset();
        const int entries = static_cast<int>(state.range(0));
        s.server->onWorker([&] {
            auto& journal = s.server->service<pelko::server::FaultJournalService>();
            const auto amplifiers = s.server->db().all<pelko::server::Amplifier>();
            for (int i = 0; i < entries; ++i)
                journal.record(amplifiers[std::size_t(i) % amplifiers.size()], i % 2 ? "B" : "A", "clip",
                               i % 2 ? "fell" : "rose");
        });
        if (!saveAs(s, show)) {
            state.SkipWithError("the show could not be saved");
            return;
        }
        double figure = 0;
        double floor = 0;
        double server = 0;
        for (auto _ : state) {
            const Opened emptyOpened = openAndDraw(s, watch, empty, 0);
            const Opened showOpened = openAndDraw(s, watch, show, Amplifiers);
            if (emptyOpened.drawn < 0 || showOpened.drawn < 0) {
                state.SkipWithError("the window never showed the project");
                break;
            }
            state.SetIterationTime(showOpened.drawn);
            figure += showOpened.drawn;
            floor += emptyOpened.drawn;
            server += showOpened.served;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["ms"] = figure * 1e3 / n;
        state.counters["floor_ms"] = floor * 1e3 / n;
        state.counters["server_ms"] = server * 1e3 / n;
        state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
        state.counters["ratio_to_server"] = server > 0 ? figure / server : 0.0;
    });
}
BENCHMARK(BM_OpenToRackTiles)->Arg(0)->Arg(10000)->ArgNames({"journal"})->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Frames rendered on the GUI thread as soon as asked, and not held to the display's refresh.
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
