#pragma once
// Start-up of the window program: vesk-zrt [--config FILE] [--group] [RESULT_FILE | FOLDER].

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

namespace app {

/// What the command line asks for.
struct StartOptions {
    std::optional<QString> configFile; ///< --config FILE
    /// A result file, opened at start as if chosen in the dialog; a folder,
    /// listed in the group window.
    std::optional<QString> resultFile;
    bool group = false; ///< --group: the group window at start
    bool help = false;
    bool version = false;
    QString error; ///< not empty: the command line is wrong, and why
};

/// Reads the arguments (args[0] is the program).
StartOptions ParseArguments(const QStringList& args);

/// The text printed for --help.
QString UsageText();

/// The one sentence printed when the window cannot be opened: no display, or
/// the platform named in QT_QPA_PLATFORM (`platform`, may be empty) failed.
QString NoDisplayMessage(const QString& platform);

/// Installs Qt's Russian translations, so that the standard dialogs and
/// buttons speak the window's language. False when they are not installed.
bool LoadQtTranslations(QCoreApplication& app);

/// The whole program: start-up, the message loop until the main window is
/// closed, shut-down. --help and --version are answered before the GUI
/// starts. Returns the exit code: 2 for a wrong command line, 1 when no
/// display can be reached.
int RunProgram(int& argc, char** argv);

} // namespace app
