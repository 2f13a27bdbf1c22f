#pragma once
// The chart's three fonts with their metrics, and the widths of the texts
// that charts share (axis titles, tick labels), kept for as long as a thread
// draws charts. Building a font anew for every chart, and measuring the same
// texts again, costs a font lookup under Qt's one font-database lock each
// time; workers drawing many charts then wait for each other there.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace chart {

/// Needs a QGuiApplication. One thread at a time.
class ChartFonts {
public:
    enum Role { Title, AxisTitle, Label };

    /// A font's vertical metrics in pixels, as QFontMetrics gives them.
    struct Heights {
        int ascent = 0;
        int descent = 0;
        int height = 0;
    };

    ChartFonts();

    const QFont& font(Role role) const { return slots_[role].font; }
    const Heights& heights(Role role) const { return slots_[role].heights; }
    /// The horizontal advance of `text` in the role's font, in pixels; the
    /// same as QFontMetrics(font(role)).horizontalAdvance(text), remembered.
    int advance(Role role, const QString& text) const;

    /// While it lives, the charts drawn on the thread that made it share one
    /// ChartFonts, built by the first of them; without one, each chart builds
    /// its own. Destroy it on the same thread, before the thread ends.
    class ThreadScope;

    /// The fonts of this thread's ThreadScope, else `own`, built on first use.
    static const ChartFonts& installedOr(std::optional<ChartFonts>& own);

private:
    struct Slot {
        explicit Slot(const QFont& f)
            : font(f)
            , metrics(font)
            , heights{metrics.ascent(), metrics.descent(), metrics.height()}
        { }
        QFont font;
        QFontMetrics metrics; ///< of the very font object that draws
        Heights heights;
        mutable QHash<QString, int> advances;
    };
    std::array<Slot, 3> slots_;
};

class ChartFonts::ThreadScope {
public:
    ThreadScope();
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

private:
    friend class ChartFonts;
    std::optional<ChartFonts> fonts_;
    ThreadScope* previous_;
};

} // namespace chart
