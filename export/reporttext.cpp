/*
 * Converts the memo's text to Windows-1251 in one go and looks for the offending character only
 * after that has failed.
 */
#include "reporttext.h"

#include "exporterrors.h"
#include "files/fileerrors.h"
#include "resultfile/codepage.h"

namespace exporting {

QByteArray ReportFileBytes(const QString& rawText)
{
    QString text;
    // The extra sixteenth is room for separators, each growing from one character to two.
    text.reserve(rawText.size() + rawText.size() / 16);
    for (QChar c : rawText) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    if (std::optional<QByteArray> bytes = resultfile::toCp1251(text))
        return *std::move(bytes);
    // Name the first character that has no code, so the user can find it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested and reported as one character, since half a pair means
        // nothing in the message.
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        if (!resultfile::toCp1251(one))
            throw files::WriteError(QString::fromUtf8(msg::kNotCp1251).arg(one));
        i += width - 1;
    }
    throw files::WriteError(QString::fromUtf8(msg::kNotCp1251).arg(QString()));
}

} // namespace exporting
