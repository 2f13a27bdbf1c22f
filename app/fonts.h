#pragma once
// The windows' fonts, in pixel sizes so that fixed-size layouts hold on any
// screen resolution.

#include <QFont>
#include <QString>
#include <QStringList>

namespace app {

/// The windows' font, "MS Sans Serif" 11 px where the system has it
/// (Windows); elsewhere Liberation Sans (Arial's metrics), 11 px.
inline QFont FormFont(bool bold = false)
{
    QFont font;
#if defined(_WIN32)
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
#else
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
#endif
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

/// The report's font: Courier New 16 px, Liberation Mono where it is missing.
inline QFont ReportFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(16);
    return font;
}

} // namespace app
