/*
 * Checks where LoadScrambleKey looks for the ini file and which keys it accepts. A path given by
 * the caller is the sole candidate; otherwise the folder beside the program comes first, then the
 * user's folder, then the system folders in their listed order. The first file that exists
 * decides, even if its key is bad. Problems come back as an invalid ScrambleKey with an error
 * text, and letters() on such a key throws. init() rebuilds an empty folder tree before each test
 * and points the XDG variables into it.
 */
#include "fixtures.h"

#include "resultfile/errors.h"
#include "resultfile/scramblekey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using resultfile::LoadScrambleKey;
using resultfile::ScrambleKey;

class TestScrambleKey : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lookupOrder();
    void systemFoldersAfterTheUsers();
    void explicitConfigMissingHasNoFallback();
    void badKeys_data();
    void badKeys();
    void nothingFound();
    void noKeyInsideTheProgramsFolder();

private:
    QString exeDir() const { return dir.filePath(QStringLiteral("bin")); }
    // Must match the XDG_CONFIG_HOME value set in init(), with the folder and file name the lookup
    // adds.
    QString userIni() const { return dir.filePath(QStringLiteral("xdg/vesk-zrt/vesk-zrt.ini")); }
    // n is 1 or 2, the position of the folder in the XDG_CONFIG_DIRS list that init() sets.
    QString systemIni(int n) const
    {
        return dir.filePath(QStringLiteral("etc%1/vesk-zrt/vesk-zrt.ini").arg(n));
    }
    QTemporaryDir dir;
};

void TestScrambleKey::init()
{
#if defined(_WIN32)
    // The one test let through reads just the list of candidate paths and needs no redirected
    // folders.
    if (qstrcmp(QTest::currentTestFunction(), "noKeyInsideTheProgramsFolder") != 0)
        QSKIP("the user's and the system's folders here are XDG ones; Windows' known folders cannot be "
              "redirected");
#endif
    QVERIFY(dir.isValid());
    // Removes the whole folder, so no ini from an earlier test or data row can be found. It has to
    // come before the mkpath calls, which create the folder again.
    QDir(dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(exeDir()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("xdg/vesk-zrt"))));
    // The environment belongs to the process, so this must be set before a test calls
    // LoadScrambleKey; otherwise the real settings of the user running the tests could be found.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    // Two system folders, as XDG_CONFIG_DIRS may list; the user's is not one.
    qputenv("XDG_CONFIG_DIRS",
        (dir.filePath(QStringLiteral("etc1")) + u':' + dir.filePath(QStringLiteral("etc2"))).toLocal8Bit());
    for (int n : {1, 2})
        QVERIFY(QDir().mkpath(QFileInfo(systemIni(n)).path()));
}

void TestScrambleKey::lookupOrder()
{
    const QString beside = QDir(exeDir()).filePath(QStringLiteral("vesk-zrt.ini"));
    const QString given = dir.filePath(QStringLiteral("given.ini"));
    // Files are added from the last place searched to the first, so each new one has to win over
    // those already there.
    QVERIFY(fixtures::writeIni(userIni(), "ScrambleKey=useruserk"));
    QCOMPARE(LoadScrambleKey(std::nullopt, exeDir()).letters(), QByteArray("useruserk"));
    QVERIFY(fixtures::writeIni(beside, "ScrambleKey=besidekey"));
    QCOMPARE(LoadScrambleKey(std::nullopt, exeDir()).letters(), QByteArray("besidekey"));
    QVERIFY(fixtures::writeIni(given, "ScrambleKey=givenkeyx"));
    QCOMPARE(LoadScrambleKey(given, exeDir()).letters(), QByteArray("givenkeyx"));
    // The first file that exists is used, even when its key is wrong.
    QVERIFY(fixtures::writeIni(beside, "Other=1"));
    // The user's file still holds a good key at this point, so an invalid result proves that the
    // search did not go on to it.
    QVERIFY(!LoadScrambleKey(std::nullopt, exeDir()).isValid());
}

void TestScrambleKey::systemFoldersAfterTheUsers()
{
    // The second folder is filled first: its key is used while the first is empty and gives way
    // once that has a file.
    QVERIFY(fixtures::writeIni(systemIni(2), "ScrambleKey=secondsys"));
    QCOMPARE(LoadScrambleKey(std::nullopt, exeDir()).letters(), QByteArray("secondsys"));
    QVERIFY(fixtures::writeIni(systemIni(1), "ScrambleKey=firstsysk"));
    QCOMPARE(LoadScrambleKey(std::nullopt, exeDir()).letters(), QByteArray("firstsysk"));
    QVERIFY(fixtures::writeIni(userIni(), "ScrambleKey=useruserk"));
    QCOMPARE(LoadScrambleKey(std::nullopt, exeDir()).letters(), QByteArray("useruserk"));
    // With the user's file gone, the system folders decide again in the last check of this test.
    QVERIFY(QFile::remove(userIni()));
    // A --config file replaces every default place, the system's too.
    const QString given = dir.filePath(QStringLiteral("given.ini"));
    QVERIFY(fixtures::writeIni(given, "ScrambleKey=givenkeyx"));
    QCOMPARE(LoadScrambleKey(given, exeDir()).letters(), QByteArray("givenkeyx"));
    // A broken system file is reported by its place, not skipped.
    QVERIFY(fixtures::writeIni(systemIni(1), "ScrambleKey=short"));
    // The second system file still has a good key, so going on past the broken one would give a
    // valid result here.
    const ScrambleKey broken = LoadScrambleKey(std::nullopt, exeDir());
    QVERIFY(!broken.isValid());
    QVERIFY2(broken.error().contains(systemIni(1)), qPrintable(broken.error()));
}

void TestScrambleKey::explicitConfigMissingHasNoFallback()
{
    // An ini stands in the first default place, so falling back to it would show up as a different
    // result.
    QVERIFY(fixtures::writeIni(QDir(exeDir()).filePath(QStringLiteral("vesk-zrt.ini"))));
    const QString given = dir.filePath(QStringLiteral("nope.ini"));
    const ScrambleKey key = LoadScrambleKey(given, exeDir());
    QVERIFY(!key.isValid());
    QCOMPARE(key.error(), QStringLiteral("Файл настроек %1 не найден").arg(given));
    // The letters of an invalid key cannot be read: the call throws, so callers check isValid()
    // first or catch ConfigError.
    QVERIFY_THROWS_EXCEPTION(resultfile::ConfigError, key.letters());
}

void TestScrambleKey::badKeys_data()
{
    QTest::addColumn<QByteArray>("iniLine");
    QTest::addColumn<QString>("expectedStart");
    // A valid key is nine letters from a to z, given once. Everything else gets this text, except
    // an entry that is not there at all, which has its own.
    const QString invalid = QStringLiteral("Неверный ключ дешифровки ScrambleKey в файле настроек ");
    QTest::newRow("missing") << QByteArray("Other=abc")
                             << QStringLiteral("Не задан ключ дешифровки ScrambleKey");
    QTest::newRow("empty") << QByteArray("ScrambleKey=") << invalid;
    QTest::newRow("eight letters") << QByteArray("ScrambleKey=abcdefgh") << invalid;
    QTest::newRow("ten letters") << QByteArray("ScrambleKey=abcdefghij") << invalid;
    QTest::newRow("uppercase") << QByteArray("ScrambleKey=abcdEfghi") << invalid;
    QTest::newRow("digit") << QByteArray("ScrambleKey=abcd3fghi") << invalid;
    // Eight letters, but nine bytes in UTF-8, so a check of the byte count alone would let this
    // pass.
    QTest::newRow("non-ASCII") << QByteArray("ScrambleKey=abcdéfgh") << invalid;
    // QSettings reads an ini value with a comma as a list of strings, not as one string, so this
    // form needs its own row.
    QTest::newRow("list") << QByteArray("ScrambleKey=abcd,fghi") << invalid;
    // regression: QSettings took the last of two silently.
    QTest::newRow("twice") << QByteArray("ScrambleKey=abcdefghi\nScrambleKey=testkeyab") << invalid;
    // QSettings treats entries before the first section and those under [General] as the same
    // group, so this is the same key twice.
    QTest::newRow("twice, once in [General]")
        << QByteArray("ScrambleKey=abcdefghi\n[General]\nScrambleKey = testkeyab") << invalid;
}

void TestScrambleKey::badKeys()
{
    QFETCH(QByteArray, iniLine);
    QFETCH(QString, expectedStart);
    const QString ini = dir.filePath(QStringLiteral("k.ini"));
    QVERIFY(fixtures::writeIni(ini, iniLine));
    const ScrambleKey key = LoadScrambleKey(ini, exeDir());
    QVERIFY(!key.isValid());
    QVERIFY2(key.error().startsWith(expectedStart), qPrintable(key.error()));
    // The message names the file, so the user knows which one to correct.
    QVERIFY(key.error().contains(ini));
    // The value itself is never part of the message.
    const QByteArray value = iniLine.mid(iniLine.indexOf('=') + 1, 9);
    // The "empty" row has no value to look for, and contains() is true for an empty string, so the
    // check would fail there.
    if (!value.isEmpty())
        QVERIFY(!key.error().contains(QString::fromUtf8(value)));
}

void TestScrambleKey::nothingFound()
{
    const ScrambleKey key = LoadScrambleKey(std::nullopt, exeDir());
    QVERIFY(!key.isValid());
    QVERIFY(key.error().contains(QDir(exeDir()).filePath(QStringLiteral("vesk-zrt.ini"))));
    // The places are listed in the order they are searched: beside the program, the user's, then
    // both system ones.
    QCOMPARE(key.error(),
        QStringLiteral("Не задан ключ дешифровки ScrambleKey: файл настроек vesk-zrt.ini не найден (искали: "
                       "%1; %2; %3; %4)")
            .arg(QDir(exeDir()).filePath(QStringLiteral("vesk-zrt.ini")), userIni(), systemIni(1),
                systemIni(2)));
}

// Windows: Qt's configuration folders include the program's own and its
// "data", which is Data\ there, the result files' folder.
void TestScrambleKey::noKeyInsideTheProgramsFolder()
{
    // The real folder of the test program, not exeDir(), because Qt works out its own folders from
    // the running program.
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList candidates = resultfile::ConfigCandidates(std::nullopt, program);
    // value(0) gives an empty string for an empty list, so the comparison fails cleanly where an
    // index would be out of range.
    QCOMPARE(candidates.value(0), QDir(program).filePath(QStringLiteral("vesk-zrt.ini")));
    // The first candidate belongs in the program's folder and is skipped. The added '/' keeps a
    // neighbour such as "bin2" from matching "bin", and case is ignored as Windows paths do.
    for (const QString& path : candidates.mid(1))
        QVERIFY2(!path.startsWith(program + u'/', Qt::CaseInsensitive), qPrintable(path));
#if defined(_WIN32)
    // Beside the program, the user's %LOCALAPPDATA%, the machine's ProgramData.
    QCOMPARE(candidates.size(), 3);
    QVERIFY2(
        candidates[2].endsWith(QStringLiteral("/ProgramData/vesk-zrt/vesk-zrt.ini"), Qt::CaseInsensitive),
        qPrintable(candidates[2]));
#endif
}

// The QCoreApplication made here is what applicationDirPath() above depends on.
QTEST_GUILESS_MAIN(TestScrambleKey)
#include "tst_scramblekey.moc"
