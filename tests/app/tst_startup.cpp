/*
 * Tests the command line and the start of the program at two levels. ParseArguments and
 * LoadQtTranslations are called directly in the test process, while the display and exit-code
 * cases launch the built executable and compare its standard error, standard output and exit code
 * in full. Both table-driven tests take their rows from the matching _data slot, which Qt Test
 * runs first. The launched cases build a new environment for each row, so the outcome does not
 * hang on the desktop session the tests run in.
 */
#include "app/startup.h"
#include "version/version.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace app;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void russianTranslations();
    void withoutDisplay_data();
    void withoutDisplay();
};

void TestStartup::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("config"); // "-": none
    QTest::addColumn<QString>("file"); // "-": none
    QTest::addColumn<bool>("wrong");

    QTest::newRow("nothing") << QStringList{} << "-"
                             << "-" << false;
    QTest::newRow("a file") << QStringList{"Data/demo.cry"} << "-"
                            << "Data/demo.cry" << false;
    QTest::newRow("config and file") << QStringList{"--config", "k.ini", "a.cry"} << "k.ini"
                                     << "a.cry" << false;
    QTest::newRow("config with =") << QStringList{"--config=k.ini"} << "k.ini"
                                   << "-" << false;
    QTest::newRow("file before config") << QStringList{"a.cry", "--config", "k.ini"} << "k.ini"
                                        << "a.cry" << false;
    // After "--" a name with leading dashes is a file and no longer an option.
    QTest::newRow("file after --") << QStringList{"--", "--odd.cry"} << "-"
                                   << "--odd.cry" << false;
    QTest::newRow("config without file name") << QStringList{"--config"} << "-"
                                              << "-" << true;
    QTest::newRow("config empty") << QStringList{"--config="} << ""
                                  << "-" << true;
    QTest::newRow("two files") << QStringList{"a.cry", "b.cry"} << "-"
                               << "a.cry" << true;
    QTest::newRow("unknown option") << QStringList{"--colour"} << "-"
                                    << "-" << true;
}

void TestStartup::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, config);
    QFETCH(QString, file);
    QFETCH(bool, wrong);

    // A program name goes in front, as in QCoreApplication::arguments(), so the row's own
    // arguments begin at index 1.
    const StartOptions options = ParseArguments(QStringList{"vesk-zrt"} + args);
    QCOMPARE(!options.error.isEmpty(), wrong);
    // What the options hold beside an error is left open: such rows end here and their config and
    // file columns are not compared.
    if (wrong)
        return;
    // An absent value becomes "-", which keeps it apart from an empty one: for {"Data/demo.cry"}
    // configFile is nullopt and compares as "-".
    QCOMPARE(options.configFile.value_or("-"), config);
    QCOMPARE(options.resultFile.value_or("-"), file);
}

void TestStartup::russianTranslations()
{
    // The standard dialogs speak the window's language.
    QVERIFY(LoadQtTranslations(*qApp));
    // The lookup goes by Qt's own context and source text, so it succeeds only with a Russian Qt
    // catalogue installed by the call above.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Открыть"));
}

void TestStartup::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << UsageText() << QString();
    // With DISPLAY removed xcb could not connect, so this row passes only if the help is answered
    // without opening a display.
    QTest::newRow("-h beside a Qt option")
        << QStringList{"-platform", "xcb", "-h"} << QString() << 0 << UsageText() << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QString() << 0
                               << QStringLiteral("vesk-zrt %1\n").arg(QLatin1String(vesk::kVersion))
                               << QString();
#if !defined(_WIN32) // Windows always has its display
    const QString noDisplay = QStringLiteral("vesk-zrt: cannot open the window: no display could be reached "
                                             "(is DISPLAY or WAYLAND_DISPLAY set?).\n");
    QTest::newRow("no display") << QStringList{} << QString() << 1 << QString() << noDisplay;
    QTest::newRow("a file, no display") << QStringList{"a.cry"} << QString() << 1 << QString() << noDisplay;
#endif
#if !defined(_WIN32) // there a failed start ends in abort(), which shows a message box
    QTest::newRow("no such platform")
        << QStringList{} << "nosuch" << 1 << QString()
        << "vesk-zrt: cannot open the window: the display platform \"nosuch\" could not be started.\n";
#endif
    // The offscreen platform needs no display, so nothing but the arguments can fail here. Exit
    // code 2 sets a usage error apart from a failed start, which gives 1.
    QTest::newRow("usage error") << QStringList{"a.cry", "b.cry"} << "offscreen" << 2 << QString()
                                 << "vesk-zrt: only one result file can be opened\n"
                                    "Usage: vesk-zrt [--config FILE] [--group] [RESULT_FILE | FOLDER]\n"
                                    "Run 'vesk-zrt --help' for the options.\n";
}

// The real program, started as from a console without a graphical session.
void TestStartup::withoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QString, platform);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The child inherits the environment less three variables: library paths still reach it, the
    // tester's graphical session does not.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Declared before the process and so destroyed after it: the child has the folder for its
    // whole run.
    const QTemporaryDir runtimeDir; // else Qt warns about its absence
    QVERIFY(runtimeDir.isValid());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESK_BIN_DIR "/vesk-zrt"), args);
    // Has to come before the reads, since the output is complete only once the process has ended.
    // The limit of 30 seconds keeps a hanging child from blocking the run.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // QCOMPARE leaves the function at the first mismatch. With standard error first, a failure
    // shows the child's own message and not a bare exit code.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.exitCode(), exitCode);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
