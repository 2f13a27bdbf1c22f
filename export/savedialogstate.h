#pragma once
// The one save dialog's settings, kept between the Save commands.

#include <QString>

namespace exporting {

/// What the shared save dialog holds; each command changes part of it and
/// the rest stays for the next command.
struct SaveDialogState {
    /// Shown text, then the patterns that ignore case; "*GIF" has no dot.
    /// "Reults" is the dialog's own spelling, kept on purpose: do not correct it.
    static constexpr char kFilter[] = "Reults files (*.txt;*gif)";
    static constexpr char kPatterns[] = "*.TXT;*GIF";
    static constexpr char kAnalysisTitle[] = "Запись результатов анализа в txt.файл";
    static constexpr char kChartTitle[] = "Запись графика в gif-файл";
    /// Save > PDF shows a filter of its own, for its own use only.
    static constexpr char kPdfFilter[] = "PDF files (*.pdf)";
    static constexpr char kPdfPatterns[] = "*.pdf";
    static constexpr char kPdfTitle[] = "Запись отчёта и графика в pdf-файл";

    QString title;
    QString fileName;
    QString initialDir;
    /// Set by Save > Chart and never cleared. The file writing asks before
    /// replacing a file whatever this says; it is kept because the dialog
    /// shows it.
    bool overwritePrompt = false;
    /// The dialog's one filter entry: the shown text and its patterns
    /// (";"-separated, letter case ignored). Each command sets its own; the
    /// shared one (kFilter, kPatterns) is in force from the start.
    QString filter = QString::fromUtf8(kFilter);
    QString filterPatterns = QString::fromUtf8(kPatterns);

    bool operator==(const SaveDialogState&) const = default;
};

/// Save > Analysis: title and default name; folder and options stay.
void PrepareForAnalysis(SaveDialogState& state, const QString& folder, const QString& resultName);
/// Save > Chart: overwrite prompt, Results folder, title and default name.
void PrepareForChart(SaveDialogState& state, const QString& folder, const QString& resultName);
/// Save > PDF: its filter, title and default name; folder and options stay.
void PrepareForPdf(SaveDialogState& state, const QString& folder, const QString& resultName);

} // namespace exporting
