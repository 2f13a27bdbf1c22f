#pragma once
// The one drawing of the task chart, onto any QPainter: the window's paint
// event, the saved picture and the command line all come through here.

#include "chartgeometry.h"
#include "chartmodel.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace chart {

/// Colours that do not come from a series. The button face is fixed rather
/// than taken from the platform palette, so the picture is the same everywhere.
inline const QColor kButtonFace{0xF0, 0xF0, 0xF0};
inline const QColor kBevelLight{0xFF, 0xFF, 0xFF};
inline const QColor kBevelShadow{0xA0, 0xA0, 0xA0};
inline const QColor kNavy{0x00, 0x00, 0x80};
inline const QColor kGray{0x80, 0x80, 0x80};

/// Paints the whole chart of `model` into `rect` of `painter`'s device and
/// returns the layout it used (the plotting rectangle, the N+ points in
/// pixels). The painter's state is restored afterwards. On a paged device
/// (a PDF, a printer) lines are one chart pixel wide at the painter's scale,
/// their dashes with them, instead of one device pixel.
ChartLayout paint(QPainter& painter, const QRect& rect, const ChartModel& model);

/// The chart painted into a new RGB32 image of `size`, device pixel ratio 1.
QImage renderChart(const ChartModel& model, QSize size);

} // namespace chart
