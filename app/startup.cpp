/*
 * Takes the window program from its command line to the end of its event loop. RunProgram reads
 * the arguments twice: before QApplication exists, for --help and --version alone, and again once
 * Qt has removed its own options, for errors and everything else. While QApplication is being
 * constructed, a message handler shares guiStarting, previousHandler and heldMessages with
 * RunProgram to hold Qt's messages back. The windows are then built, and opening a file or folder
 * is queued for the running loop.
 */
#include "startup.h"

#include "errorbox.h"
#include "grouplauncher.h"
#include "taboutbox.h"
#include "tform1.h"

#include "platform/console.h"
#include "platform/fonts.h"
#include "resultfile/numbers.h"
#include "resultfile/scramblekey.h"
#include "version/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <tuple>

namespace app {

QString UsageText()
{
    return QStringLiteral("Usage: vesk-zrt [--config FILE] [--group] [RESULT_FILE | FOLDER]\n"
                          "\n"
                          "The viewer of ZRT test results: opens RESULT_FILE, or the file chosen with\n"
                          "Open, and shows its report and task chart, which Save writes as text and GIF.\n"
                          "The group window lists a folder's result files as a table, exports them and\n"
                          "writes their summary table.\n"
                          "\n"
                          "Arguments:\n"
                          "  RESULT_FILE    a result file to open at start\n"
                          "  FOLDER         a folder of result files to list in the group window\n"
                          "\n"
                          "Options:\n"
                          "  --group        open the group window at start (with the folder of last time)\n"
                          "  --config FILE  ")
        + QLatin1String(resultfile::kConfigOptionHelp)
        + QStringLiteral(" (default: vesk-zrt.ini\n"
                         "                 beside the program, then vesk-zrt/vesk-zrt.ini in the user's\n"
                         "                 configuration folder, then in the system's (/etc/xdg))\n"
                         "  -h, --help     this text\n"
                         "  -v, --version  the version\n"
                         "\n"
                         "Exit codes:\n"
                         "  0  the window was closed\n"
                         "  1  no display to open the window on\n"
                         "  2  usage error: the command line is wrong\n"
                         "\n"
                         "The same work without a window: vesk-zrt-cli --help. The manual: man vesk-zrt.\n");
}

StartOptions ParseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    // Makes "-group" read as --group and not as the separate letters g, r, o, u and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption group(QStringLiteral("group"));
    parser.addOptions({config, help, version, group});

    StartOptions options;
    // Known even beside an unknown option: Qt's own (-platform, -style ...)
    // are not removed yet when the arguments are read before the GUI starts.
    const bool parsed = parser.parse(args);
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    // An unknown option ends the reading here, with group, configFile and resultFile left at their
    // defaults.
    if (!parsed) {
        options.error = parser.errorText();
        return options;
    }
    options.group = parser.isSet(group);
    if (parser.isSet(config)) {
        // An empty value, as in --config "", is an error, whereas an absent option leaves
        // configFile as nullopt.
        options.configFile = parser.value(config);
        if (options.configFile->isEmpty())
            options.error = QStringLiteral("--config needs a file name");
    }
    // Checked last, so with two files and an empty --config the message about the files replaces
    // the earlier one.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        options.error = QStringLiteral("only one result file can be opened");
    else if (files.size() == 1)
        options.resultFile = files.front();
    return options;
}

bool LoadQtTranslations(QCoreApplication& app)
{
    // Parented to the application because installTranslator takes no ownership. One that fails to
    // load is deleted at once instead of staying until exit.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

namespace {

// While QApplication starts, Qt reports a display it cannot reach with a few
// warnings and then a fatal message about its platform plugins, and aborts.
// The warnings are held back; the fatal message becomes one plain sentence.
bool guiStarting = false;
QtMessageHandler previousHandler = nullptr;
// Type, category and text of each held message, in order of arrival. The category is a copy, since
// QMessageLogContext only points at its characters.
QList<std::tuple<QtMsgType, QByteArray, QString>> heldMessages;

// While guiStarting is set, a fatal message ends the process and other messages are queued for
// RunProgram to replay. After a fatal one the queue is never printed.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!guiStarting) {
        previousHandler(type, context, message);
        return;
    }
    if (type == QtFatalMsg) {
        QTextStream(stderr) << "vesk-zrt: " << NoDisplayMessage(qEnvironmentVariable("QT_QPA_PLATFORM"))
                            << "\n";
        // Returning from a fatal message would let Qt abort, so the process ends here with code 1,
        // without running static destructors. The temporary stream above has already written its
        // text out when its statement ended.
        std::_Exit(1);
    }
    heldMessages.append({type, QByteArray(context.category ? context.category : ""), message});
}

} // namespace

QString NoDisplayMessage(const QString& platform)
{
    // With QT_QPA_PLATFORM=foo the sentence names foo; an unset or empty variable leads to the
    // question about the display instead.
    if (!platform.isEmpty())
        return QStringLiteral("cannot open the window: the display platform \"%1\" could not be started.")
            .arg(platform);
    return QStringLiteral(
        "cannot open the window: no display could be reached (is DISPLAY or WAYLAND_DISPLAY set?).");
}

// argc is a reference because QApplication keeps referring to it and lowers it when it removes its
// own options from argv.
int RunProgram(int& argc, char** argv)
{
    // The same PDF bytes on every run, as the command line's.
    QHashSeed::setDeterministicGlobalSeed();
    // --help, --version and the messages: the same bytes on every system.
    platform::useBinaryStandardStreams();
    // --help and --version need no display, so they are answered first.
    const StartOptions early = ParseArguments(platform::commandLineArguments(argc, argv));
    if (early.help) {
        QTextStream(stdout) << UsageText();
        return 0;
    }
    if (early.version) {
        QTextStream(stdout) << "vesk-zrt " << vesk::kVersion << "\n";
        return 0;
    }

    // Set before the handler is installed: a message that arrives before previousHandler is
    // assigned is then held, not passed on through a null pointer.
    guiStarting = true;
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    guiStarting = false;
    qInstallMessageHandler(previousHandler);
    // Replayed in order now that the application object exists. File, line and function were not
    // kept, so the context carries only the category.
    for (const auto& [type, category, message] : std::as_const(heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        previousHandler(type, context, message);
    }
    heldMessages.clear();
    QCoreApplication::setApplicationName(QStringLiteral("vesk-zrt"));
    QCoreApplication::setApplicationVersion(QLatin1String(vesk::kVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vesk/appicon.png")));
    // The result is ignored: without the translations Qt's own texts stay in English and the
    // program carries on.
    LoadQtTranslations(application);
    // The chart's face from its own file, as the command line draws it.
    platform::loadDrawingFonts();

    const StartOptions options = ParseArguments(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "vesk-zrt: " << options.error
                            << "\nUsage: vesk-zrt [--config FILE] [--group] [RESULT_FILE | FOLDER]\n"
                               "Run 'vesk-zrt --help' for the options.\n";
        return 2;
    }
    resultfile::TakeRegionalDecimalSeparator();

    const resultfile::ScrambleKey key
        = resultfile::LoadScrambleKey(options.configFile, QCoreApplication::applicationDirPath());
    TForm1 form(key);
    // Locals are destroyed in reverse order, so about goes before its parent form, and the form
    // never tries to delete a child that lives on the stack.
    TAboutBox about(&form);
    form.setAboutBox(&about);
    auto* group = new GroupLauncher(&form, key); // the form owns it
    form.show();
    // isDir() asks the file system, so a name that does not exist takes the file branch and is
    // passed to openChosenFile.
    if (options.resultFile && QFileInfo(*options.resultFile).isDir()) {
        const QString folder = QFileInfo(*options.resultFile).absoluteFilePath();
        QTimer::singleShot(
            0, group, [group, folder] { RunHandler([group, folder] { group->show({folder}); }); });
    } else if (options.resultFile) {
        // Once the loop runs and the window shows, as a choice in the dialog
        // would come; the dialog hands over full paths.
        const QString path = QFileInfo(*options.resultFile).absoluteFilePath();
        // The path is captured by value because this block has ended by the time the timer fires;
        // form outlives the loop, so a reference is enough.
        QTimer::singleShot(
            0, &form, [&form, path] { RunHandler([&form, path] { form.openChosenFile(path); }); });
    }
    // A folder already opens the group window, so --group beside one queues nothing more. With
    // --group and a result file both calls are queued, the file's first.
    if (options.group && !(options.resultFile && QFileInfo(*options.resultFile).isDir()))
        QTimer::singleShot(0, group, [group] { RunHandler([group] { group->show({}); }); });
    return QApplication::exec();
}

} // namespace app
