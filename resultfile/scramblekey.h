#pragma once
// The one setting: ScrambleKey, nine lowercase letters shared with the test
// program that writes the result files. It is never printed or shown.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace resultfile {

/// A validated key, or the reason there is none. Holding an invalid key is
/// not an error; using it is (every Open then fails with the reason).
class ScrambleKey {
public:
    static constexpr qsizetype kLength = 9;

    /// A key from its letters; invalid (with a message naming `origin`)
    /// unless it is exactly nine letters a-z.
    static ScrambleKey fromText(const QByteArray& letters, const QString& origin);
    /// An invalid key that fails with `message`.
    static ScrambleKey failing(const QString& message);

    bool isValid() const { return error_.isEmpty(); }
    /// The message a use of an invalid key raises.
    const QString& error() const { return error_; }
    /// The nine letters; throws ConfigError when the key is invalid.
    const QByteArray& letters() const;
    /// Where a valid key was read (the INI file), as given to fromText.
    const QString& origin() const { return origin_; }

private:
    QByteArray letters_;
    QString origin_;
    QString error_;
};

/// The INI files looked at, in order: `configFile` alone when given; else
/// vesk-zrt.ini in `exeDir`, then vesk-zrt/vesk-zrt.ini in the user's
/// configuration folder, then in each system-wide one (XDG_CONFIG_DIRS,
/// /etc/xdg by default). The first file that exists is used.
QStringList ConfigCandidates(const std::optional<QString>& configFile, const QString& exeDir);

/// What --config names, in both programs' help.
inline constexpr char kConfigOptionHelp[] = "the INI file that holds ScrambleKey";

/// Reads ScrambleKey from the first existing candidate. A --config file that
/// does not exist, a missing key and a malformed key give an invalid key whose
/// message says which setting and where; the key's value never appears in it.
ScrambleKey LoadScrambleKey(const std::optional<QString>& configFile, const QString& exeDir);

} // namespace resultfile
