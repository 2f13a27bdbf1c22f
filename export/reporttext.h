#pragma once
// The report file's bytes from what the report memo holds.

#include <QByteArray>
#include <QString>

namespace exporting {

/// The memo's raw text (QTextDocument::toRawText: paragraph and line
/// separators between lines) as the report file holds it: each line break
/// CR LF, nothing added, Windows-1251. Throws files::WriteError when a character has
/// no Windows-1251 code, naming the first such character.
QByteArray ReportFileBytes(const QString& rawText);

} // namespace exporting
