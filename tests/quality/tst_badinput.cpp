// Bad input at the command line, through the real executable: every case ends
// with exit code 1 and its message on standard error, never with a signal, and
// leaves the folder as it was (no output, no temporary file, nothing changed).
//
// The table is two lists: the commands that read a result file, and the bad
// inputs. Every input runs through every command; a new command that opens
// result files is one line in commands().
//
// A batch command (export) reports a file that fails as a progress line and
// "PATH: MESSAGE", with the count on standard output, and goes on; it fails
// on the configuration as the others do, before any file. The summary lists
// the file as "PATH: MESSAGE" too and writes a table without its row.
#include "clirun.h"
#include "fixtures.h"

#include "files/usertext.h"
#include "resultfile/codepage.h"
#include "resultfile/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// A command line; {in} is the result file, {out} the output it would write,
// {outdir} an existing, empty output folder.
struct Command {
    const char* name;
    QStringList args;
    bool batch = false;
    /// What a batch command writes to standard output when its one file fails.
    QByteArray batchOut = "0 exported, 1 failed\n";
    /// Whether it shows a progress line before the failure.
    bool progress = true;
};

const QList<Command>& commands()
{
    static const QList<Command> list{
        {"report",
            {QStringLiteral("report"), QStringLiteral("{in}"), QStringLiteral("-o"),
                QStringLiteral("{out}")}},
        {"report to stdout", {QStringLiteral("report"), QStringLiteral("{in}")}},
        {"chart",
            {QStringLiteral("chart"), QStringLiteral("{in}"), QStringLiteral("-o"), QStringLiteral("{out}")}},
        {"export",
            {QStringLiteral("export"), QStringLiteral("{in}"), QStringLiteral("-d"),
                QStringLiteral("{outdir}")},
            true},
        {"pdf",
            {QStringLiteral("pdf"), QStringLiteral("{in}"), QStringLiteral("-o"), QStringLiteral("{out}")}},
        {"summary to stdout",
            {QStringLiteral("summary"), QStringLiteral("{in}"), QStringLiteral("-o"), QStringLiteral("-")},
            true,
            "\xEF\xBB\xBF"
            "file,result_name,subject,norm,mean,sd,t1_np,t1_nm,t1_nadd,t2_np,t2_nm,t2_nadd,t3_np,t3_nm,"
            "t3_nadd,t4_np,t4_nm,t4_nadd,t5_np,t5_nm,t5_nadd,below_band,above_band,below_count,above_"
            "count\r\n",
            false},
    };
    return list;
}

enum class Input {
    Scrambled, ///< content is the decoded text, written scrambled with the test key
    Raw, ///< content is the file's bytes
    Folder, ///< the result file is a folder
    Unreadable, ///< a valid file without read permission
    Huge, ///< 100 MB (sparse)
};

enum class Config {
    Good, ///< --config with the test key
    Custom, ///< --config with `ini` as the file's text
    Folder, ///< --config naming a folder
    Missing, ///< --config naming a file that does not exist
    None, ///< no --config and no INI file in any default place
};

// message: the text after "vesk-zrt-cli: "; {in}, {ini}, {bin}, {xdg} and
// {sys} are the result file, the INI file, the program's folder, the user's
// configuration folder and the system's.
struct BadInput {
    const char* name;
    Input input;
    QByteArray content;
    Config config;
    QByteArray ini;
    QString message;
    QString batchMessage = {}; ///< a batch command's message, when it differs
    QString cause = {}; ///< the second line printed, when there is one (never after batchMessage)
};

QByteArray withLine(int index, const QByteArray& text)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[index] = text;
    return fixtures::joinLines(lines);
}

QByteArray randomBytes()
{
    QByteArray bytes(qsizetype{64} * 1024, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& c : bytes)
        c = static_cast<char>(gen.bounded(256));
    return bytes;
}

// The mean's line of a raw file as the failure quotes it, found by hand: the
// bytes unscrambled, cut at CR LF pairs, shown from Windows-1251.
QString meanLineOf(const QByteArray& raw)
{
    const QByteArray decoded = fixtures::scramble(raw);
    qsizetype from = 0;
    for (int line = 0; line < 10; ++line) {
        const qsizetype at = decoded.indexOf("\r\n", from);
        if (at < 0)
            return {};
        from = at + 2;
    }
    const qsizetype end = decoded.indexOf("\r\n", from);
    return resultfile::fromCp1251(decoded.mid(from, end < 0 ? -1 : end - from).left(4096))
        .replace(QChar(0), QChar(0xFFFD));
}

const QList<BadInput>& badInputs()
{
    static const QList<BadInput> list = [] {
        const QString notFloat = QStringLiteral("'%1' is not a valid floating point value.");
        const QString notInteger = QStringLiteral("'%1' is not a valid integer value.");
        const QString cannotOpen = QStringLiteral("Cannot open file {in}.");
        const QByteArray ok = fixtures::joinLines(fixtures::validLines());
        const QByteArray random = randomBytes();
        const QByteArray wrongKey = fixtures::scramble(ok, "otherkeyz");
        const QString notResult
            = QString::fromUtf8(resultfile::msg::kCauseNotResult).arg(QStringLiteral("{ini}"));
        const QString taskRows = QString::fromUtf8(resultfile::msg::kCauseTaskRows);
        return QList<BadInput>{
            // The result file.
            {"empty file", Input::Scrambled, {}, Config::Good, {}, notFloat.arg(QString()), {}, notResult},
            {"random bytes", Input::Raw, random, Config::Good, {}, notFloat.arg(meanLineOf(random)), {},
                notResult},
            // A good file scrambled with another key reads like a file of another kind.
            {"another key", Input::Raw, wrongKey, Config::Good, {}, notFloat.arg(meanLineOf(wrongKey)), {},
                notResult},
            {"100 MB file", Input::Huge, {}, Config::Good, {}, QStringLiteral("Text exceeds memo capacity.")},
            // A batch command takes a folder for one of result files.
            {"a folder", Input::Folder, {}, Config::Good, {}, cannotOpen,
                QStringLiteral("В {in} нет файлов результатов (*.txt, *.cry)"),
                files::ReadErrorCause(EISDIR)},
            {"unreadable file", Input::Unreadable, ok, Config::Good, {}, cannotOpen, {},
                files::ReadErrorCause(EACCES)},
            {"only 11 lines", Input::Scrambled, fixtures::joinLines(fixtures::validLines().mid(0, 11)),
                Config::Good, {}, notFloat.arg(QString()), {}, notResult},
            {"tab in the mean", Input::Scrambled, withLine(10, "17.5\t"), Config::Good, {},
                notFloat.arg(QStringLiteral("17.5\t")), {}, notResult},
            {"tab in N+", Input::Scrambled, withLine(15, fixtures::taskRow(1, "\t15", "2", "1")),
                Config::Good, {}, notFloat.arg(QStringLiteral("  \t15")), {}, taskRows},
            {"tab in N-", Input::Scrambled, withLine(17, fixtures::taskRow(3, "21", "\t0", "2")),
                Config::Good, {}, notInteger.arg(QStringLiteral("   \t0")), {}, taskRows},
            // The configuration.
            {"broken config: short key", Input::Scrambled, ok, Config::Custom, "[General]\nScrambleKey=abc\n",
                QStringLiteral(
                    "Неверный ключ дешифровки ScrambleKey в файле настроек {ini}: нужно ровно 9 строчных "
                    "латинских букв a-z.")},
            {"broken config: key with a comma", Input::Scrambled, ok, Config::Custom,
                "[General]\nScrambleKey=abcd,efgh\n",
                QStringLiteral(
                    "Неверный ключ дешифровки ScrambleKey в файле настроек {ini}: нужно ровно 9 строчных "
                    "латинских букв a-z.")},
            {"broken config: no key", Input::Scrambled, ok, Config::Custom,
                "[General]\nScrambleKy=testkeyab\n",
                QStringLiteral("Не задан ключ дешифровки ScrambleKey в файле настроек {ini}.")},
            {"broken config: binary", Input::Scrambled, ok, Config::Custom, random.left(512),
                QStringLiteral("Не задан ключ дешифровки ScrambleKey в файле настроек {ini}.")},
            {"broken config: a folder", Input::Scrambled, ok, Config::Folder, {},
                QStringLiteral("Файл настроек {ini} не удаётся прочитать.")},
            {"missing config", Input::Scrambled, ok, Config::Missing, {},
                QStringLiteral("Файл настроек {ini} не найден.")},
            {"no config anywhere", Input::Scrambled, ok, Config::None, {},
                // ")" takes no ".".
                QStringLiteral(
                    "Не задан ключ дешифровки ScrambleKey: файл настроек vesk-zrt.ini не найден (искали: "
                    "{bin}/vesk-zrt.ini; {xdg}/vesk-zrt/vesk-zrt.ini; {sys}/vesk-zrt/vesk-zrt.ini)")},
        };
    }();
    return list;
}

// Every file below `root` with its size and, when small, its bytes.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray state = QByteArray::number(info.size()) + (info.isDir() ? "/" : "");
        QFile file(path);
        if (info.isFile() && info.size() < qint64{1024} * 1024 && file.open(QIODevice::ReadOnly))
            state += file.readAll();
        files.insert(QDir(root).relativeFilePath(path), state);
    }
    return files;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badInput_data();
    void badInput();

private:
    std::unique_ptr<QTemporaryDir> binDir_;
    QString program_;
};

// A copy of the program in a folder of its own, so that no vesk-zrt.ini sits
// beside it.
void TestBadInput::initTestCase()
{
    binDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(binDir_->isValid());
    program_ = fixtures::copyCli(binDir_->path());
    QVERIFY(!program_.isEmpty());
    // Open to everyone: the unreadable case runs it as another user when we are root.
    QVERIFY(QFile::setPermissions(program_,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
            | QFile::ReadGroup | QFile::ExeGroup));
    QVERIFY(QFile::setPermissions(binDir_->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
            | QFile::ReadGroup | QFile::ExeGroup));
}

void TestBadInput::badInput_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("input");
    for (int c = 0; c < commands().size(); ++c) {
        const Command& cmd = commands()[c];
        for (int i = 0; i < badInputs().size(); ++i) {
            const BadInput& bad = badInputs()[i];
            QTest::addRow("%s: %s", cmd.name, bad.name) << c << i;
        }
    }
}

void TestBadInput::badInput()
{
    QFETCH(int, command);
    QFETCH(int, input);
    const Command& cmd = commands()[command];
    const BadInput& bad = badInputs()[input];
#if defined(_WIN32)
    if (bad.config == Config::None)
        QSKIP("the places searched are XDG folders here; Windows' known folders cannot be redirected");
#endif

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.cry"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString outdir = dir.filePath(QStringLiteral("outdir"));
    QVERIFY(QDir().mkdir(outdir));
    QString ini = dir.filePath(QStringLiteral("test.ini"));

    switch (bad.input) {
    case Input::Scrambled:
    case Input::Unreadable:
        QVERIFY(fixtures::writeResultFile(in, bad.content));
        break;
    case Input::Raw: {
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bad.content) == bad.content.size());
        break;
    }
    case Input::Folder:
        QVERIFY(QDir().mkdir(in));
        break;
    case Input::Huge: {
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(100'000'000));
        break;
    }
    }

    QStringList args;
    switch (bad.config) {
    case Config::Good:
        QVERIFY(fixtures::writeIni(ini));
        break;
    case Config::Custom: {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bad.ini) == bad.ini.size());
        break;
    }
    case Config::Folder:
        ini = dir.filePath(QStringLiteral("conf.d"));
        QVERIFY(QDir().mkdir(ini));
        break;
    case Config::Missing:
        ini = dir.filePath(QStringLiteral("none.ini"));
        break;
    case Config::None:
        break;
    }
    if (bad.config != Config::None)
        args << QStringLiteral("--config") << ini;
    for (QString a : cmd.args)
        args << a.replace(QLatin1String("{in}"), in)
                    .replace(QLatin1String("{outdir}"), outdir)
                    .replace(QLatin1String("{out}"), out);

    QProcess p;
    // An empty user configuration folder, whatever the machine has, and a
    // runtime folder of the program's user, without which Qt warns on stderr.
    const QString xdg = dir.filePath(QStringLiteral("xdg"));
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);
    const QString sys = dir.filePath(QStringLiteral("xdg-system"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), sys);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    if (bad.input == Input::Unreadable) {
#if defined(_WIN32)
        QSKIP("a file its owner cannot read needs POSIX permission bits");
#else
        QVERIFY(QFile::setPermissions(in, QFileDevice::WriteOwner));
        if (geteuid() == 0) {
            // Root reads everything: the program runs as nobody, who can
            // still reach the folder and the INI file but not the result file.
            QVERIFY(QFile::setPermissions(dir.path(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            QVERIFY(chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534) == 0);
            p.setChildProcessModifier([] {
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(125);
            });
        }
#endif
    }

    const QMap<QString, QByteArray> before = snapshot(dir.path());
    p.start(program_, args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // not a signal
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const bool perFile = cmd.batch && bad.config == Config::Good;
    const bool batchOwn = perFile && !bad.batchMessage.isEmpty();
    QString message = batchOwn ? bad.batchMessage : bad.message;
    // The cause on the line below, after a one-file command's message as after a batch's file line.
    if (!bad.cause.isEmpty() && !batchOwn)
        message += QStringLiteral("\nvesk-zrt-cli: ") + bad.cause;
    const QString shownIn = QDir::toNativeSeparators(in);
    message.replace(QLatin1String("{in}"), shownIn)
        .replace(QLatin1String("{ini}"), QDir::toNativeSeparators(ini))
        .replace(QLatin1String("{bin}"), binDir_->path())
        .replace(QLatin1String("{xdg}"), xdg)
        .replace(QLatin1String("{sys}"), sys);
    if (perFile) {
        const QString progress = cmd.progress ? QStringLiteral("[1/1] FAILED %1\n").arg(shownIn) : QString();
        QCOMPARE(err, progress + QStringLiteral("vesk-zrt-cli: %1: %2\n").arg(shownIn, message));
        QCOMPARE(p.readAllStandardOutput(), cmd.batchOut);
    } else {
        QCOMPARE(err, QStringLiteral("vesk-zrt-cli: ") + message + QLatin1Char('\n'));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(snapshot(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
