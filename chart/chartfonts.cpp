#include "chartfonts.h"

#include "chartgeometry.h"

namespace chart {
namespace {

// Distinct texts remembered per font: the shared texts are a few dozen; the
// per-file ones (titles, point labels) only pass through.
constexpr qsizetype kMaxRemembered = 512;

// A plain pointer, so that nothing is left to destroy when a thread ends
// (Qt's per-thread font cache may already be gone by then).
thread_local ChartFonts::ThreadScope* currentScope = nullptr;

} // namespace

ChartFonts::ChartFonts()
    : slots_{Slot(titleFont()), Slot(axisTitleFont()), Slot(labelFont())}
{ }

int ChartFonts::advance(Role role, const QString& text) const
{
    const Slot& s = slots_[role];
    if (const auto found = s.advances.constFind(text); found != s.advances.cend())
        return *found;
    if (s.advances.size() >= kMaxRemembered)
        s.advances.clear();
    const int width = s.metrics.horizontalAdvance(text);
    s.advances.insert(text, width);
    return width;
}

ChartFonts::ThreadScope::ThreadScope()
    : previous_(currentScope)
{
    currentScope = this;
}

ChartFonts::ThreadScope::~ThreadScope()
{
    currentScope = previous_;
}

const ChartFonts& ChartFonts::installedOr(std::optional<ChartFonts>& own)
{
    std::optional<ChartFonts>& fonts = currentScope ? currentScope->fonts_ : own;
    if (!fonts)
        fonts.emplace();
    return *fonts;
}

} // namespace chart
