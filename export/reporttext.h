#pragma once
// The report file's bytes from what the report memo holds.

#include <QByteArray>
#include <QString>

namespace exporting {

/// The report file's bytes for the memo's text, in Windows-1251: a paragraph
/// or line separator (as QTextDocument::toRawText leaves them) becomes CR LF;
/// every other character, CR and LF included, stays as it is, and nothing is
/// added. TForm1::memoText() has turned the separators into CR LF already,
/// which passes unchanged. Throws files::WriteError when a character has no
/// Windows-1251 code, naming the first such character.
QByteArray ReportFileBytes(const QString& rawText);

} // namespace exporting
