// Opening a show as the user sees it: the product's main window on the display over the real
// server stack, File › Open of an 8-amplifier show made through the workflow, with an empty
// fault journal and with a full one (journal:10000), timed from the request to the first frame
// on the display whose rack screen shows the show's tiles and the show's name in the title.
// Beside it, in the same iteration: its floor, the same screen drawn for an empty project opened
// the same way; and the server's part of the same open, to the moment it answers (its root
// module's last state change of the load, told by its log). Aim: ratio_to_server within 2.
// And a show whose full journal names a new amplifier in every entry, timed from the request to
// the first frame that shows the journal opened with all its entries and a filter choice for
// each amplifier; its floor, in the same iteration, the same journal of eight amplifiers. Aim:
// within 1 s, and ratio_to_floor within 2: the filter's amplifiers cost no more than the entries.
// And the save that follows a load, as a user saves a show just opened: the 8-amplifier show with
// a full journal (10,000 entries) loaded, and saved once the window takes commands again, timed
// from the request to its answer; its floor, in the same iteration, what that save wrote zipped
// again from memory by zlib alone at its default level 6, plus one fsync. Beside it the same
// rack without a journal, loaded and saved the same way, so that the cost per journal entry is
// read against the floor's.

#include "JournalShow.h"

#include "../support/RackWorkflow.h"
#include "../support/ZlibZip.h"

#include <pelko-client/entity/ApplicationState.h>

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
#include <functional>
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

struct Opened {
    double drawn = -1; // to the first frame that shows it; negative: it never came
    double served = -1; // to the server's end of the open
};

// Seconds from asking the window to open file to the first frame swapped while shows() holds;
// between the two, until it holds, then() (false: it failed). Negative when it never came.
// Untimed after it: the rest of this open's messages are taken before the next open is asked
// for, so each open starts from a window at rest, as a user's would, and not inside the last
// one's trailing events.
double openToFrame(WindowStack& s, const fs::path& file, const std::function<bool()>& then,
                   const std::function<bool()>& shows)
{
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
    // The change asks for its frame; one more is asked for in case the last change came with
    // the title, which the scene does not draw.
    const bool done = then() && testsupport::processUntil(
                                    [&] {
                                        if (!swapped && shows())
                                            s.window->update();
                                        return swapped;
                                    },
                                    kPatienceMs);
    QObject::disconnect(connection);
    if (!done)
        return -1;
    testsupport::processFor(kSettleMs);
    return std::chrono::duration<double>(drawn - t0).count();
}

// Seconds from asking the window to open file to the first frame swapped with the rack screen
// showing filled amplifiers and the file's name in the title, and to the server's end of it.
Opened openAndDraw(WindowStack& s, const OpenedWatch& watch, const fs::path& file, int filled)
{
    const QString title = QString::fromStdString(titleOf(file));
    const auto asked = Clock::now();
    const double drawn = openToFrame(
        s, file, [] { return true; }, [&] { return s.window->title() == title && filledSlots(s) == filled; });
    if (drawn < 0)
        std::fprintf(stderr, "the window shows \"%s\" with %d amplifiers\n", s.window->title().toStdString().c_str(),
                     filledSlots(s));
    Opened opened;
    if (drawn >= 0 && watch.last() > asked) {
        opened.drawn = drawn;
        opened.served = std::chrono::duration<double>(watch.last() - asked).count();
    }
    return opened;
}

// The files of a run, each made and saved by the server as the product does; an empty path is
// not made.
struct ShowFiles {
    fs::path empty; // a new project
    fs::path rack; // the rack of eight amplifiers, added through the workflow
    fs::path journal; // that rack with a fault journal, recorded by the server's journal
};

// Makes the files in the order above, from the window's new project; false (and the benchmark
// skipped with the reason) when one could not be saved.
bool makeShows(benchmark::State& state, WindowStack& s, const ShowFiles& files, int entries)
{
    if (!files.empty.empty() && !saveAs(s, files.empty)) {
        state.SkipWithError("the empty project could not be saved");
        return false;
    }
    {
        apptest::Peer peer(s.server->endpoint());
        for (int slot = 1; slot <= Amplifiers; ++slot)
            vesk::bench::addAmplifierToRack(peer, slot);
    }
    if (!files.rack.empty() && !saveAs(s, files.rack)) {
        state.SkipWithError("the rack could not be saved");
        return false;
    }
    s.server->onWorker([&] {
        auto& journal = s.server->service<pelko::server::FaultJournalService>();
        const auto amplifiers = s.server->db().all<pelko::server::Amplifier>();
        for (int i = 0; i < entries; ++i)
            journal.record(amplifiers[std::size_t(i) % amplifiers.size()], i % 2 ? "B" : "A", "clip",
                           i % 2 ? "fell" : "rose");
    });
    if (!files.journal.empty() && !saveAs(s, files.journal)) {
        state.SkipWithError("the show could not be saved");
        return false;
    }
    return true;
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
        if (!makeShows(state, s, {empty, {}, show}, static_cast<int>(state.range(0))))
            return;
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

// A full journal of one amplifier per entry, as a show that has gathered amplifiers over the
// years leaves it, against its floor: the same number of entries of eight amplifiers.
constexpr int kJournalEntries = 10000;
constexpr int kFewAmplifiers = 8;

JournalLine journalLine(int i, int amplifiers)
{
    const int amplifier = i % amplifiers;
    return {1768478400000 + 1000 * std::int64_t(i), "Amp " + std::to_string(amplifiers - 1 - amplifier),
            "SN" + std::to_string(amplifier), "A", "clip", i % 2 ? "fell" : "rose"};
}

// Seconds from asking the window to open file to the first frame that shows its journal,
// opened on the supervision screen as the user opens it, with all its entries and a filter
// choice for each of its amplifiers; negative when it never came.
double openToJournal(WindowStack& s, const fs::path& file, int amplifiers)
{
    const QString title = QString::fromStdString(titleOf(file));
    const auto listed = [&] {
        QQuickItem* list = s.item(QStringLiteral("journalList"));
        return list ? list->property("count").toInt() : -1;
    };
    const double drawn = openToFrame(
        s, file,
        [&] {
            return until([&] { return s.window->title() == title && s.screen(QStringLiteral("rack")); })
                   && openJournal(s) != nullptr;
        },
        [&] {
            QQuickItem* filter = s.item(QStringLiteral("journalFilter"));
            return filter && filter->property("count").toInt() == amplifiers + 1 && listed() == kJournalEntries;
        });
    if (drawn < 0)
        std::fprintf(stderr, "the window shows \"%s\" and %d journal entries\n", s.window->title().toStdString().c_str(),
                     listed());
    return drawn;
}

void BM_OpenJournalOfManyAmplifiers(benchmark::State& state)
{
    WindowStack s({});
    const fs::path many = s.home / "many.vesk";
    const fs::path few = s.home / "few.vesk";
    s.run([&] {
        if (!until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) {
            state.SkipWithError("no rack screen");
            return;
        }
        // Two projects the product saved, their journals then written anew.
        for (const auto& [file, amplifiers] : {std::pair{few, kFewAmplifiers}, std::pair{many, kJournalEntries}}) {
            const int n = amplifiers;
            if (!saveAs(s, file)
                || !writeJournal(file, kJournalEntries, [n](int i) { return journalLine(i, n); })) {
                state.SkipWithError("the project could not be saved with its journal");
                return;
            }
        }
        double figure = 0;
        double floor = 0;
        for (auto _ : state) {
            const double fewOpened = openToJournal(s, few, kFewAmplifiers);
            const double manyOpened = openToJournal(s, many, kJournalEntries);
            if (fewOpened < 0 || manyOpened < 0) {
                state.SkipWithError("the window never showed the journal");
                break;
            }
            state.SetIterationTime(manyOpened);
            figure += manyOpened;
            floor += fewOpened;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["ms"] = figure * 1e3 / n;
        state.counters["floor_ms"] = floor * 1e3 / n;
        state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
    });
}
BENCHMARK(BM_OpenJournalOfManyAmplifiers)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loads file and, as the next thing the window does once the load's answer lets it take commands
// again (as a click then would be), saves it as the app bar's Save does. Seconds from the save's
// request to its answer, and the floor of what it wrote; negative when either never came.
std::pair<double, double> loadThenSave(WindowStack& s, const fs::path& file, const fs::path& floorArchive)
{
    auto* app = qobject_cast<pelko::client::ApplicationState*>(applicationStateOf(s));
    if (!app)
        return {-1, -1};
    enum class Phase { Loading, Saving, Saved } phase = Phase::Loading;
    Clock::time_point asked;
    Clock::time_point answered;
    // Told as it happens: the answer's own handling lets the window go.
    const auto done = QObject::connect(app, &pelko::client::ApplicationState::blockInteractionChanged, s.window,
                                       [&](bool blocked) {
                                           if (!blocked && phase == Phase::Saving) {
                                               answered = Clock::now();
                                               phase = Phase::Saved;
                                           }
                                       });
    const auto next = QObject::connect(
        app, &pelko::client::ApplicationState::blockInteractionChanged, s.window,
        [&](bool blocked) {
            if (blocked || phase != Phase::Loading)
                return;
            phase = Phase::Saving;
            asked = Clock::now();
            s.ask("saveProject", Q_ARG(bool, false), Q_ARG(bool, false));
        },
        Qt::QueuedConnection);
    const QString title = QString::fromStdString(titleOf(file));
    const bool saved = s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(QString::fromStdString(file.string())).toString()))
                       && until([&] { return phase == Phase::Saved; }) && s.window->title() == title;
    QObject::disconnect(done);
    QObject::disconnect(next);
    if (!saved)
        return {-1, -1};
    const auto entries = vesk::bench::zlibzip::read(file.string());
    const auto t0 = Clock::now();
    vesk::bench::zlibzip::write(entries, floorArchive.string(), Z_DEFAULT_COMPRESSION);
    const double floor = std::chrono::duration<double>(Clock::now() - t0).count();
    fs::remove(floorArchive);
    // The rest of the load's and the save's messages are taken before the next load.
    testsupport::processFor(kSettleMs);
    return {std::chrono::duration<double>(answered - asked).count(), floor};
}

void BM_LoadThenSave(benchmark::State& state)
{
    WindowStack s({});
    const fs::path rack = s.home / "rack.vesk";
    const fs::path show = s.home / "show.vesk";
    const fs::path floorArchive = s.home / "floor.vesk";
    const int entries = static_cast<int>(pelko::server::FaultJournalService::MAXIMUM_ENTRIES);
    s.run([&] {
        if (!until([&] { return filledSlots(s) == 0; })) {
            state.SkipWithError("no rack screen");
            return;
        }
        if (!makeShows(state, s, {{}, rack, show}, entries))
            return;
        // Each load replaces the other show, as opening another file does.
        double figure[2] = {0, 0};
        double floor[2] = {0, 0};
        const fs::path* files[] = {&rack, &show};
        bool failed = false;
        for (auto _ : state) {
            double timed = 0;
            for (int i = 0; i < 2 && !failed; ++i) {
                const auto [saved, floored] = loadThenSave(s, *files[i], floorArchive);
                failed = saved < 0;
                figure[i] += saved;
                floor[i] += floored;
                timed = saved;
            }
            if (failed) {
                state.SkipWithError("the show was not loaded and saved");
                break;
            }
            state.SetIterationTime(timed);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["ms"] = figure[1] * 1e3 / n;
        state.counters["floor_ms"] = floor[1] * 1e3 / n;
        state.counters["ratio_to_floor"] = floor[1] > 0 ? figure[1] / floor[1] : 0.0;
        state.counters["rack_ms"] = figure[0] * 1e3 / n;
        state.counters["rack_floor_ms"] = floor[0] * 1e3 / n;
        const double perEntry = (figure[1] - figure[0]) / n / entries;
        const double floorPerEntry = (floor[1] - floor[0]) / n / entries;
        state.counters["per_entry_us"] = perEntry * 1e6;
        state.counters["floor_per_entry_us"] = floorPerEntry * 1e6;
        state.counters["ratio_per_entry"] = floorPerEntry > 0 ? perEntry / floorPerEntry : 0.0;
    });
}
BENCHMARK(BM_LoadThenSave)->UseManualTime()->Unit(benchmark::kMillisecond);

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
