#pragma once
// ChartWidget: the task chart on screen, the main window's component
// ChartTime in its panel paTest. It shows a ChartModel through the one paint
// function and runs the hover read-out.

#include "chartgeometry.h"
#include "chartmodel.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <utility>

namespace chart {

/// The chart widget. It places itself at (1, 1) in its parent with the fixed
/// size 1023 x 369, tracks the mouse, and is repainted whenever its content
/// changes (a whole fill ends in one repaint).
class ChartWidget : public QWidget {
    Q_OBJECT

public:
    explicit ChartWidget(QWidget* parent = nullptr);

    /// Removes every point of every series, in their order, and puts back the
    /// bottom axis title "Номер задания" that a hover may have replaced.
    /// Cannot fail.
    void ClearTaskChart();

    /// Adds the tasks' points, then sets the title and foot when `content` has
    /// captions (ChartModel::fill); a fill without them keeps the old ones.
    /// Cannot fail.
    void FillTaskChart(const ChartFill& content);

    /// The hover read-out at `pos` in client pixels: outside the plotting
    /// rectangle of the last paint nothing changes; otherwise the bottom axis
    /// title becomes the label of the N+ point under it, or "Номер задания".
    void ChartTimeMouseMove(const QPoint& pos);

    /// Runs a mouse handler: the window hands in its one catch point, so
    /// that a failure inside the hover read-out (a failed allocation) reaches
    /// the error box instead of Qt's event loop. Without one, handlers run
    /// as they are.
    using HandlerRunner = std::function<void(const std::function<void()>&)>;
    void setHandlerRunner(HandlerRunner runner) { runner_ = std::move(runner); }

    /// The chart painted off screen at the widget's size (device pixel
    /// ratio 1), with the current bottom axis title, as the screen shows it.
    QImage renderImage() const;

    /// The current bottom axis title.
    QString bottomAxisTitle() const { return model_.bottomAxisTitle(); }
    /// The title and foot lines.
    QStringList titleLines() const { return model_.title(); }
    QStringList footLines() const { return model_.foot(); }
    /// The points of one series, in ascending X.
    const std::vector<ChartPoint>& seriesPoints(SeriesIndex i) const { return model_.series(i).points(); }
    /// The whole content.
    const ChartModel& model() const { return model_; }
    /// The layout of the last paint (the hover uses its plotting rectangle
    /// and N+ points); empty before the first paint.
    const ChartLayout& lastLayout() const { return lastLayout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void notifyAccessibility();

    ChartModel model_;
    ChartLayout lastLayout_;
    HandlerRunner runner_;
};

} // namespace chart
