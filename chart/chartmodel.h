#pragma once
// What the task chart shows, free of any widget: the five series in their
// drawing order, the title and foot lines and the bottom axis title. The
// window's chart and the command line fill it the same way.

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace chart {

/// The fixed texts of the chart.
inline constexpr char16_t kTitleFirstLine[] = u"График выполнения заданий теста ZRT";
inline constexpr char16_t kBottomAxisTitle[] = u"Номер задания";
inline constexpr char16_t kLeftAxisTitle[] = u"Число [+] выборов (Mean +/- 2SD)";

/// The series, by index; the index is also the drawing order, so the bars lie
/// behind every line and the N+ line on top.
enum SeriesIndex : std::size_t {
    SeriesBarNm = 0, ///< N- per task, red bars
    SeriesTMean = 1, ///< the mean, blue dashed
    SeriesT2SDm = 2, ///< mean - 2 SD, red dashed
    SeriesT2SDp = 3, ///< mean + 2 SD, red dashed
    SeriesTData = 4, ///< N+ per task, solid blue with square markers
    kSeriesCount = 5,
};

/// One point: X the task number, Y its value, and a label (only N+ has one).
struct ChartPoint {
    double x = 0;
    double y = 0;
    QString label;
};

/// One task as the chart takes it.
struct TaskValues {
    int task = 0; ///< 1 to 5, the X of its points
    double nplus = 0;
    std::optional<double> nminus; ///< missing when its field failed: no bar
    QString label; ///< the N+ point's label
};

/// The chart's captions for one result file.
struct ChartCaptions {
    QString titleLine; ///< the title's second line (line 9 of the result text)
    QString subjectInfo; ///< the foot
};

/// What a chart is filled from: the tasks in task order (all five, or those
/// read before a field that failed), the mean and the SD, and the captions,
/// which a read that failed does not give.
struct ChartFill {
    std::vector<TaskValues> tasks;
    double mean = 0;
    double sd = 0;
    std::optional<ChartCaptions> captions;
};

/// How a series is drawn; fixed per series.
struct SeriesStyle {
    bool bars; ///< bars rising from 0, else a line
    QColor color;
    bool dashed; ///< line drawn dashed
    bool markers; ///< 9 x 9 square markers with a black outline
};

/// A series: its style and its points held in ascending X order.
class Series {
public:
    explicit Series(const SeriesStyle& style)
        : style_(style)
    { }

    const SeriesStyle& style() const { return style_; }
    const std::vector<ChartPoint>& points() const { return points_; }
    std::size_t count() const { return points_.size(); }

    /// Removes every point with its values and label.
    void clear() { points_.clear(); }
    /// Adds a point, placed after every point whose X is not larger, so the
    /// series stays sorted by X and equal X keep the order they came in.
    void add(double x, double y, const QString& label = {});

private:
    SeriesStyle style_;
    std::vector<ChartPoint> points_;
};

/// The whole chart's content.
class ChartModel {
public:
    ChartModel();

    const std::array<Series, kSeriesCount>& series() const { return series_; }
    const Series& series(SeriesIndex i) const { return series_[i]; }
    /// A series to fill directly (tests, other front ends); fill() is the usual way.
    Series& series(SeriesIndex i) { return series_[i]; }

    /// Two lines: the fixed first line and line 9 of the result text (a
    /// placeholder until the first fill).
    const QStringList& title() const { return title_; }
    /// One line: SubjectInfo (a placeholder until the first fill).
    const QStringList& foot() const { return foot_; }

    const QString& bottomAxisTitle() const { return bottomAxisTitle_; }
    /// Replaces the bottom axis title; returns whether it changed.
    bool setBottomAxisTitle(const QString& title);

    /// Empties every series, in their order. Title, foot and the bottom axis
    /// title stay.
    void clearSeries();

    /// Adds the points of `data.tasks` (per task N+, mean, mean + 2 SD,
    /// mean - 2 SD, then the N- bar when it has one), then, when it has
    /// captions, sets the title (fixed line, titleLine) and the foot
    /// (subjectInfo); without, both keep what they held. Cannot fail.
    void fill(const ChartFill& data);

private:
    std::array<Series, kSeriesCount> series_;
    QStringList title_;
    QStringList foot_;
    QString bottomAxisTitle_;
};

} // namespace chart
