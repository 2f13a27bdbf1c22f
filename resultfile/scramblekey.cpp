#include "scramblekey.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace resultfile {

namespace {
constexpr char kSettingName[] = "ScrambleKey";
constexpr char kIniName[] = "vesk-zrt.ini";

// How often the INI file sets the key at its top level (before any section or
// in [General]). QSettings silently keeps the last of several, so a file with
// two is as ambiguous as a malformed key.
int keyLineCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    bool topLevel = true;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('['))
            topLevel = line.startsWith("[General]");
        else if (topLevel && line.contains('=') && line.left(line.indexOf('=')).trimmed() == kSettingName)
            ++count;
    }
    return count;
}
} // namespace

ScrambleKey ScrambleKey::fromText(const QByteArray& letters, const QString& origin)
{
    const bool valid = letters.size() == kLength
        && std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!valid)
        return failing(QString::fromUtf8(msg::kKeyInvalid).arg(QDir::toNativeSeparators(origin)));
    ScrambleKey key;
    key.letters_ = letters;
    key.origin_ = origin;
    return key;
}

ScrambleKey ScrambleKey::failing(const QString& message)
{
    ScrambleKey key;
    key.error_ = message;
    return key;
}

const QByteArray& ScrambleKey::letters() const
{
    if (!isValid())
        throw ConfigError(error_);
    return letters_;
}

QStringList ConfigCandidates(const std::optional<QString>& configFile, const QString& exeDir)
{
    if (configFile)
        return {*configFile};
    QStringList candidates{QDir(exeDir).filePath(QLatin1String(kIniName))};
    const QString inFolder = QStringLiteral("vesk-zrt/") + QLatin1String(kIniName);
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!userDir.isEmpty())
        candidates << QDir(userDir).filePath(inFolder);
    // Then the machine's own folders (/etc/xdg, C:\ProgramData), where an
    // administrator puts the key for every user; the user's folder heads this
    // list too. On Windows Qt adds the program's folder and its "data" below
    // it, which is Data\ there, the result files' folder: a key is never taken
    // from inside the program's folder but beside the program, as above.
    QStringList programDirs{exeDir};
    if (QCoreApplication::instance())
        programDirs << QCoreApplication::applicationDirPath();
    const auto insideProgram = [&](const QString& dir) {
        const QString clean = QDir::cleanPath(dir) + u'/';
        return std::any_of(programDirs.cbegin(), programDirs.cend(), [&](const QString& program) {
            return !program.isEmpty() && clean.startsWith(QDir::cleanPath(program) + u'/');
        });
    };
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        if (dir != userDir && !insideProgram(dir))
            candidates << QDir(dir).filePath(inFolder);
    candidates.removeDuplicates();
    return candidates;
}

ScrambleKey LoadScrambleKey(const std::optional<QString>& configFile, const QString& exeDir)
{
    const QStringList candidates = ConfigCandidates(configFile, exeDir);
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        const QString shown = QDir::toNativeSeparators(path);
        if (!info.isFile() || !info.isReadable())
            return ScrambleKey::failing(QString::fromUtf8(msg::kConfigUnreadable).arg(shown));
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            return ScrambleKey::failing(QString::fromUtf8(msg::kConfigUnreadable).arg(shown));
        const QVariant value = settings.value(QLatin1String(kSettingName));
        if (!value.isValid())
            return ScrambleKey::failing(QString::fromUtf8(msg::kKeyMissing).arg(shown));
        if (keyLineCount(path) > 1)
            return ScrambleKey::failing(QString::fromUtf8(msg::kKeyInvalid).arg(shown));
        // A list (the value held a comma) is as wrong as any other malformed key.
        const QByteArray letters
            = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray("!");
        return ScrambleKey::fromText(letters, path);
    }
    if (configFile)
        return ScrambleKey::failing(
            QString::fromUtf8(msg::kConfigMissing).arg(QDir::toNativeSeparators(*configFile)));
    QStringList shown;
    for (const QString& path : candidates)
        shown << QDir::toNativeSeparators(path);
    return ScrambleKey::failing(QString::fromUtf8(msg::kNoConfig).arg(shown.join(QStringLiteral("; "))));
}

} // namespace resultfile
