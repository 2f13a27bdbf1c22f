#pragma once
// A command-line program's start on each system: its arguments, its standard
// streams, and what drawing without a display needs.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace platform {

/// The program's arguments as Unicode. On Windows they are read from the
/// wide command line (argv holds them in the ANSI code page, where any name
/// outside it is lost); elsewhere argv is decoded from the locale.
QStringList commandLineArguments(int argc, char** argv);

/// The shown form of the arguments whose bytes are not valid in the
/// file-name encoding (UTF-8), bad bytes as \xHH; none on Windows, whose
/// wide arguments are exact.
QStringList undecodableArguments(int argc, char** argv);

/// raw shown as text: its valid UTF-8 as it is, every other byte as \xHH.
QString shownBytes(const QByteArray& raw);

/// Makes standard input, output and error byte streams. On Windows the C
/// library would otherwise turn each LF into CR LF (and CR LF into CR CR LF);
/// elsewhere they already are.
void useBinaryStandardStreams();

/// Whether stream (stdout or stderr) is a Windows console, which shows bytes
/// in its own code page (866 for Russian), never UTF-8. False for a pipe or a
/// file, and on every other system, whose terminals take UTF-8.
bool isConsole(std::FILE* stream);

/// Writes text to stream (stdout or stderr) and flushes it: to a Windows
/// console as UTF-16 (WriteConsoleW), to anything else as UTF-8 bytes, as
/// before. False when it could not all be written.
bool writeText(std::FILE* stream, const QString& text);

/// Before a QGuiApplication that only draws into images: the offscreen
/// platform unless the user chose one (QT_QPA_PLATFORM), and what it needs.
/// On Windows that is the font folder (QT_QPA_FONTDIR, unless set):
/// fontFolderForQt(), or an empty one when the fonts must come from memory
/// (loadDrawingFonts, fonts.h). On Linux, a private
/// runtime folder when XDG_RUNTIME_DIR is unset, which Qt would otherwise
/// warn about on every start.
void prepareOffscreenDrawing();

} // namespace platform
