// The writes on a real case-insensitive file system without a swap, a
// no-replace rename or hard links: exFAT, as on USB sticks, mounted through
// FUSE on a loop device. Skipped where the machine cannot mount one (not
// root, no /dev/fuse, no loop device, no exfat-fuse).
#if defined(_WIN32)
#include <QTest>

class TestExfat : public QObject {
    Q_OBJECT
private slots:
    void posixOnly() { QSKIP("the exFAT image is mounted through Linux's FUSE"); }
};
#else
#include "clirun.h"
#include "fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <unistd.h>

namespace {

QByteArray resultNamed(const QByteArray& name, int variant)
{
    QList<QByteArray> lines = fixtures::validLines();
    lines[2] = name;
    lines[1] = "Subject " + QByteArray::number(variant);
    return fixtures::joinLines(lines);
}

// Runs a tool; its output on failure, empty on success.
QString run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return {};
}

} // namespace

class TestExfat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void inputsKeptWhateverTheCase();
    void replacesWithoutSwap();
    void concurrentPlainExports();

private:
    fixtures::CliRun cli(const QStringList& args) const
    {
        return fixtures::runCli(QStringList{"--config", ini} + args);
    }
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir root;
    QString image, mountPoint, loop, ini, dir;
    bool mounted = false;
};

void TestExfat::initTestCase()
{
    if (geteuid() != 0 || !QFile::exists("/dev/fuse"))
        QSKIP("mounting needs root and /dev/fuse");
    QVERIFY(root.isValid());
    image = root.filePath("stick.img");
    mountPoint = root.filePath("stick");
    ini = root.filePath("k.ini");
    QVERIFY(fixtures::writeIni(ini));
    QVERIFY(QDir().mkpath(mountPoint));
    {
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(32 << 20));
    }
    QByteArray device;
    for (const QString& error :
        {run("mkfs.exfat", {image}), run("losetup", {"-f", "--show", image}, &device)})
        if (!error.isEmpty())
            QSKIP(qPrintable("no exFAT here: " + error));
    loop = QString::fromLocal8Bit(device);
    if (const QString error = run("mount.exfat-fuse", {loop, mountPoint}); !error.isEmpty())
        QSKIP(qPrintable("no exFAT here: " + error));
    mounted = true;
}

void TestExfat::cleanupTestCase()
{
    if (mounted)
        run("umount", {mountPoint});
    if (!loop.isEmpty())
        run("losetup", {"-d", loop});
}

void TestExfat::init()
{
    dir = mountPoint + "/d";
    QVERIFY(QDir(dir).removeRecursively());
    QVERIFY(QDir().mkpath(dir));
}

// regression: `export DIR -d DIR --force` replaced the input "ivanov zrt.txt"
// with another input's report "Ivanov ZRT.txt" and said "ok"; `-o` in another
// case did the same to a single command's input.
void TestExfat::inputsKeptWhateverTheCase()
{
    const QByteArray input = fixtures::scramble(resultNamed("Petrov", 1));
    QVERIFY(fixtures::writeResultFile(dir + "/ivanov zrt.txt", resultNamed("Petrov", 1)));
    QVERIFY(fixtures::writeResultFile(dir + "/b.cry", resultNamed("Ivanov", 2)));

    const fixtures::CliRun r = cli({"export", dir, "-d", dir, "--force"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, "1 exported, 1 failed\n");
    QVERIFY2(r.err.contains(("vesk-zrt-cli: " + dir + "/b.cry: " + dir
                 + "/Ivanov ZRT.txt — входной файл этого же задания; он не заменяется.")
                                .toUtf8()),
        r.err.constData());
    QCOMPARE(fixtures::readFile(dir + "/ivanov zrt.txt"), input);

    const fixtures::CliRun single = cli({"report", dir + "/b.cry", "-o", dir + "/B.CRY"});
    QCOMPARE(single.exitCode, 1);
    QCOMPARE(entries(dir), (QStringList{"Petrov ZRT.gif", "Petrov ZRT.txt", "b.cry", "ivanov zrt.txt"}));
    QCOMPARE(fixtures::readFile(dir + "/b.cry"), fixtures::scramble(resultNamed("Ivanov", 2)));
}

// Without RENAME_EXCHANGE the old files are moved aside and the new ones put
// in; a plain run refuses what exists whatever its case; nothing hidden stays.
void TestExfat::replacesWithoutSwap()
{
    QVERIFY(QDir().mkpath(dir + "/in"));
    QVERIFY(fixtures::writeResultFile(dir + "/in/a.cry", resultNamed("A", 1)));
    QCOMPARE(cli({"export", dir + "/in", "-d", dir}).exitCode, 0);
    const QByteArray first = fixtures::readFile(dir + "/A ZRT.txt");
    QVERIFY(fixtures::writeResultFile(dir + "/in/a.cry", resultNamed("a", 2)));

    const fixtures::CliRun plain = cli({"export", dir + "/in", "-d", dir});
    QCOMPARE(plain.exitCode, 1);
    QCOMPARE(fixtures::readFile(dir + "/A ZRT.txt"), first);

    const fixtures::CliRun forced = cli({"export", dir + "/in", "-d", dir, "--force"});
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(forced.out, "1 exported, 0 failed\n");
    // The new name's own case: the old "A ZRT.txt" is replaced by "a ZRT.txt".
    QCOMPARE(entries(dir), (QStringList{"a ZRT.gif", "a ZRT.txt", "in"}));
    QVERIFY(fixtures::readFile(dir + "/a ZRT.txt") != first);
}

// regression: with no no-replace rename and no hard links, two plain runs at
// once deleted each other's reports ("look, then rename" raced) and both said
// "ok". The folder's lock makes them take turns: every name is written once,
// its pair whole from one run, and the other run fails it as existing.
void TestExfat::concurrentPlainExports()
{
    constexpr int kNames = 40;
    for (int run : {1, 2}) {
        QVERIFY(QDir().mkpath(root.filePath(QString("in%1").arg(run))));
        for (int i = 0; i < kNames; ++i)
            QVERIFY(fixtures::writeResultFile(root.filePath(QString("in%1/%2.cry").arg(run).arg(i)),
                resultNamed("N" + QByteArray::number(i), run)));
    }
    fixtures::CliRun runs[2];
    std::thread one([&] { runs[0] = cli({"export", root.filePath("in1"), "-d", dir}); });
    std::thread two([&] { runs[1] = cli({"export", root.filePath("in2"), "-d", dir}); });
    one.join();
    two.join();
    int exported = 0;
    for (const fixtures::CliRun& r : runs)
        exported += r.out.split(' ').value(0).toInt();
    QCOMPARE(exported, kNames);
    QCOMPARE(entries(dir).size(), 2 * kNames);
    for (int i = 0; i < kNames; ++i) {
        const QByteArray txt = fixtures::readFile(dir + QString("/N%1 ZRT.txt").arg(i));
        QVERIFY2(txt.contains("Subject 1") != txt.contains("Subject 2"), txt.constData());
    }
}

#endif

QTEST_GUILESS_MAIN(TestExfat)
#include "tst_exfat.moc"
