/*
 * Holds the state behind a frequency-response plot with draggable filter handles and turns it into
 * pixel columns. A change of the filter list reaches onCalculationItemsChanged, which fills
 * calculationItemsStdVector_, builds one handle model per filter and then runs calculate and
 * updateScaledCurve, in that order because the scaling reads the computed magnitudes. A drag or
 * quality gesture changes one filter and repeats those two steps for its index. A change of window
 * moves the handles and rescales without calculating. Index n means the same filter in
 * calculationItemsStdVector_, curve_.items, scaledItemCurves_ and the models built here, so these
 * are filled in step.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>

#include <quibelcommon-math/Conversions.h>

#include <QDebug>

#include <cmath>
#include <exception>

namespace quibel::client {

using quibel::common::lin2lin;
using quibel::common::lin2log;
using quibel::common::log2lin;

namespace {

// Highest and lowest gain a drag may set, dB.
constexpr double kDragMaxGain = 12.0;
constexpr double kDragMinGain = -18.0;
// Quality limits of the right-button gesture and the travel, in pixels, that reaches them.
constexpr double kQualityMinimum = 0.4;
constexpr double kQualityMaximumPeq = 40.0;
constexpr double kQualityMaximumPass = 2.0;
constexpr double kQualityGestureRange = 200.0;

bool isPassType(int type)
{
    return type == quibel::common::EQ_HIPASS || type == quibel::common::EQ_LOPASS ||
           type == quibel::common::EQ_ALLPASS;
}

// Runs a mapping; a throw is logged under `caller` and leaves `target` as it was.
template <class F>
bool mapInto(double& target, const char* caller, F&& mapping)
{
    try {
        target = mapping();
        return true;
    } catch (const std::exception& e) {
        qDebug() << caller << e.what();
        return false;
    }
}

// An empty, read-only list property. The engine cannot turn a list reference without an
// object into a value (it crashes), so an unset reference reads as this list.
class EmptyList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QObject> elements READ elements CONSTANT)
public:
    QQmlListProperty<QObject> elements()
    {
        return {this, nullptr, [](QQmlListProperty<QObject>*) { return 0; },
                [](QQmlListProperty<QObject>*, int) -> QObject* { return nullptr; }};
    }
};

} // namespace

QbBodeplotCurve::QbBodeplotCurve(QQuickItem* parent)
    : QQuickItem(parent), noCalculationItems_(std::make_unique<EmptyList>())
{
    setFlag(ItemHasContents, true);
    connect(this, &QbBodeplotCurve::xMinimumChanged, this, &QbBodeplotCurve::onXMinOrMaxChanged);
    connect(this, &QbBodeplotCurve::xMaximumChanged, this, &QbBodeplotCurve::onXMinOrMaxChanged);
    connect(this, &QbBodeplotCurve::yMinimumChanged, this, &QbBodeplotCurve::onYMinOrMaxChanged);
    connect(this, &QbBodeplotCurve::yMaximumChanged, this, &QbBodeplotCurve::onYMinOrMaxChanged);
    connect(this, &QQuickItem::widthChanged, this, &QbBodeplotCurve::onWidthChanged);
    connect(this, &QQuickItem::heightChanged, this, &QbBodeplotCurve::onHeightChanged);
    // The drag limits of the initial window; a QML binding to the same values notifies nothing.
    mapInto(dragYAtMinGain_, "QbBodeplotCurve::QbBodeplotCurve()",
            [&] { return lin2lin(kDragMinGain, yMinimum_, yMaximum_, 1, 0); });
    // In a window of -24 to 24 dB, +12 dB lies at (12 + 24) / 48 = 0.75 of the span and, as y runs
    // downwards, gives 0.25; -18 dB gives 0.875. The highest gain therefore has the smaller y.
    mapInto(dragYAtMaxGain_, "QbBodeplotCurve::QbBodeplotCurve()",
            [&] { return lin2lin(kDragMaxGain, yMinimum_, yMaximum_, 1, 0); });
}

QbBodeplotCurve::~QbBodeplotCurve() = default;

void QbBodeplotCurve::setStyle(QObject* style)
{
    if (assignIfChanged(style_, style))
        emit styleChanged(style);
}

#define QB_RANGE_SETTER(setter, member, signal)                                                                 \
    void QbBodeplotCurve::setter(double v)                                                                      \
    {                                                                                                           \
        /* exact comparison: a NaN always counts as a change */                                                \
        if (member == v)                                                                                        \
            return;                                                                                             \
        member = v;                                                                                             \
        emit signal(v);                                                                                         \
    }
// Each bound is set on its own, so moving the whole window passes through states with one old and
// one new bound, and the connected slots run for those too. The setters only store and emit; the
// slots do the work.
QB_RANGE_SETTER(setXMinimum, xMinimum_, xMinimumChanged)
QB_RANGE_SETTER(setXMaximum, xMaximum_, xMaximumChanged)
QB_RANGE_SETTER(setYMinimum, yMinimum_, yMinimumChanged)
QB_RANGE_SETTER(setYMaximum, yMaximum_, yMaximumChanged)
#undef QB_RANGE_SETTER

QQmlListReference QbBodeplotCurve::calculationItemsReference() const
{
    if (calculationItemsReference_.isValid())
        return calculationItemsReference_;
    return QQmlListReference(noCalculationItems_.get(), "elements");
}

void QbBodeplotCurve::setCalculationItemsReference(const QQmlListReference& reference)
{
    // Not compared with the old reference: the items behind the same reference may have changed,
    // so each assignment asks for a new calculation.
    calculationItemsReference_ = reference;
    onCalculationItemsChanged();
}

void QbBodeplotCurve::setFilterPointModels(const QList<QObject*>& models)
{
    if (models == filterPointModels_)
        return;
    filterPointModels_ = models;
    emit filterPointModelsChanged(filterPointModels_);
}

QQmlListProperty<QbBodeplotCalculationItem> QbBodeplotCurve::calculationItems()
{
    // The callbacks are static and find the curve again through the object pointer, which is why
    // `this` is passed. The null clear function means QML can append, count and read items but not
    // empty the list.
    return {this, nullptr, &QbBodeplotCurve::appendItem, &QbBodeplotCurve::countItems, &QbBodeplotCurve::itemAt,
            nullptr};
}

void QbBodeplotCurve::appendItem(QQmlListProperty<QbBodeplotCalculationItem>* list, QbBodeplotCalculationItem* item)
{
    static_cast<QbBodeplotCurve*>(list->object)->appendCalculationItem(item);
}

int QbBodeplotCurve::countItems(QQmlListProperty<QbBodeplotCalculationItem>* list)
{
    return static_cast<QbBodeplotCurve*>(list->object)->calculationItems_.size();
}

QbBodeplotCalculationItem* QbBodeplotCurve::itemAt(QQmlListProperty<QbBodeplotCalculationItem>* list, int index)
{
    return static_cast<QbBodeplotCurve*>(list->object)->calculationItems_.value(index, nullptr);
}

void QbBodeplotCurve::appendCalculationItem(QbBodeplotCalculationItem* item)
{
    if (item)
        item->setParentItem(this);
    calculationItems_.append(item);
    onCalculationItemsChanged();
}

void QbBodeplotCurve::refresh()
{
    // Goes through the same counter as the other requests, so a lone call takes effect on a later
    // turn of the event loop, not before refresh() returns.
    onCalculationItemsChanged();
}

// Only models with this curve as parent are deleted, which covers those onCalculationItemsChanged
// creates; models handed in through setFilterPointModels under another parent are left alone. The
// member changes before the signal, so a handler that reads it sees the new list.
void QbBodeplotCurve::replacePointModels(QList<QObject*> models)
{
    const QList<QObject*> old = filterPointModels_;
    filterPointModels_ = std::move(models);
    emit filterPointModelsChanged(filterPointModels_);
    // The repeater has let go of the old models by now; QML may still hold them until the next turn.
    for (QObject* model : old)
        if (model && model->parent() == this)
            model->deleteLater();
}

void QbBodeplotCurve::clearResults()
{
    // calculationItemsStdVector_ is not touched here; the callers have it empty by now, which
    // keeps it in step with the emptied curve_.items.
    curve_.items.clear();
    curve_.sum.magnitude.clear();
    curve_.sum.phase.clear();
    // An empty scaledAggregatedCurve_ is what tells updatePaintNode to delete its nodes, so this
    // line makes the old curves disappear.
    scaledAggregatedCurve_.clear();
    scaledItemCurves_.clear();
    if (!filterPointModels_.isEmpty())
        replacePointModels({});
    refreshAllCurves_ = true;
    update();
}

// Serves both as the entry for requests and as the queued call, told apart only by the counter.
// Starting from 0, a lone request raises it to 1 and queues a call, which raises it to 2 and does
// the work. With two requests in one turn the second works at once and resets the counter; the
// queued call then counts as a first request and queues another, which works again. So a burst
// ends with a run at or after its last request.
void QbBodeplotCurve::onCalculationItemsChanged()
{
    // The first request of a burst runs on the next turn of the event loop, the second at once.
    if (++recalculationRequests_ != 2) {
        QMetaObject::invokeMethod(this, "onCalculationItemsChanged", Qt::QueuedConnection);
        return;
    }
    recalculationRequests_ = 0;
    if (width() <= 0 || height() <= 0)
        return;

    calculationItemsStdVector_.clear();
    // A reference that cannot count its items is taken to have some, and the conversion then
    // decides. A reference with items wins over calculationItems_, which is used only when the
    // reference is unset or empty.
    const bool referenceHasItems = calculationItemsReference_.isValid() &&
                                   (!calculationItemsReference_.canCount() || calculationItemsReference_.count() > 0);
    if (referenceHasItems) {
        calculationItemsStdVector_ = calculationItemsQmlListReferenceToStdVector(calculationItemsReference_);
    } else if (!calculationItems_.isEmpty()) {
        calculationItemsStdVector_ = calculationItemsQListToStdVector(calculationItems_);
    } else {
        qDebug() << "QbBodeplotCurve::onCalculationItemsChanged() no filterPoints set";
        clearResults();
        return;
    }
    if (calculationItemsStdVector_.empty()) {
        qDebug() << "QbBodeplotCurve::onCalculationItemsChanged() filterPoints could not be converted to std::vector";
        clearResults();
        return;
    }

    constexpr const char* kCaller = "QbBodeplotCurve::onCalculationItemsChanged()";
    curve_.items.clear();
    QList<QObject*> models;
    for (std::size_t n = 0; n < calculationItemsStdVector_.size(); ++n) {
        const int i = static_cast<int>(n);
        quibel::common::CalculationItem* copy = calculationItemsStdVector_[n].get();
        // The entry gets the raw pointer while calculationItemsStdVector_ holds the smart pointer,
        // so the two containers have to be rebuilt together, as they are here.
        curve_.items.emplace_back(copy);
        auto* model = new QbBodeplotPointModel(i, this);
        double x = 0.0;
        double y = 0.0;
        // Handle positions run from 0 to 1 across the window. A filter that is hidden or lies
        // below the window gets x = -1 and one above it gets 2, both outside the item. For the
        // gain the codes are reversed, as y runs downwards: too high gives -1, too low gives 2.
        auto placeX = [&](double freq, bool visible) {
            if (freq < xMinimum_ || !visible)
                x = -1;
            else if (freq > xMaximum_)
                x = 2;
            else
                mapInto(x, kCaller, [&] { return log2lin(freq, xMinimum_, xMaximum_, 0, 1); });
        };
        if (auto* eq = dynamic_cast<EqFilterExtended*>(copy)) {
            if (isPassType(eq->type)) {
                eq->gain = 0.0;
                model->setDragMode(QbBodeplotPointModel::DragFrequency);
            } else {
                model->setDragMode(QbBodeplotPointModel::DragBoth);
            }
            if (eq->gain > yMaximum_ || !eq->visible)
                y = -1;
            else if (eq->gain < yMinimum_)
                y = 2;
            else
                mapInto(y, kCaller, [&] { return lin2lin(eq->gain, yMinimum_, yMaximum_, 1, 0); });
            placeX(eq->freq, eq->visible);
            model->setLabel(eq->label);
            model->setQuality(eq->quality);
            model->setSelected(i == selectedIndex_);
            model->setErrorFlag(eq->errorFlag);
        } else if (auto* xover = dynamic_cast<XOverFilterExtended*>(copy)) {
            model->setDragMode(QbBodeplotPointModel::DragFrequency);
            model->setQuality(0.0);
            model->setLabel(xover->label);
            model->setSelected(i == selectedIndex_);
            model->setErrorFlag(xover->errorFlag);
            mapInto(y, kCaller, [&] { return lin2lin(0.0, yMinimum_, yMaximum_, 1, 0); });
            placeX(xover->freq, xover->visible);
        } else {
            qDebug() << "QbBodeplotCurve::onCalculationItemsChanged() skipping CalculationItem on position" << i
                     << "reason: not an EqFilter / XOverFilter";
            // Nothing else has seen this model yet, so it can be deleted at once, without
            // deleteLater. One item of another kind empties the whole plot, not just its own line.
            delete model;
            calculationItemsStdVector_.clear();
            clearResults();
            return;
        }
        model->setPoint(QPointF(x, y));
        models.append(model);
    }
    replacePointModels(std::move(models));
    calculate(kCaller);
    updateScaledCurve();
    refreshAllCurves_ = true;
    update();
}

// A negative onlyItem recalculates the whole set, otherwise just the item at that index. A throw
// is logged and not passed on, so callers go on to scale whatever curve_ then holds.
void QbBodeplotCurve::calculate(const char* caller, int onlyItem)
{
    try {
        if (onlyItem >= 0)
            quibel::common::FilterAlgorithm::recalculateBodePlotItem(curve_, static_cast<std::size_t>(onlyItem));
        else
            quibel::common::FilterAlgorithm::calculateBodePlotLogarithmic(curve_);
    } catch (const std::exception& e) {
        qDebug() << caller << e.what();
    }
}

void QbBodeplotCurve::updateScaledCurve(int onlyItem)
{
    // Fractions of a pixel are dropped: a width of 640.7 gives 640 columns. With less than one
    // whole pixel either way the earlier columns stay as they are.
    const int c = static_cast<int>(width());
    const int h = static_cast<int>(height());
    if (c < 1 || h < 1)
        return;
    constexpr const char* kCaller = "QbBodeplotCurve::updateScaledCurve()";
    // Column i shows the grid point nearest to the frequency at i / c of the window, so the
    // columns and the handles agree; grid indices run 0 .. resolution - 1.
    const double last = curve_.resolution - 1;
    double start = 0.0;
    double end = last;
    try {
        start = std::round(log2lin(xMinimum_, curve_.minFrequency, curve_.maxFrequency, 0, last));
        end = std::round(log2lin(xMaximum_, curve_.minFrequency, curve_.maxFrequency, 0, last));
    } catch (const std::exception& e) {
        qDebug() << kCaller << e.what();
        // start may already hold its new value when the second mapping throws, so both ends are
        // set back together.
        start = 0.0;
        end = last;
    }
    columnIndex_.resize(static_cast<std::size_t>(c));
    // Four columns over the indices 0 to 8 give 0, 2, 4 and 6: the divisor is c, not c - 1, so the
    // end index belongs to the position just right of the last column. In a narrow window several
    // columns can share one grid point.
    for (int i = 0; i < c; ++i)
        columnIndex_[static_cast<std::size_t>(i)] = std::lround(lin2lin(i, 0, c, start, end));

    // lin2lin(value, yMinimum, yMaximum, h, 0) per column, with its check made once.
    bool mappable = true;
    try {
        lin2lin(0.0, yMinimum_, yMaximum_, h, 0);
    } catch (const std::exception& e) {
        qDebug() << kCaller << e.what();
        mappable = false;
    }
    const double yMin = yMinimum_;
    const double ySpan = yMaximum_ - yMinimum_;
    const double height = h;
    auto scale = [&](const std::vector<double>& logM, std::vector<double>& columns, const QString& what) {
        // The size is set even when the window cannot be mapped, so the painter finds one value
        // per column; old values stay and added ones are 0.
        columns.resize(static_cast<std::size_t>(c));
        if (!mappable)
            return;
        const long size = static_cast<long>(logM.size());
        bool reported = false;
        for (int i = 0; i < c; ++i) {
            const long k = columnIndex_[static_cast<std::size_t>(i)];
            if (k < 0 || k >= size) {
                // One log line per curve and pass is enough to see the fault.
                if (!reported)
                    qDebug().noquote() << "QbBodeplotCurve::updateScaledCurve() index out of range (" + what +
                                              ".size()); value:"
                                       << k;
                reported = true;
                continue;
            }
            // For a height of 300 and a window of -24 to 24 dB, a magnitude of 12 gives 300 - 36 /
            // 48 * 300 = 75, and 0 gives 150.
            const double y = height + (logM[static_cast<std::size_t>(k)] - yMin) / ySpan * (0.0 - height);
            // Values outside the window are clamped to exactly 0 or the height; edge() in the
            // rendering code tests for just these two numbers to move the line out of sight.
            columns[static_cast<std::size_t>(i)] = std::min(std::max(y, 0.0), height);
        }
    };
    scale(curve_.sum.magnitude, scaledAggregatedCurve_, QStringLiteral("curve_.aggregatedResult.logM"));
    // Vectors that remain keep their contents, which is what allows the skip in the loop. Its size
    // test catches the ones that are new, and so still empty, or that were made for another width.
    scaledItemCurves_.resize(curve_.items.size());
    for (std::size_t n = 0; n < curve_.items.size(); ++n) {
        // After a drag only the moved filter's own curve has changed.
        if (onlyItem >= 0 && static_cast<std::size_t>(onlyItem) != n &&
            scaledItemCurves_[n].size() == static_cast<std::size_t>(c))
            continue;
        scale(curve_.items[n].magnitude, scaledItemCurves_[n],
              QStringLiteral("curve_.items[%1].logM").arg(static_cast<qulonglong>(n)));
    }
}

void QbBodeplotCurve::onXMinOrMaxChanged()
{
    // While one bound is new and the other still old, the minimum may lie above the maximum for a
    // moment; handles and columns then wait for the next change. A minimum below 1 is turned away
    // as well.
    if (xMinimum_ < 1 || xMinimum_ > xMaximum_)
        return;
    for (int i = 0; i < filterPointModels_.size(); ++i) {
        auto* model = qobject_cast<QbBodeplotPointModel*>(filterPointModels_[i]);
        if (!model) {
            qDebug() << "QbBodeplotCurve::onXMinOrMaxChanged() filterPointModel at index" << i
                     << "is not of type QbBodeplotPointModel";
            return;
        }
        // The models may have come through setFilterPointModels and outnumber the filters, so the
        // index is checked first. A null copy fails both casts below and ends in the branch that
        // logs and returns.
        quibel::common::CalculationItem* copy =
            static_cast<std::size_t>(i) < calculationItemsStdVector_.size() ? calculationItemsStdVector_[i].get()
                                                                             : nullptr;
        double freq = 0.0;
        if (const auto* eq = dynamic_cast<const EqFilterExtended*>(copy)) {
            freq = eq->freq;
        } else if (const auto* xover = dynamic_cast<const XOverFilterExtended*>(copy)) {
            freq = xover->freq;
        } else {
            qDebug() << "QbBodeplotCurve::onXMinOrMaxChanged() filterPoint at index" << i
                     << "is not of type EqFilterExtended / xOverFilterAtIndex";
            return;
        }
        if (freq > xMaximum_) {
            model->setX(2);
        } else if (freq < xMinimum_) {
            model->setX(-1);
        } else {
            try {
                model->setX(log2lin(freq, xMinimum_, xMaximum_, 0, 1));
            } catch (const std::exception& e) {
                qDebug() << "QbBodeplotCurve::onXMinOrMaxChanged() filterPointModelAtIndex" << i << e.what();
            }
        }
    }
    // No calculate here: the frequency grid stays the same and only another part of it is shown.
    if (width() >= 1 && !calculationItemsStdVector_.empty())
        updateScaledCurve();
    refreshAllCurves_ = true;
    update();
}

void QbBodeplotCurve::onYMinOrMaxChanged()
{
    constexpr const char* kCaller = "QbBodeplotCurve::onYMinOrMaxChanged()";
    for (int i = 0; i < filterPointModels_.size(); ++i) {
        auto* model = qobject_cast<QbBodeplotPointModel*>(filterPointModels_[i]);
        if (!model) {
            qDebug() << "QbBodeplotCurve::onYMinOrMaxChanged() filterPointModel at index" << i
                     << "is not of type QbBodeplotPointModel";
            return;
        }
        quibel::common::CalculationItem* copy =
            static_cast<std::size_t>(i) < calculationItemsStdVector_.size() ? calculationItemsStdVector_[i].get()
                                                                             : nullptr;
        double gain = 0.0;
        if (const auto* eq = dynamic_cast<const EqFilterExtended*>(copy)) {
            gain = eq->gain;
            if (gain > yMaximum_) {
                model->setY(-1);
                continue;
            }
            if (gain < yMinimum_) {
                model->setY(2);
                continue;
            }
        } else if (!dynamic_cast<const XOverFilterExtended*>(copy)) {
            qDebug() << "QbBodeplotCurve::onYMinOrMaxChanged() filterPoint at index" << i
                     << "is not of type EqFilterExtended / XOverFilterExtended";
            return;
        }
        double y = 0.0;
        // On a throw the handle keeps its place instead of jumping to the preset 0, which is the
        // top edge.
        if (mapInto(y, kCaller, [&] { return lin2lin(gain, yMinimum_, yMaximum_, 1, 0); }))
            model->setY(y);
    }
    // The limits are stored as positions, not gains, so they have to follow the window; otherwise
    // onUserMoveFilterPoint would hold a drag at the wrong gain.
    mapInto(dragYAtMinGain_, kCaller, [&] { return lin2lin(kDragMinGain, yMinimum_, yMaximum_, 1, 0); });
    mapInto(dragYAtMaxGain_, kCaller, [&] { return lin2lin(kDragMaxGain, yMinimum_, yMaximum_, 1, 0); });
    if (height() > 0 && !calculationItemsStdVector_.empty())
        updateScaledCurve();
    refreshAllCurves_ = true;
    update();
}

void QbBodeplotCurve::onWidthChanged()
{
    // No update() is needed, because a change of size already makes Qt Quick call updatePaintNode.
    // The handles stay untouched too, as their positions are fractions of the item.
    if (static_cast<int>(width()) > 0 && !calculationItemsStdVector_.empty()) {
        updateScaledCurve();
        refreshAllCurves_ = true;
    }
}

void QbBodeplotCurve::onHeightChanged()
{
    if (static_cast<int>(height()) > 0 && !calculationItemsStdVector_.empty()) {
        updateScaledCurve();
        // The number of columns stays the same, so updatePaintNode could not tell from the vertex
        // counts that the lines have changed; this flag tells it.
        refreshAllCurves_ = true;
    }
}

void QbBodeplotCurve::selectFilterPoint(int index)
{
    for (QObject* object : filterPointModels_)
        if (auto* model = qobject_cast<QbBodeplotPointModel*>(object))
            model->setSelected(model->index() == index);
    // The painter gives the previous line its normal style back and highlights the selected one.
    // Going from 2 to 5 leaves 2 as the previous index; with nothing selected before, both members
    // get the new index and the painter treats it as selected.
    previousSelectedIndex_ = selectedIndex_ == -1 ? index : selectedIndex_;
    selectedIndex_ = index;
    update();
}

void QbBodeplotCurve::onUserSelectFilterPoint(int index)
{
    selectFilterPoint(index);
    emit userSelectedFilterPoint(index);
}

// Checks both lists, which can differ in length because setFilterPointModels replaces one without
// the other. A non-null result means that index is valid in calculationItemsStdVector_ too, and
// the callers rely on that when they fetch the filter.
QbBodeplotPointModel* QbBodeplotCurve::checkedModel(const char* caller, int index)
{
    const auto copies = static_cast<int>(calculationItemsStdVector_.size());
    if (index < 0 || index >= copies) {
        qDebug() << caller << "index out of range (calculationItemsStdVector_); value" << index << "not between 0 and"
                 << copies;
        return nullptr;
    }
    if (index >= filterPointModels_.size()) {
        qDebug() << caller << "index out of range (filterPointModels_); value" << index << "not between 0 and"
                 << filterPointModels_.size();
        return nullptr;
    }
    auto* model = qobject_cast<QbBodeplotPointModel*>(filterPointModels_[index]);
    if (!model)
        qDebug() << caller << "filterPointModel at index" << index << "is not of type QbBodeplotPointModel";
    return model;
}

void QbBodeplotCurve::onUserMoveFilterPoint(int index, QPointF pt)
{
    constexpr const char* kCaller = "QbBodeplotCurve::onUserMoveFilterPoint()";
    QbBodeplotPointModel* model = checkedModel(kCaller, index);
    if (!model)
        return;
    quibel::common::CalculationItem* copy = calculationItemsStdVector_[static_cast<std::size_t>(index)].get();
    try {
        if (auto* eq = dynamic_cast<EqFilterExtended*>(copy)) {
            // The drag limits of the gain: +12 dB at the smaller y, -18 dB at the larger.
            const double y = std::min(std::max(pt.y(), dragYAtMaxGain_), dragYAtMinGain_);
            // In a window of -24 to 24 dB the limits are 0.25 and 0.875, so a drag to y = 0.1 is
            // held at 0.25, which maps back to +12 dB.
            switch (model->dragMode()) {
            case QbBodeplotPointModel::DragFrequency:
                model->setX(pt.x());
                break;
            case QbBodeplotPointModel::DragGain:
                model->setY(y);
                break;
            default:
                model->setX(pt.x());
                model->setY(y);
                break;
            }
            const double freq = lin2log(model->point().x(), 0, 1, xMinimum_, xMaximum_);
            // A frequency-only handle keeps its gain (0 dB for the pass types).
            const double gain = model->dragMode() == QbBodeplotPointModel::DragFrequency
                                    ? eq->gain
                                    : lin2lin(model->point().y(), 1, 0, yMinimum_, yMaximum_);
            // Stored only after both conversions have succeeded, so a throw leaves the filter's
            // frequency and gain unchanged.
            eq->freq = freq;
            eq->gain = gain;
            emit userChangedFilterPoint(index, static_cast<float>(freq), static_cast<float>(gain),
                                        static_cast<float>(eq->quality));
        } else if (auto* xover = dynamic_cast<XOverFilterExtended*>(copy)) {
            model->setX(pt.x());
            xover->freq = lin2log(model->point().x(), 0, 1, xMinimum_, xMaximum_);
            emit userChangedFilterPoint(index, static_cast<float>(xover->freq), 0.0f, 0.0f);
        } else {
            qDebug() << kCaller << "filterPoint at index" << index
                     << "is not of type EqFilterExtended / xOverFilterAtIndex";
            return;
        }
    } catch (const std::exception& e) {
        qDebug() << kCaller << e.what();
        return;
    }
    calculate(kCaller, index);
    updateScaledCurve(index);
    update();
}

void QbBodeplotCurve::onUserChangeFilterPointQuality(int index, double baseQuality, double change)
{
    constexpr const char* kCaller = "QbBodeplotCurve::onUserChangeFilterPointQuality()";
    QbBodeplotPointModel* model = checkedModel(kCaller, index);
    if (!model)
        return;
    quibel::common::CalculationItem* copy = calculationItemsStdVector_[static_cast<std::size_t>(index)].get();
    auto* eq = dynamic_cast<EqFilterExtended*>(copy);
    if (!eq) {
        if (!dynamic_cast<XOverFilterExtended*>(copy))
            qDebug() << kCaller << "filterPoint at index" << index
                     << "is not of type EqFilterExtended/XOverFilterExtended";
        return;
    }
    // Only the types named below have an adjustable quality; for the others the gesture ends
    // without a change or a signal.
    double limit = 0.0;
    if (eq->type == quibel::common::EQ_PEQ)
        limit = kQualityMaximumPeq;
    else if ((eq->type == quibel::common::EQ_HIPASS || eq->type == quibel::common::EQ_LOPASS) &&
             eq->slope == quibel::common::SLOPE_TWELVE_DB_SLOPE)
        limit = kQualityMaximumPass;
    else
        return;

    double delta = 0.0;
    // The travel is scaled to the distance left, so the full 200 pixels just reach the limit. For
    // EQ_PEQ with baseQuality 1, a change of 100 adds half of 39 and gives 20.5, while -100 takes
    // away half of 0.6 and gives 0.7.
    if (change > 0)
        delta = lin2lin(std::fabs(change), 0, kQualityGestureRange, 0, std::fabs(limit - baseQuality));
    else if (change < 0)
        delta = -lin2lin(std::fabs(change), 0, kQualityGestureRange, 0, std::fabs(kQualityMinimum - baseQuality));
    // Added to baseQuality, not to eq->quality, so `change` has to be the whole travel measured
    // from that base, and repeated calls with the same base do not add up. The clamp also covers a
    // base that lies outside the limits.
    const double quality = std::min(std::max(baseQuality + delta, kQualityMinimum), limit);
    eq->quality = quality;
    model->setQuality(quality);
    emit userChangedFilterPoint(index, static_cast<float>(eq->freq), static_cast<float>(eq->gain),
                                static_cast<float>(quality));
    calculate(kCaller, index);
    updateScaledCurve(index);
    update();
}

} // namespace quibel::client

#include "QbBodeplotCurve.moc"
