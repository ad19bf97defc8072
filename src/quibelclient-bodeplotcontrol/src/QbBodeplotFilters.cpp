/*
 * Holds the filter descriptions that QML writes and turns them into plain copies for the
 * calculation. The setters store a value and emit a signal when it changed, so a curve or a handle
 * can follow. Two converters then build the copies: one takes a list of the filter items declared
 * here, the other a QML list of arbitrary objects that it reads by property name. The copies
 * belong to the caller and do not follow later changes of their source, so a conversion has to be
 * repeated after a change.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>

#include <QDebug>
#include <QVariant>

#include <cmath>

namespace quibel::client {

QbBodeplotCalculationItem::QbBodeplotCalculationItem(QQuickItem* parent) : QQuickItem(parent) {}

void QbBodeplotCalculationItem::setItem(quibel::common::CalculationItem* item)
{
    // Every write is reported: the pointee may have changed behind the same pointer.
    item_ = item;
    emit itemChanged(item);
}

// The signal goes out only when assignIfChanged() returns true. The type is pasted into the
// signature as written, which is why strings can be listed as const references.
#define QB_SETTER(Class, setter, Type, member, signal)                                                          \
    void Class::setter(Type v)                                                                                  \
    {                                                                                                           \
        if (assignIfChanged(member, v))                                                                         \
            emit signal(v);                                                                                     \
    }

QbBodeplotEqFilter::QbBodeplotEqFilter(QQuickItem* parent) : QbBodeplotCalculationItem(parent) {}
QB_SETTER(QbBodeplotEqFilter, setBypass, bool, bypass_, bypassChanged)
QB_SETTER(QbBodeplotEqFilter, setType, int, type_, typeChanged)
QB_SETTER(QbBodeplotEqFilter, setFreq, double, freq_, freqChanged)
QB_SETTER(QbBodeplotEqFilter, setGain, double, gain_, gainChanged)
QB_SETTER(QbBodeplotEqFilter, setQuality, double, quality_, qualityChanged)
QB_SETTER(QbBodeplotEqFilter, setSlope, int, slope_, slopeChanged)
QB_SETTER(QbBodeplotEqFilter, setFilterVisible, bool, visible_, visibleChanged)
QB_SETTER(QbBodeplotEqFilter, setSelected, bool, selected_, selectedChanged)
QB_SETTER(QbBodeplotEqFilter, setLabel, const QString&, label_, labelChanged)
QB_SETTER(QbBodeplotEqFilter, setErrorFlag, bool, errorFlag_, errorFlagChanged)

QbBodeplotXOverFilter::QbBodeplotXOverFilter(QQuickItem* parent) : QbBodeplotCalculationItem(parent) {}
QB_SETTER(QbBodeplotXOverFilter, setType, int, type_, typeChanged)
QB_SETTER(QbBodeplotXOverFilter, setFreq, double, freq_, freqChanged)
QB_SETTER(QbBodeplotXOverFilter, setFilterVisible, bool, visible_, visibleChanged)
QB_SETTER(QbBodeplotXOverFilter, setSelected, bool, selected_, selectedChanged)
QB_SETTER(QbBodeplotXOverFilter, setLabel, const QString&, label_, labelChanged)
QB_SETTER(QbBodeplotXOverFilter, setCategory, int, category_, categoryChanged)
QB_SETTER(QbBodeplotXOverFilter, setErrorFlag, bool, errorFlag_, errorFlagChanged)
QB_SETTER(QbBodeplotXOverFilter, setBypass, bool, bypass_, bypassChanged)

QbBodeplotPointModel::QbBodeplotPointModel(int index, QObject* parent) : QObject(parent), index_(index) {}
QB_SETTER(QbBodeplotPointModel, setIndex, int, index_, indexChanged)
QB_SETTER(QbBodeplotPointModel, setQuality, double, quality_, qualityChanged)
QB_SETTER(QbBodeplotPointModel, setLabel, const QString&, label_, labelChanged)
QB_SETTER(QbBodeplotPointModel, setErrorFlag, bool, errorFlag_, errorFlagChanged)
QB_SETTER(QbBodeplotPointModel, setSelected, bool, selected_, selectedChanged)

#undef QB_SETTER

void QbBodeplotPointModel::setPoint(const QPointF& point)
{
    // Rounding noise of a recalculation does not move the handle.
    constexpr double kTolerance = 1e-12;
    // The comparison is with the last stored point, so tiny steps add up instead of being lost: of
    // two steps of 0.6e-12 along x the first is ignored, and the second, now 1.2e-12 away, is
    // taken. A shift along one axis is enough.
    if (std::fabs(point.x() - point_.x()) <= kTolerance && std::fabs(point.y() - point_.y()) <= kTolerance)
        return;
    point_ = point;
    emit pointChanged(point_);
}

void QbBodeplotPointModel::setX(double x)
{
    // This compares exactly, without the tolerance of setPoint(). Moving both coordinates through
    // setX() and setY() emits twice, the first time with a mixed point, whereas setPoint() emits
    // once.
    if (point_.x() == x)
        return;
    point_.setX(x);
    emit pointChanged(point_);
}

void QbBodeplotPointModel::setY(double y)
{
    if (point_.y() == y)
        return;
    point_.setY(y);
    emit pointChanged(point_);
}

EqFilterExtended::~EqFilterExtended() = default;
XOverFilterExtended::~XOverFilterExtended() = default;

// Keeps the order of the list but leaves out entries of an unknown kind, so positions can shift:
// with an unknown entry in the middle of three, the third item becomes copy 1. The selected state
// is not carried over.
CalculationItems calculationItemsQListToStdVector(const QList<QbBodeplotCalculationItem*>& items)
{
    CalculationItems copies;
    for (int i = 0; i < items.size(); ++i) {
        // qobject_cast gives null for a null pointer as well, so an empty entry falls through to
        // the message below.
        if (const auto* eq = qobject_cast<const QbBodeplotEqFilter*>(items[i])) {
            auto copy = std::make_unique<EqFilterExtended>();
            copy->bypass = eq->bypass();
            // The item stores the type as a plain int and the cast does not check it, so the
            // number must already be one of the enumeration's values. The same goes for the slope
            // and the crossover type.
            copy->type = static_cast<quibel::common::EQTYPE>(eq->type());
            copy->freq = eq->freq();
            copy->gain = eq->gain();
            copy->quality = eq->quality();
            copy->slope = static_cast<quibel::common::SLOPETYPE>(eq->slope());
            copy->visible = eq->filterVisible();
            copy->label = eq->label();
            copy->errorFlag = eq->errorFlag();
            copies.push_back(std::move(copy));
        } else if (const auto* xover = qobject_cast<const QbBodeplotXOverFilter*>(items[i])) {
            auto copy = std::make_unique<XOverFilterExtended>();
            copy->bypass = xover->bypass();
            copy->type = static_cast<quibel::common::XOVERTYPE>(xover->type());
            copy->freq = xover->freq();
            copy->category = xover->category();
            copy->visible = xover->filterVisible();
            copy->label = xover->label();
            copy->errorFlag = xover->errorFlag();
            copies.push_back(std::move(copy));
        } else {
            // The index is the position in the source list, not in the copies.
            qDebug() << "calculationItemsQListToStdVector() calculationItem at index" << i
                     << "is not an QbBodeplotEqFilter / QbBodeplotXOverFilter";
        }
    }
    return copies;
}

namespace {

// The fallback covers a null object and a property that does not exist. A value that is present
// wins even when it is zero: a freq of 0 stays 0 and does not become 20.
QVariant read(const QObject* object, const char* name, const QVariant& fallback)
{
    const QVariant value = object ? object->property(name) : QVariant();
    return value.isValid() ? value : fallback;
}

} // namespace

// Makes an equaliser copy for each element whatever its class, so the result has as many entries
// as the list and the indices match, unlike in the conversion above.
CalculationItems calculationItemsQmlListReferenceToStdVector(const QQmlListReference& reference)
{
    CalculationItems copies;
    // Without a count function the length is unknown, so the result is empty.
    if (!reference.canCount()) {
        qDebug() << "calculationItemsQmlListReferenceToStdVector() count function not implemented";
        return copies;
    }
    const int count = reference.count();
    for (int i = 0; i < count; ++i) {
        // A list without an access function, or a null element, still yields an entry made of the
        // fallbacks: freq 20, gain 0, quality 1 and visible.
        const QObject* object = reference.canAt() ? reference.at(i) : nullptr;
        auto copy = std::make_unique<EqFilterExtended>();
        copy->bypass = read(object, "bypass", false).toBool();
        copy->type = static_cast<quibel::common::EQTYPE>(read(object, "type", 0).toInt());
        // The entities carry these in single precision.
        copy->freq = read(object, "freq", 20.0f).toFloat();
        copy->gain = read(object, "gain", 0.0f).toFloat();
        copy->quality = read(object, "quality", 1.0f).toFloat();
        copy->slope = static_cast<quibel::common::SLOPETYPE>(read(object, "slope", 0).toInt());
        copy->visible = read(object, "visible", true).toBool();
        // An element without a label is numbered from 1, so the one at index 2 gets "3".
        copy->label = read(object, "label", QString::number(i + 1)).toString();
        copy->errorFlag = read(object, "errorFlag", false).toBool();
        copies.push_back(std::move(copy));
    }
    return copies;
}

} // namespace quibel::client
