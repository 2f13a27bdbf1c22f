#pragma once
// The font files every chart and PDF is drawn with, the same on every
// machine: not whatever the system calls by the family's name.

#include <QString>
#include <QStringList>

namespace platform {

/// The Liberation Sans and Liberation Mono files (regular and bold) that the
/// chart and the PDF are drawn with, as full paths, whether or not they
/// exist: on Windows the folder `fonts` beside the program (shipped with it),
/// elsewhere Debian's fonts-liberation folder.
QStringList drawingFontFiles();

/// After the QGuiApplication exists: registers each of drawingFontFiles()
/// with QFontDatabase, from any folder (unlike Qt's own font folder, which
/// Windows hands over in the ANSI code page: a name outside it is reached by
/// its short name, or the file is read into memory). A registered file takes
/// the place of an installed font of the same family and style. Returns the
/// files that could not be loaded (missing or unreadable); drawing then falls
/// back to the system's fonts.
QStringList loadDrawingFonts();

} // namespace platform
