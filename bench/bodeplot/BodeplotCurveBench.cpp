// The Bode-plot curve in a real window: what a drag step and a refresh cost up to the frame on
// screen, beside the plain response calculation on the same filters. Run under a display
// (xvfb-run) with OpenGL; without one every benchmark is skipped with a message.
// Aims: a drag step's GUI-thread time within 1.2 x the plain calculation; a drag step to the
// swapped frame under 16 ms for 12 filters and under 33 ms for 32.

#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>

#include <quibelcommon-math/FilterAlgorithm.h>

#include <benchmark/benchmark.h>

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace quibel::client;
using Clock = std::chrono::steady_clock;

namespace {

bool g_haveDisplay = false;

struct Filters {
    std::vector<quibel::common::EqFilter> bands;
    quibel::common::XOverFilter high;
    quibel::common::XOverFilter low;
};

// 12: the math benchmark's ten PEQ bands and crossover pair; 32: thirty bands and the pair.
Filters filterSet(int count)
{
    Filters f;
    const int bands = count - 2;
    for (int i = 0; i < bands; ++i) {
        const double freq = bands == 10 ? 31.5 * std::pow(2.0, i) : 25.0 * std::pow(720.0, i / double(bands - 1));
        f.bands.emplace_back(false, quibel::common::EQ_PEQ, freq, -6.0 + 1.5 * (i % 9), 1.4);
    }
    f.high.bypass = false;
    f.high.type = quibel::common::XOVER_LINKWITZ_TWENTYFOUR_DB;
    f.high.freq = 80;
    f.high.category = quibel::common::XOVERCATEGORY_HIPASS;
    f.low = f.high;
    f.low.freq = 12000;
    f.low.category = quibel::common::XOVERCATEGORY_LOPASS;
    return f;
}

// The floor: the plain calculation of the same filters, timed inside each iteration of the
// benchmark it is the floor of, so figure and floor share one repetition's conditions.
class PlainFloor {
public:
    explicit PlainFloor(Filters& f)
    {
        for (auto& b : f.bands)
            c_.items.emplace_back(&b);
        c_.items.emplace_back(&f.high);
        c_.items.emplace_back(&f.low);
        quibel::common::FilterAlgorithm::calculateBodePlotLogarithmic(c_); // warm grid
    }
    void measure()
    {
        const auto t0 = Clock::now();
        quibel::common::FilterAlgorithm::calculateBodePlotLogarithmic(c_);
        benchmark::DoNotOptimize(c_.sum.magnitude.data());
        seconds_ += std::chrono::duration<double>(Clock::now() - t0).count();
        ++count_;
    }
    void report(benchmark::State& state, double figureSeconds, std::int64_t steps) const
    {
        const double plain = count_ > 0 ? seconds_ / count_ : 0.0;
        state.counters["plain_us"] = plain * 1e6;
        state.counters["x_plain"] = steps > 0 && plain > 0 ? (figureSeconds / steps) / plain : 0.0;
    }

private:
    quibel::common::BodePlotCalculation c_;
    double seconds_ = 0;
    std::int64_t count_ = 0;
};

// A 1600 x 600 window showing one curve with the product's default look.
class Scene {
public:
    explicit Scene(int count) : filters_(filterSet(count))
    {
        style_.setProperty("aggregatedCurveColor", QColor("#085cb9"));
        style_.setProperty("aggregatedAreaColor", QColor("#085cb9"));
        style_.setProperty("individualCurveColor", QColor("#a0a0a0"));
        style_.setProperty("bypassCurveColor", QColor("#323232"));
        style_.setProperty("selectedCurveColor", QColor("#085cb9"));
        style_.setProperty("aggregatedCurveLineWidth", 2.0);
        style_.setProperty("individualCurveLineWidth", 1.0);
        style_.setProperty("bypassCurveLineWidth", 1.0);
        style_.setProperty("selectedCurveLineWidth", 2.5);
        style_.setProperty("areaSaturationNearAggregatedCurve", 0.8);
        style_.setProperty("areaSaturationNearxAchsis", 0.1);

        window_.resize(1600, 600);
        window_.setColor(Qt::black);
        curve_ = new QbBodeplotCurve(window_.contentItem());
        curve_->setSize(QSizeF(1600, 600));
        curve_->setStyle(&style_);
        for (const auto& b : filters_.bands) {
            auto* eq = new QbBodeplotEqFilter;
            eq->setFreq(b.freq);
            eq->setGain(b.gain);
            eq->setQuality(b.quality);
            curve_->appendCalculationItem(eq);
        }
        for (const auto* x : {&filters_.high, &filters_.low}) {
            auto* xover = new QbBodeplotXOverFilter;
            xover->setType(x->type);
            xover->setFreq(x->freq);
            xover->setCategory(x->category);
            curve_->appendCalculationItem(xover);
        }
        QObject::connect(&window_, &QQuickWindow::frameSwapped, [this] { swapped_ = true; });
        window_.show();
        QElapsedTimer waited;
        waited.start();
        while (!window_.isExposed() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        curve_->refresh();
        waitForFrame();
        curve_->selectFilterPoint(0);
        waitForFrame();
    }

    bool ready() const { return window_.isExposed() && curve_->filterPointModels().size() > 0; }
    QbBodeplotCurve& curve() { return *curve_; }
    Filters& filters() { return filters_; }

    void expectFrame() { swapped_ = false; }
    // Runs the event loop until the next frame is on screen; false after a second without one.
    bool waitForFrame()
    {
        QElapsedTimer waited;
        waited.start();
        while (!swapped_ && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool ok = swapped_;
        swapped_ = false;
        return ok;
    }

private:
    Filters filters_;
    QObject style_;
    QQuickWindow window_;
    QbBodeplotCurve* curve_ = nullptr;
    bool swapped_ = false;
};

// The two scenes go before the application does (see main).
std::unique_ptr<Scene> g_scenes[2];

std::unique_ptr<Scene>& sceneFor(int count)
{
    auto& scene = g_scenes[count == 12 ? 0 : 1];
    if (!scene)
        scene = std::make_unique<Scene>(count);
    return scene;
}

bool prepared(benchmark::State& state, Scene*& scene)
{
    if (!g_haveDisplay) {
        state.SkipWithError("no display: run under xvfb-run (the curve needs a window with OpenGL)");
        return false;
    }
    scene = sceneFor(static_cast<int>(state.range(0))).get();
    if (!scene->ready()) {
        state.SkipWithError("the window was not exposed or the curve computed nothing");
        return false;
    }
    return true;
}

// (a) GUI-thread time of one drag step.
void BM_DragStepGuiThread(benchmark::State& state)
{
    Scene* scene = nullptr;
    if (!prepared(state, scene))
        return;
    PlainFloor floor(scene->filters());
    double total = 0;
    int i = 0;
    for (auto _ : state) {
        const QPointF pt(++i % 2 ? 0.2 : 0.25, 0.4);
        const auto t0 = Clock::now();
        scene->curve().onUserMoveFilterPoint(0, pt);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        floor.measure();
        scene->expectFrame();
        scene->waitForFrame();
    }
    floor.report(state, total, state.iterations());
}

// (b) a drag step until its frame is swapped.
void BM_DragStepToFrame(benchmark::State& state)
{
    Scene* scene = nullptr;
    if (!prepared(state, scene))
        return;
    PlainFloor floor(scene->filters());
    double total = 0;
    int i = 0;
    for (auto _ : state) {
        floor.measure();
        const QPointF pt(++i % 2 ? 0.2 : 0.25, 0.4);
        scene->expectFrame();
        const auto t0 = Clock::now();
        scene->curve().onUserMoveFilterPoint(0, pt);
        if (!scene->waitForFrame()) {
            state.SkipWithError("no frame within a second");
            return;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    floor.report(state, total, state.iterations());
}

// (c) a refresh (new point models, every line re-sent) until its frame is swapped.
void BM_RefreshToFrame(benchmark::State& state)
{
    Scene* scene = nullptr;
    if (!prepared(state, scene))
        return;
    PlainFloor floor(scene->filters());
    double total = 0;
    for (auto _ : state) {
        floor.measure();
        scene->expectFrame();
        const auto t0 = Clock::now();
        scene->curve().refresh();
        if (!scene->waitForFrame()) {
            state.SkipWithError("no frame within a second");
            return;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    floor.report(state, total, state.iterations());
}

// The floor of the three above.
void BM_PlainCalculation(benchmark::State& state)
{
    Filters f = filterSet(static_cast<int>(state.range(0)));
    quibel::common::BodePlotCalculation c;
    for (auto& b : f.bands)
        c.items.emplace_back(&b);
    c.items.emplace_back(&f.high);
    c.items.emplace_back(&f.low);
    for (auto _ : state) {
        quibel::common::FilterAlgorithm::calculateBodePlotLogarithmic(c);
        benchmark::DoNotOptimize(c.sum.magnitude.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_PlainCalculation)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepGuiThread)->Arg(12)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepToFrame)->Arg(12)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshToFrame)->Arg(12)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Frames rendered on this thread as soon as asked, and not held to the display's refresh.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    g_haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (g_haveDisplay)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& scene : g_scenes)
        scene.reset();
    return 0;
}
