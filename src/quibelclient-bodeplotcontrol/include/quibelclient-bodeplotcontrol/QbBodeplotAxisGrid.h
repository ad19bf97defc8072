/*
 * Computes where the ticks of a Bode plot lie, and provides the item that labels them and the item
 * that draws lines through them. Both items take a range and a scale for each axis and keep their
 * results in vectors, so painting can work from values prepared earlier. The tick functions stand
 * apart because axis and grid need matching values, though their linear variants differ at the
 * lower edge. On a logarithmic scale, a range from 25 to 250 gives 30, 40 and so on to 100, then
 * 200.
 */
#pragma once
// The passive parts of the plot: the labels along one axis and the grid lines behind the curves.

#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>

#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>

#include <vector>

namespace quibel::client {

// Tick values shared by axis and grid.
namespace ticks {
// From minimum / delta truncated toward zero, times delta, while below the maximum.
QUIBELCLIENT_BODEPLOTCONTROL_EXPORT std::vector<double> linearAxis(double minimum, double maximum, double delta);
// The same in single precision, one step further when the first value is the minimum itself.
QUIBELCLIENT_BODEPLOTCONTROL_EXPORT std::vector<double> linearGrid(float minimum, float maximum, int increment);
// The first multiple of the minimum's order of magnitude above it, then 20, 30 .. 90, 100, 200 ...
QUIBELCLIENT_BODEPLOTCONTROL_EXPORT std::vector<double> logarithmic(double minimum, double maximum);
} // namespace ticks

// A painted item draws through QPainter into a texture and is repainted only after an update
// request or a change of size, so a changed property does not show by itself.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotAxis : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY minimumChanged)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY maximumChanged)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(double delta READ delta WRITE setDelta NOTIFY deltaChanged)
    Q_PROPERTY(int scale READ axisScale WRITE setAxisScale NOTIFY scaleChanged)
    // Shown at the axis's upper end (right, or top when vertical); a number label it would
    // touch is left out as crowded labels are. Empty: none.
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY unitChanged)
public:
    // Keeps the place and the text beside the value, so overlaps can be judged from the rectangles
    // without drawing anything.
    struct Label {
        double value;
        QRectF rect;
        QString text;
    };

    // The item works without a style object at first, as the pointer starts as null.
    explicit QbBodeplotAxis(QQuickItem* parent = nullptr);
    QObject* style() const { return style_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    Qt::Orientation orientation() const { return orientation_; }
    double delta() const { return delta_; }
    int axisScale() const { return scale_; }
    const QString& unit() const { return unit_; }
    void setStyle(QObject* v);
    void setMinimum(double v);
    void setMaximum(double v);
    void setOrientation(Qt::Orientation v);
    void setDelta(double v);
    void setAxisScale(int v);
    void setUnit(const QString& v);

    // Holds the labels before crowded ones are dropped, whereas labelsToPaint returns a reduced
    // copy. The reference shows later rebuilds, so copy the vector to compare before and after.
    const std::vector<Label>& labels() const { return axisItems_; }
    // The unit's place; a null rectangle without a unit or a size.
    QRectF unitRect() const;
    // The labels the next paint draws, from the highest value down, without overlap.
    std::vector<Label> labelsToPaint() const;
    // Qt Quick may call this on the render thread while the GUI thread is blocked. It can read the
    // members then, but should not create or change QObjects.
    void paint(QPainter* painter) override;

signals:
    void styleChanged(QObject* style);
    void minimumChanged(double minimum);
    void maximumChanged(double maximum);
    void orientationChanged(Qt::Orientation orientation);
    void deltaChanged(double delta);
    void scaleChanged(int scale);
    void unitChanged(const QString& unit);

private slots:
    // The slots take no arguments, so signals with different parameters can be connected to them.
    void onWidthChanged();
    void onHeightChanged();
    void onMaxOrMinChanged();

private:
    void rebuild();
    void createAxisItemsLinear();
    void createAxisItemsLogarithmic();
    // One routine places the labels for both scales; the flag tells it how a value maps to a
    // position.
    void place(const std::vector<double>& values, bool logarithmic, const char* caller);

    // Declared as a plain QObject, so values have to be read from it by property name or after a
    // cast.
    QObject* style_ = nullptr;
    double minimum_ = -1.0;
    double maximum_ = 1.0;
    Qt::Orientation orientation_ = Qt::Horizontal;
    // With the defaults -1, 1 and 1 the linear rule gives the ticks -1 and 0: the upper end is not
    // a tick, because values must stay below the maximum.
    double delta_ = 1.0;
    int scale_ = 0;
    QString unit_;
    std::vector<Label> axisItems_;
};

// Ranges are float and increments are int here, while the axis uses double for both. A step such
// as 2.5 can therefore label an axis but has no exact counterpart in the grid.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotGrid : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(float xMinimum READ xMinimum WRITE setXMinimum NOTIFY xMinimumChanged)
    Q_PROPERTY(float yMinimum READ yMinimum WRITE setYMinimum NOTIFY yMinimumChanged)
    Q_PROPERTY(float xMaximum READ xMaximum WRITE setXMaximum NOTIFY xMaximumChanged)
    Q_PROPERTY(float yMaximum READ yMaximum WRITE setYMaximum NOTIFY yMaximumChanged)
    Q_PROPERTY(int yIncrement READ yIncrement WRITE setYIncrement NOTIFY yIncrementChanged)
    Q_PROPERTY(int xIncrement READ xIncrement WRITE setXIncrement NOTIFY xIncrementChanged)
    Q_PROPERTY(int xAxisScale READ xAxisScale WRITE setXAxisScale NOTIFY xAxisScaleChanged)
    Q_PROPERTY(int yAxisScale READ yAxisScale WRITE setYAxisScale NOTIFY yAxisScaleChanged)
    Q_PROPERTY(bool dedicatedXAxisLine READ dedicatedXAxisLine WRITE setDedicatedXAxisLine NOTIFY
                   dedicatedXAxisLineChanged)
public:
    explicit QbBodeplotGrid(QQuickItem* parent = nullptr);
    QObject* style() const { return style_; }
    float xMinimum() const { return xMinimum_; }
    float yMinimum() const { return yMinimum_; }
    float xMaximum() const { return xMaximum_; }
    float yMaximum() const { return yMaximum_; }
    int yIncrement() const { return yIncrement_; }
    int xIncrement() const { return xIncrement_; }
    int xAxisScale() const { return xAxisScale_; }
    int yAxisScale() const { return yAxisScale_; }
    bool dedicatedXAxisLine() const { return dedicatedXAxisLine_; }
    void setStyle(QObject* v);
    void setXMinimum(float v);
    void setYMinimum(float v);
    void setXMaximum(float v);
    void setYMaximum(float v);
    void setYIncrement(int v);
    void setXIncrement(int v);
    void setXAxisScale(int v);
    void setYAxisScale(int v);
    void setDedicatedXAxisLine(bool v);

    // One number describes a whole line, since a vertical line needs only its horizontal place and
    // a horizontal line only its vertical one.
    const std::vector<double>& verticalLines() const { return verticalLines_; }
    const std::vector<double>& horizontalLines() const { return horizontalLines_; }
    double xAxisLineY() const { return xAxisLineY_; }

signals:
    void styleChanged(QObject* style);
    void xMinimumChanged(float xMinimum);
    void yMinimumChanged(float yMinimum);
    void xMaximumChanged(float xMaximum);
    void yMaximumChanged(float yMaximum);
    void yIncrementChanged(int yIncrement);
    void xIncrementChanged(int xIncrement);
    void xAxisScaleChanged(int xAxisScale);
    void yAxisScaleChanged(int yAxisScale);
    void dedicatedXAxisLineChanged(bool dedicatedXAxisLine);

protected:
    // Runs on the render thread while the GUI thread is blocked, the one time when the scene graph
    // may read the item's members. The node is null on the first call and afterwards the one
    // returned last, which the scene graph owns.
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private slots:
    void onXMinOrMaxChanged();
    void onYMinOrMaxChanged();
    void onWidthChanged();
    void onHeightChanged();

private:
    // The vertical and horizontal lines are rebuilt separately, so a change of one range need not
    // touch the lines of the other.
    void rebuildVertical();
    void rebuildHorizontal();
    // The result goes into a vector chosen by the caller, so the same routine can fill either set
    // of lines.
    void createLinesLogarithmic(std::vector<double>& lines, double minimum, double maximum, double from, double to);
    void createLinesLinear(std::vector<double>& lines, float minimum, float maximum, int increment, double from,
                           double to);

    QObject* style_ = nullptr;
    float xMinimum_ = 1.0f;
    // With the defaults -5, 5 and 1 the linear rule gives lines from -4 to 4: the first value
    // would be the minimum itself, so it starts one step further, and the maximum is left out.
    float yMinimum_ = -5.0f;
    float xMaximum_ = 10.0f;
    float yMaximum_ = 5.0f;
    int yIncrement_ = 1;
    // Zero is no usable spacing, so linear vertical lines need an increment set first.
    int xIncrement_ = 0;
    int xAxisScale_ = 1;
    int yAxisScale_ = 0;
    bool dedicatedXAxisLine_ = true;
    std::vector<double> verticalLines_;
    std::vector<double> horizontalLines_;
    // Kept apart from horizontalLines_, so this line can be treated differently from the ordinary
    // grid lines.
    double xAxisLineY_ = 0.0;
};

} // namespace quibel::client
