#pragma once
// Names of the output files.

#include <QString>

namespace exporting {

/// ResultName made a plain file name: "/", "\" and control characters become
/// "_", and so does every dot of a name made only of dots. On Windows also
/// ? < > | * : and the double quote, and a device's name (CON, NUL, COM1 ...,
/// which Windows takes for the device in any folder, also before a dot) gets
/// a "_" after it. Nothing else changes, so an ordinary name stays as the
/// test program wrote it.
QString SafeFileName(const QString& resultName);

/// folder + "Results/" + safe name + " ZRT.txt"; folder (the folder of Data
/// and Results, resultfile::WorkFolder) ends with "/".
QString AnalysisDefaultName(const QString& folder, const QString& resultName);
/// folder + "Results/" + safe name + " ZRT.gif".
QString ChartDefaultName(const QString& folder, const QString& resultName);
/// folder + "Results/" + safe name + " ZRT.pdf".
QString PdfDefaultName(const QString& folder, const QString& resultName);
/// The folder of the default names, without a trailing "/".
QString ResultsDir(const QString& folder);

/// The chart file's name: the path itself when its last four characters are
/// ".gif" (case-sensitive), else the path with ".gif" appended.
QString WithGifExtension(const QString& path);
/// The PDF document's name, by the same rule with ".pdf".
QString WithPdfExtension(const QString& path);

} // namespace exporting
