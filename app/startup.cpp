#include "startup.h"

#include "errorbox.h"
#include "taboutbox.h"
#include "tform1.h"

#include "resultfile/numbers.h"
#include "resultfile/scramblekey.h"
#include "version/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

namespace app {

QString UsageText()
{
    return QStringLiteral("Usage: vesk-zrt [--config FILE] [RESULT_FILE]\n"
                          "\n"
                          "  RESULT_FILE    a result file to open at start\n"
                          "  --config FILE  INI file with ScrambleKey (default: vesk-zrt.ini beside\n"
                          "                 the program, then vesk-zrt/vesk-zrt.ini in the user's\n"
                          "                 configuration folder, then in the system's (/etc/xdg))\n"
                          "  -h, --help     this text\n"
                          "  -v, --version  the version\n");
}

StartOptions ParseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({config, help, version});

    StartOptions options;
    if (!parser.parse(args)) {
        options.error = parser.errorText();
        return options;
    }
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    if (parser.isSet(config)) {
        options.configFile = parser.value(config);
        if (options.configFile->isEmpty())
            options.error = QStringLiteral("--config needs a file name");
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        options.error = QStringLiteral("only one result file can be opened");
    else if (files.size() == 1)
        options.resultFile = files.front();
    return options;
}

bool LoadQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int RunProgram(int& argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-zrt"));
    QCoreApplication::setApplicationVersion(QLatin1String(vesk::kVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vesk/appicon.png")));
    LoadQtTranslations(application);

    const StartOptions options = ParseArguments(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "vesk-zrt: " << options.error << "\n" << UsageText();
        return 2;
    }
    if (options.help) {
        QTextStream(stdout) << UsageText();
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << "vesk-zrt " << vesk::kVersion << "\n";
        return 0;
    }

    resultfile::TakeRegionalDecimalSeparator();

    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(options.configFile, QCoreApplication::applicationDirPath());
    TForm1 form(key);
    TAboutBox about;
    form.show();
    if (options.resultFile) {
        // Once the loop runs and the window shows, as a choice in the dialog
        // would come; the dialog hands over full paths.
        const QString path = QFileInfo(*options.resultFile).absoluteFilePath();
        QTimer::singleShot(
            0, &form, [&form, path] { RunHandler([&form, path] { form.openChosenFile(path); }); });
    }
    return QApplication::exec();
}

} // namespace app
