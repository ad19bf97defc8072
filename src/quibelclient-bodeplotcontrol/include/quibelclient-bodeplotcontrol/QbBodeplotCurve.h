/*
 * Turns a list of filter items from QML into curves ready to draw. The items are held as working
 * copies, the calculation result is kept in one object, and scaled vectors derived from it feed
 * the scene graph. Handles talk to the curve by index: selecting, moving or changing the quality
 * of a point comes in through invokable functions, and signals carry the index back out. During a
 * drag, only the affected filter and the sum need to be worked out again.
 */
#pragma once
// The frequency response of one group of filters on the Bode plot: a line per filter, the sum
// as a line over a shaded area, and the point models behind the draggable filter handles.

#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>
#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>

#include <QQmlListProperty>
#include <QQuickItem>

#include <memory>
#include <vector>

namespace quibel::client {

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotCurve : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(double xMinimum READ xMinimum WRITE setXMinimum NOTIFY xMinimumChanged)
    Q_PROPERTY(double xMaximum READ xMaximum WRITE setXMaximum NOTIFY xMaximumChanged)
    Q_PROPERTY(double yMinimum READ yMinimum WRITE setYMinimum NOTIFY yMinimumChanged)
    Q_PROPERTY(double yMaximum READ yMaximum WRITE setYMaximum NOTIFY yMaximumChanged)
    Q_PROPERTY(QQmlListProperty<quibel::client::QbBodeplotCalculationItem> calculationItems READ calculationItems
                   NOTIFY calculationItemsChanged)
    Q_PROPERTY(QQmlListReference calculationItemsReference READ calculationItemsReference WRITE
                   setCalculationItemsReference NOTIFY calculationItemsReferenceChanged)
    Q_PROPERTY(QList<QObject*> filterPointModels READ filterPointModels WRITE setFilterPointModels NOTIFY
                   filterPointModelsChanged)
public:
    explicit QbBodeplotCurve(QQuickItem* parent = nullptr);
    ~QbBodeplotCurve() override;

    QObject* style() const { return style_; }
    double xMinimum() const { return xMinimum_; }
    double xMaximum() const { return xMaximum_; }
    double yMinimum() const { return yMinimum_; }
    double yMaximum() const { return yMaximum_; }
    // Returns a light handle made for the call, not the list itself; reading and appending go
    // through the static functions below.
    QQmlListProperty<QbBodeplotCalculationItem> calculationItems();
    // Unset (or its list gone): an empty list, never a reference without an object.
    QQmlListReference calculationItemsReference() const;
    QList<QObject*> filterPointModels() const { return filterPointModels_; }

    void setStyle(QObject* style);
    void setXMinimum(double v);
    void setXMaximum(double v);
    void setYMinimum(double v);
    void setYMaximum(double v);
    void setCalculationItemsReference(const QQmlListReference& reference);
    void setFilterPointModels(const QList<QObject*>& models);

    // C++ side of appending to calculationItems.
    void appendCalculationItem(QbBodeplotCalculationItem* item);

    // What the scene graph reads (and the tests check).
    const std::vector<double>& scaledAggregatedCurve() const { return scaledAggregatedCurve_; }
    // The outer index selects the filter, the inner one a point on its curve.
    const std::vector<std::vector<double>>& scaledItemCurves() const { return scaledItemCurves_; }
    const quibel::common::BodePlotCalculation& calculation() const { return curve_; }
    // A reference to the live vector, so its contents change with the next calculation.
    const CalculationItems& workingCopies() const { return calculationItemsStdVector_; }
    int selectedIndex() const { return selectedIndex_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectFilterPoint(int index);
    Q_INVOKABLE void onUserSelectFilterPoint(int index);
    Q_INVOKABLE void onUserMoveFilterPoint(int index, QPointF pt);
    // The base and the change arrive separately, so successive steps of one gesture can all be
    // worked out from the same starting quality instead of adding up rounding errors.
    Q_INVOKABLE void onUserChangeFilterPointQuality(int index, double baseQuality, double change);

signals:
    void styleChanged(QObject* style);
    void xMinimumChanged(double xMinimum);
    void xMaximumChanged(double xMaximum);
    void yMinimumChanged(double yMinimum);
    void yMaximumChanged(double yMaximum);
    void calculationItemsChanged();
    void calculationItemsReferenceChanged();
    void filterPointModelsChanged(const QList<QObject*>& filterPointModels);
    void userSelectedFilterPoint(int index);
    // The values are narrowed to float, so a receiver must not expect them to equal the doubles
    // used for the calculation.
    void userChangedFilterPoint(int index, float frequency, float gain, float quality);

protected:
    // Called on the render thread with the GUI thread blocked, so the vectors cannot change while
    // they are read. The returned node belongs to the scene graph and comes back as the argument
    // next time.
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private slots:
    void onXMinOrMaxChanged();
    void onYMinOrMaxChanged();
    void onWidthChanged();
    void onHeightChanged();
    void onCalculationItemsChanged();

private:
    // The list handle calls plain function pointers, so these are static and have to reach the
    // curve through the handle they are given.
    static void appendItem(QQmlListProperty<QbBodeplotCalculationItem>* list, QbBodeplotCalculationItem* item);
    static int countItems(QQmlListProperty<QbBodeplotCalculationItem>* list);
    static QbBodeplotCalculationItem* itemAt(QQmlListProperty<QbBodeplotCalculationItem>* list, int index);

    void clearResults();
    // Takes its own copy of the list, so passing the current member is fine even though that
    // member is being replaced.
    void replacePointModels(QList<QObject*> models);
    // Everything, or only the filter `onlyItem` (the one a drag changed) and the sum.
    void calculate(const char* caller, int onlyItem = -1);
    // All curves, or the sum and the one filter `onlyItem` (whose response alone changed).
    void updateScaledCurve(int onlyItem = -1);
    // The index can come from QML and the list holds plain QObject pointers, so neither the range
    // nor the type of an entry is certain beforehand.
    QbBodeplotPointModel* checkedModel(const char* caller, int index);

    QObject* style_ = nullptr;
    double xMinimum_ = 20.0;
    double xMaximum_ = 20000.0;
    // The default level range of -18 to 18 is narrower than the -25 to 25 of QbBodeplot, so the
    // two agree only once they are bound or set.
    double yMinimum_ = -18.0;
    double yMaximum_ = 18.0;
    QList<QbBodeplotCalculationItem*> calculationItems_;
    QQmlListReference calculationItemsReference_;
    // Owned by the curve. A list reference needs a living object behind it, even when the list is
    // empty.
    std::unique_ptr<QObject> noCalculationItems_;
    QList<QObject*> filterPointModels_;

    CalculationItems calculationItemsStdVector_;
    quibel::common::BodePlotCalculation curve_;
    std::vector<double> scaledAggregatedCurve_;
    std::vector<std::vector<double>> scaledItemCurves_;
    std::vector<long> columnIndex_;
    double dragYAtMinGain_ = 0.0;
    double dragYAtMaxGain_ = 0.0;
    // Valid indexes start at 0, so -1 means that nothing is selected. In calculate and
    // updateScaledCurve the same number stands for all filters instead.
    int selectedIndex_ = -1;
    int previousSelectedIndex_ = -1;
    // Starts true because no curve has been drawn yet.
    bool refreshAllCurves_ = true;
    int recalculationRequests_ = 0;
};

} // namespace quibel::client
