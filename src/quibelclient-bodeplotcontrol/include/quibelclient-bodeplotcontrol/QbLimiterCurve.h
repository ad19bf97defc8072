/*
 * Presents a limiter's threshold and axis ranges to QML and draws the resulting curve through the
 * scene graph. The properties are the inputs; the polyline in item pixels and the handle position
 * are kept beside them as derived state. A move of the handle enters through an invokable method,
 * and a signal separate from the property's own reports a threshold changed by the user. Both axes
 * are logarithmic, so their limits and the threshold must be positive before a curve can exist.
 */
#pragma once
// The static transfer curve of a peak limiter on a log/log plot, with its one threshold handle.

#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>

#include <QPointF>
#include <QQuickItem>
#include <QString>

#include <vector>

namespace quibel::client {

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbLimiterCurve : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(double xMinimum READ xMinimum WRITE setXMinimum NOTIFY xMinimumChanged)
    Q_PROPERTY(double xMaximum READ xMaximum WRITE setXMaximum NOTIFY xMaximumChanged)
    Q_PROPERTY(double yMinimum READ yMinimum WRITE setYMinimum NOTIFY yMinimumChanged)
    Q_PROPERTY(double yMaximum READ yMaximum WRITE setYMaximum NOTIFY yMaximumChanged)
    Q_PROPERTY(bool bypass READ bypass WRITE setBypass NOTIFY bypassChanged)
    Q_PROPERTY(double threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(bool visible READ curveVisible WRITE setCurveVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(double thresholdMinimum READ thresholdMinimum WRITE setThresholdMinimum NOTIFY thresholdMinimumChanged)
    Q_PROPERTY(double thresholdMaximum READ thresholdMaximum WRITE setThresholdMaximum NOTIFY thresholdMaximumChanged)
    Q_PROPERTY(QPointF filterPointPosition READ filterPointPosition WRITE setFilterPointPosition NOTIFY
                   filterPointPositionChanged)
public:
    explicit QbLimiterCurve(QQuickItem* parent = nullptr);
    QObject* style() const { return style_; }
    double xMinimum() const { return xMinimum_; }
    double xMaximum() const { return xMaximum_; }
    double yMinimum() const { return yMinimum_; }
    double yMaximum() const { return yMaximum_; }
    bool bypass() const { return bypass_; }
    double threshold() const { return threshold_; }
    // The visible property hides QQuickItem's own in QML, so its getter has a name that leaves
    // isVisible() alone.
    bool curveVisible() const { return visible_; }
    QString label() const { return label_; }
    double thresholdMinimum() const { return thresholdMinimum_; }
    double thresholdMaximum() const { return thresholdMaximum_; }
    QPointF filterPointPosition() const { return filterPointPosition_; }
    void setStyle(QObject* v);
    // The ends of a range are set one by one, so between two calls a new minimum can stand beside
    // an old maximum. Code reacting to these signals has to cope with that passing state.
    void setXMinimum(double v);
    void setXMaximum(double v);
    void setYMinimum(double v);
    void setYMaximum(double v);
    void setBypass(bool v);
    void setThreshold(double v);
    void setCurveVisible(bool v);
    void setLabel(const QString& v);
    void setThresholdMinimum(double v);
    void setThresholdMaximum(double v);
    void setFilterPointPosition(const QPointF& v);

    // The polyline in item pixels (at most three points).
    const std::vector<QPointF>& curvePoints() const { return curvePoints_; }

    // Q_INVOKABLE is what makes this callable from a QML mouse handler; it is not a slot.
    Q_INVOKABLE void onUserMoveFilterPoint(QPointF pt);

signals:
    void styleChanged(QObject* style);
    void xMinimumChanged(double xMinimum);
    void xMaximumChanged(double xMaximum);
    void yMinimumChanged(double yMinimum);
    void yMaximumChanged(double yMaximum);
    void bypassChanged(bool bypass);
    void thresholdChanged(double threshold);
    void visibleChanged(bool visible);
    void labelChanged(const QString& label);
    void thresholdMinimumChanged(double thresholdMinimum);
    void thresholdMaximumChanged(double thresholdMaximum);
    void filterPointPositionChanged(const QPointF& filterPointPosition);
    // Carries a float while the property is a double, so compare the two with a tolerance: 0.1
    // arrives as about 0.100000001.
    void userChangedThreshold(float threshold);

protected:
    // Qt calls this once the initial QML property values are set. Before that, a range may be half
    // filled in.
    void componentComplete() override;
    // With a threaded render loop this runs on the render thread while the GUI thread is blocked.
    // Members may be read here, but item properties should not be changed.
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private slots:
    void onWidthOrHeightChanged();
    void onThresholdChanged();

private:
    void updateCurve();

    // A plain pointer that is not owned; the style object has to outlive its use here.
    QObject* style_ = nullptr;
    // Nothing is drawn until the owner gives the axes and the threshold positive values.
    double xMinimum_ = 0.0;
    double xMaximum_ = 0.0;
    double yMinimum_ = 0.0;
    double yMaximum_ = 0.0;
    bool bypass_ = false;
    double threshold_ = 0.0;
    bool visible_ = true;
    QString label_;
    double thresholdMinimum_ = 0.0;
    double thresholdMaximum_ = 0.0;
    QPointF filterPointPosition_{0.0, 0.0};
    // curvePoints() returns a reference to this vector, so a caller sees later changes and must
    // copy it to keep a snapshot.
    std::vector<QPointF> curvePoints_;
    double thresholdMinimumPosition_ = 0.0;
    double thresholdMaximumPosition_ = 0.0;
    int thresholdChangeRequests_ = 0;
};

} // namespace quibel::client
