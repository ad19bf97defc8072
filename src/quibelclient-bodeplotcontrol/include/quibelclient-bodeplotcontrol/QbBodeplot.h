/*
 * Holds the visible frequency and level range of a plot as QML properties, and offers functions
 * that QML calls to zoom and pan it. Properties announce changes through signals, while the limits
 * and step widths set by the inline functions are stored without notice. Panning takes a press
 * followed by position changes, so the object carries state from one call to the next.
 */
#pragma once
// The visible window of a Bode plot, with wheel zoom and sideways panning of the frequency range.

#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>

#include <QQuickItem>

namespace quibel::client {

// Overrides no painting method, so it draws nothing itself. The curve and the grid have range
// properties of the same names that can be bound to these.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplot : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double yMaximum READ yMaximum WRITE setYMaximum NOTIFY yMaximumChanged)
    Q_PROPERTY(double yMinimum READ yMinimum WRITE setYMinimum NOTIFY yMinimumChanged)
    Q_PROPERTY(double xMinimum READ xMinimum WRITE setXMinimum NOTIFY xMinimumChanged)
    Q_PROPERTY(double xMaximum READ xMaximum WRITE setXMaximum NOTIFY xMaximumChanged)
    Q_PROPERTY(double xIncrement READ xIncrement WRITE setXIncrement NOTIFY xIncrementChanged)
    Q_PROPERTY(double yIncrement READ yIncrement WRITE setYIncrement NOTIFY yIncrementChanged)
    Q_PROPERTY(double zoomAreaWidth READ zoomAreaWidth WRITE setZoomAreaWidth NOTIFY zoomAreaWidthChanged)
    Q_PROPERTY(bool enableZooming READ enableZooming WRITE setEnableZooming NOTIFY enableZoomingChanged)
    Q_PROPERTY(int xAxisScale READ xAxisScale WRITE setXAxisScale NOTIFY xAxisScaleChanged)
    Q_PROPERTY(int yAxisScale READ yAxisScale WRITE setYAxisScale NOTIFY yAxisScaleChanged)
public:
    explicit QbBodeplot(QQuickItem* parent = nullptr);
    double yMaximum() const { return yMaximum_; }
    double yMinimum() const { return yMinimum_; }
    double xMinimum() const { return xMinimum_; }
    double xMaximum() const { return xMaximum_; }
    double xIncrement() const { return xIncrement_; }
    double yIncrement() const { return yIncrement_; }
    double zoomAreaWidth() const { return zoomAreaWidth_; }
    bool enableZooming() const { return enableZooming_; }
    int xAxisScale() const { return xAxisScale_; }
    int yAxisScale() const { return yAxisScale_; }
    void setYMaximum(double v);
    void setYMinimum(double v);
    void setXMinimum(double v);
    void setXMaximum(double v);
    void setXIncrement(double v);
    void setYIncrement(double v);
    void setZoomAreaWidth(double v);
    void setEnableZooming(bool v);
    void setXAxisScale(int v);
    void setYAxisScale(int v);

    // These setters only store a value: they emit no signal and leave the visible range as it is,
    // so a new limit does not move the plot at the time of the call.
    Q_INVOKABLE void setDefaultXMinimum(double v) { defaultXMinimum_ = v; }
    Q_INVOKABLE void setDefaultXMaximum(double v) { defaultXMaximum_ = v; }
    Q_INVOKABLE void setMinLogDistance(double v) { minLogDistance_ = v; }
    Q_INVOKABLE void setDeltaX(double v) { deltaX_ = v; }
    Q_INVOKABLE void setDeltaY(double v) { deltaY_ = v; }
    Q_INVOKABLE void setMinYAxis(double v) { minYAxis_ = v; }
    Q_INVOKABLE void setMaxYAxis(double v) { maxYAxis_ = v; }
    // Both mouse functions take a horizontal position only, so vertical movement has no influence.
    Q_INVOKABLE void onMousePressed(double mouseXPosition);
    Q_INVOKABLE void onMousePositionChanged(double mouseXPosition);
    Q_INVOKABLE void zoomYAxis(int direction);
    Q_INVOKABLE void zoomXAxis(int direction);

signals:
    // QML handlers see the arguments under these parameter names, so renaming one can break a
    // handler.
    void yMaximumChanged(double yMaximum);
    void yMinimumChanged(double yMinimum);
    void xMinimumChanged(double xMinimum);
    void xMaximumChanged(double xMaximum);
    void xIncrementChanged(double xIncrement);
    void yIncrementChanged(double yIncrement);
    void zoomAreaWidthChanged(double zoomAreaWidth);
    void enableZoomingChanged(bool enableZooming);
    void xAxisScaleChanged(int xAxisScale);
    void yAxisScaleChanged(int yAxisScale);

private:
    // Returns the result and changes no member, so the caller has to store it.
    double clampX(double v) const;

    double yMaximum_ = 25.0;
    double yMinimum_ = -25.0;
    double xMinimum_ = 20.0;
    // The default range spans three decades, as 20000 / 20 is 1000.
    double xMaximum_ = 20000.0;
    double xIncrement_ = 0.0;
    double yIncrement_ = 10.0;
    double zoomAreaWidth_ = 0.0;
    bool enableZooming_ = true;
    int xAxisScale_ = 1;
    int yAxisScale_ = 0;
    // From here to maxYAxis_ the values stay 0 until QML calls the matching setter; they are not
    // derived from the visible range above.
    double defaultXMinimum_ = 0.0;
    double defaultXMaximum_ = 0.0;
    double minLogDistance_ = 0.0;
    double deltaX_ = 0.0;
    double deltaY_ = 0.0;
    double minYAxis_ = 0.0;
    double maxYAxis_ = 0.0;
    // The press values and the distance below have neither property nor setter, so they are purely
    // internal state.
    double pressXMinimum_ = 0.0;
    double pressXMaximum_ = 0.0;
    double pressX_ = 0.0;
    double logDistance_ = 0.0;
};

} // namespace quibel::client
