#pragma once
// Where the user's result files and saved outputs live: the folder that holds
// Data (the open dialog starts there) and Results (the default names of the
// saved report and chart, and of the batch export, point there).

#include <QString>

namespace resultfile {

/// The folder of Data and Results, ending in "/": `exeDir` itself when
/// `exeDir`/Data is a folder (the portable layout: a build folder, an
/// unpacked zip), otherwise `documentsDir` + "vesk-zrt/" (an installed
/// program, whose folder the user cannot write). With no documents folder
/// known it stays `exeDir`. Nothing is created; a missing Data or Results is
/// the dialogs' concern.
QString WorkFolder(const QString& exeDir, const QString& documentsDir);

/// WorkFolder with the user's documents folder (QStandardPaths).
QString WorkFolder(const QString& exeDir);

} // namespace resultfile
