/*
 * Carries filter settings from QML to the curve calculation and holds the state of the draggable
 * handles. The QQuickItem classes expose settings as properties with change signals, while the
 * Extended structs add display attributes to the common library's filters. Two conversion
 * functions turn lists of QML items into a CalculationItems vector, which owns its elements. The
 * point model is separate from both: it knows normalised positions and an index, not frequencies
 * or gains.
 */
#pragma once
// The Bode plot's data classes: filter items declared in QML, the working copies a curve
// calculates with, and the model behind each draggable filter handle.

#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>
#include <quibelcommon-math/FilterAlgorithm.h>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlListReference>
#include <QQuickItem>
#include <QString>

#include <memory>
#include <vector>

// Lets the pointer travel in a QVariant, which the item property below relies on. The macro has to
// stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(quibel::common::CalculationItem*)

namespace quibel::client {

// Stores and reports whether the value changed (exact comparison).
template <class T>
bool assignIfChanged(T& member, const T& value)
{
    // An equal value stops here, so a setter built on this emits nothing and two properties bound
    // to each other come to rest. Setting 1000.0 over 1000.0 returns false; setting 1000.5 stores
    // it and returns true. A NaN never equals itself, so storing one counts as a change each time.
    if (member == value)
        return false;
    member = value;
    return true;
}

// Common base of the equaliser and crossover items, so that one list type can hold both. The item
// is a plain pointer and no destructor is declared, so destroying this object does not by itself
// delete what it points to.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotCalculationItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(quibel::common::CalculationItem* item READ item WRITE setItem NOTIFY itemChanged)
public:
    explicit QbBodeplotCalculationItem(QQuickItem* parent = nullptr);
    quibel::common::CalculationItem* item() const { return item_; }
    void setItem(quibel::common::CalculationItem* item);
signals:
    void itemChanged(quibel::common::CalculationItem* item);

private:
    quibel::common::CalculationItem* item_ = nullptr;
};

// One equaliser band. `visible` only tells the curve whether to show the band.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotEqFilter : public QbBodeplotCalculationItem {
    Q_OBJECT
    Q_PROPERTY(bool bypass READ bypass WRITE setBypass NOTIFY bypassChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(double freq READ freq WRITE setFreq NOTIFY freqChanged)
    Q_PROPERTY(double gain READ gain WRITE setGain NOTIFY gainChanged)
    Q_PROPERTY(double quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(int slope READ slope WRITE setSlope NOTIFY slopeChanged)
    Q_PROPERTY(bool visible READ filterVisible WRITE setFilterVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool errorFlag READ errorFlag WRITE setErrorFlag NOTIFY errorFlagChanged)
public:
    explicit QbBodeplotEqFilter(QQuickItem* parent = nullptr);
    bool bypass() const { return bypass_; }
    int type() const { return type_; }
    double freq() const { return freq_; }
    double gain() const { return gain_; }
    double quality() const { return quality_; }
    int slope() const { return slope_; }
    // Named differently from the property because QQuickItem already has a visible property with
    // its own accessor. The redeclared property hides the inherited one in QML, while isVisible()
    // in C++ still reports the state of the QQuickItem.
    bool filterVisible() const { return visible_; }
    bool selected() const { return selected_; }
    QString label() const { return label_; }
    bool errorFlag() const { return errorFlag_; }
    void setBypass(bool v);
    void setType(int v);
    void setFreq(double v);
    void setGain(double v);
    void setQuality(double v);
    void setSlope(int v);
    void setFilterVisible(bool v);
    void setSelected(bool v);
    void setLabel(const QString& v);
    void setErrorFlag(bool v);
signals:
    void bypassChanged(bool bypass);
    void typeChanged(int type);
    void freqChanged(double freq);
    void gainChanged(double gain);
    void qualityChanged(double quality);
    void slopeChanged(int slope);
    void visibleChanged(bool visible);
    void selectedChanged(bool selected);
    void labelChanged(const QString& label);
    void errorFlagChanged(bool errorFlag);

private:
    bool bypass_ = false;
    // Kept as int so that QML can assign a plain number. The default 0 equals EQ_PEQ and its alias
    // EQ_SYMMETRICAL_Q.
    int type_ = 0;
    double freq_ = 1000.0;
    double gain_ = 0.0;
    double quality_ = 1.0;
    // 0 equals SLOPE_NULL_SLOPE.
    int slope_ = 0;
    bool visible_ = true;
    bool selected_ = false;
    QString label_;
    bool errorFlag_ = false;
};

// One crossover filter.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotXOverFilter : public QbBodeplotCalculationItem {
    Q_OBJECT
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(double freq READ freq WRITE setFreq NOTIFY freqChanged)
    Q_PROPERTY(bool visible READ filterVisible WRITE setFilterVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(bool errorFlag READ errorFlag WRITE setErrorFlag NOTIFY errorFlagChanged)
    Q_PROPERTY(bool bypass READ bypass WRITE setBypass NOTIFY bypassChanged)
public:
    explicit QbBodeplotXOverFilter(QQuickItem* parent = nullptr);
    int type() const { return type_; }
    double freq() const { return freq_; }
    // Reports the property that hides QQuickItem's visible, as in the equaliser item.
    bool filterVisible() const { return visible_; }
    bool selected() const { return selected_; }
    QString label() const { return label_; }
    int category() const { return category_; }
    bool errorFlag() const { return errorFlag_; }
    bool bypass() const { return bypass_; }
    void setType(int v);
    void setFreq(double v);
    void setFilterVisible(bool v);
    void setSelected(bool v);
    void setLabel(const QString& v);
    void setCategory(int v);
    void setErrorFlag(bool v);
    void setBypass(bool v);
signals:
    void typeChanged(int type);
    void freqChanged(double freq);
    void visibleChanged(bool visible);
    void selectedChanged(bool selected);
    void labelChanged(const QString& label);
    void categoryChanged(int category);
    void errorFlagChanged(bool errorFlag);
    void bypassChanged(bool bypass);

private:
    int type_ = 0;
    double freq_ = 1000.0;
    bool visible_ = true;
    bool selected_ = false;
    QString label_;
    // 0 equals XOVERCATEGORY_LOPASS, so an item whose category is never set counts as a low-pass.
    int category_ = 0;
    bool errorFlag_ = false;
    bool bypass_ = false;
};

// Working copies of the filters, owned by the curve that made them.
struct QUIBELCLIENT_BODEPLOTCONTROL_EXPORT EqFilterExtended : quibel::common::EqFilter {
    // CalculationItems holds its elements through base-class pointers, so deletion has to reach
    // this destructor virtually; otherwise label would not be released. The override keyword makes
    // the compiler check that the base destructor is virtual.
    ~EqFilterExtended() override;
    bool visible = true;
    bool errorFlag = false;
    QString label;
};

// Adds the same three display attributes as the equaliser copy. The two structs have no shared
// base for them, so code holding only a CalculationItem pointer must find the concrete type before
// it can read label or visible.
struct QUIBELCLIENT_BODEPLOTCONTROL_EXPORT XOverFilterExtended : quibel::common::XOverFilter {
    ~XOverFilterExtended() override;
    bool visible = true;
    bool errorFlag = false;
    QString label;
};

using CalculationItems = std::vector<std::unique_ptr<quibel::common::CalculationItem>>;

// The result is returned by value and owns its elements, so it can be moved but not copied. The
// QML items stay with their own owner.
QUIBELCLIENT_BODEPLOTCONTROL_EXPORT CalculationItems
calculationItemsQListToStdVector(const QList<QbBodeplotCalculationItem*>& items);
// Every element becomes an equaliser copy read by property name; missing names take defaults.
QUIBELCLIENT_BODEPLOTCONTROL_EXPORT CalculationItems
calculationItemsQmlListReferenceToStdVector(const QQmlListReference& reference);

// The state of one filter handle, in normalised plot coordinates (x 0..1 left to right,
// y 0..1 top to bottom; -1 and 2 lie off the plot).
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotPointModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPointF point READ point WRITE setPoint NOTIFY pointChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(double quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool errorFlag READ errorFlag WRITE setErrorFlag NOTIFY errorFlagChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
public:
    // These are plain alternatives, not bit flags: DragFrequency | DragGain gives 0 | 1 = 1, which
    // is DragGain and not DragBoth.
    enum DragMode { DragFrequency = 0, DragGain = 1, DragBoth = 2 };

    QbBodeplotPointModel(int index, QObject* parent);
    QPointF point() const { return point_; }
    int index() const { return index_; }
    double quality() const { return quality_; }
    QString label() const { return label_; }
    bool errorFlag() const { return errorFlag_; }
    bool selected() const { return selected_; }
    int dragMode() const { return dragMode_; }
    void setPoint(const QPointF& point);
    // The single coordinates have no property or signal of their own; QML can follow them only
    // through point and pointChanged.
    void setX(double x);
    void setY(double y);
    void setIndex(int v);
    void setQuality(double v);
    void setLabel(const QString& v);
    void setErrorFlag(bool v);
    void setSelected(bool v);
    // Stores without a signal, and the mode is not a Q_PROPERTY, so a QML binding cannot follow
    // it. Code that needs the mode has to read it when a drag is handled.
    void setDragMode(int mode) { dragMode_ = mode; }
signals:
    void pointChanged(const QPointF& point);
    void indexChanged(int index);
    void qualityChanged(double quality);
    void labelChanged(const QString& label);
    void errorFlagChanged(bool errorFlag);
    void selectedChanged(bool selected);

private:
    // In these coordinates (0, 0) is the upper left corner of the plot, not a neutral or hidden
    // position, so a new model needs its point set before it is shown.
    QPointF point_{0.0, 0.0};
    // Has no default; the constructor requires the index, and setIndex can renumber the handle
    // later.
    int index_;
    double quality_ = 0.0;
    QString label_;
    bool errorFlag_ = false;
    bool selected_ = false;
    int dragMode_ = DragFrequency;
};

} // namespace quibel::client
