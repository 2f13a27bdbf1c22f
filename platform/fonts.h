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

/// The folder of drawingFontFiles() named so that the offscreen platform's
/// own font database can read it (QT_QPA_FONTDIR, which Windows hands over
/// in the ANSI code page): on Windows the folder's name when the code page
/// holds it, else its short (8.3) name, else empty; elsewhere the folder.
QString fontFolderForQt();

/// After the QGuiApplication exists: makes drawingFontFiles() what draws, in
/// place of any installed font of the same family and style. They are read
/// into memory and registered with QFontDatabase, except under Windows'
/// offscreen platform given a font folder (prepareOffscreenDrawing), whose
/// database reads them itself (fonts from memory crash the MinGW build's
/// worker threads at exit). Returns the files that could not be loaded
/// (missing or unreadable); drawing then falls back to the system's fonts.
QStringList loadDrawingFonts();

} // namespace platform
