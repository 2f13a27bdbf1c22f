/*
 * Checks which folder WorkFolder picks for a given program folder and documents folder, using real
 * directory trees under one temporary root. QtTest calls init() before each test and each table
 * row, so no row sees folders left by another. The table test passes the documents folder in,
 * while the last test leaves it out and steers the lookup through the environment. Paths are
 * compared as whole strings, so the closing slash is part of every expected result.
 */
#include "resultfile/workfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using resultfile::WorkFolder;

class TestWorkFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void layouts_data();
    void layouts();
    void documentsFromTheDesktopSettings();

private:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    bool makeDirs(const QStringList& relatives) const;
    QTemporaryDir dir;
};

void TestWorkFolder::init()
{
    QVERIFY(dir.isValid());
    // Deletes the root itself along with its contents, so the next line has to make it again at
    // the same path.
    QDir(dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dir.path()));
}

bool TestWorkFolder::makeDirs(const QStringList& relatives) const
{
    // mkpath() also makes missing parents and accepts a folder that exists, so "bin/Data" alone is
    // enough to get bin.
    return std::all_of(
        relatives.begin(), relatives.end(), [this](const QString& r) { return QDir().mkpath(path(r)); });
}

void TestWorkFolder::layouts_data()
{
    // Folders made below a temporary root; "-" as documents means none known.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("expected");

    QTest::newRow("portable: Data and Results beside the program")
        << QStringList{"bin/Data", "bin/Results", "home/Documents"} << "bin/"
        << "home/Documents"
        << "bin/";
    QTest::newRow("portable: Results missing") << QStringList{"bin/Data", "home/Documents"} << "bin/"
                                               << "home/Documents"
                                               << "bin/";
    // The result ends in a slash even when the program folder came without one: "bin" gives
    // "bin/".
    QTest::newRow("portable: program folder given without a slash") << QStringList{"bin/Data"} << "bin"
                                                                    << "home/Documents"
                                                                    << "bin/";
    QTest::newRow("installed: nothing beside the program")
        << QStringList{"usr/bin", "home/Documents"} << "usr/bin/"
        << "home/Documents"
        << "home/Documents/vesk-zrt/";
    // With the "Results missing" row, this pins the choice on Data alone.
    QTest::newRow("installed: Results beside the program but no Data")
        << QStringList{"usr/bin/Results", "home/Documents"} << "usr/bin/"
        << "home/Documents"
        << "home/Documents/vesk-zrt/";
    QTest::newRow("installed: the user's folders already there")
        << QStringList{"usr/bin", "home/Documents/vesk-zrt/Data", "home/Documents/vesk-zrt/Results"}
        << "usr/bin/"
        << "home/Documents"
        << "home/Documents/vesk-zrt/";
    // The documents folder is used even though it does not exist on disk.
    QTest::newRow("installed: documents folder missing") << QStringList{"usr/bin"} << "usr/bin/"
                                                         << "home/Documents"
                                                         << "home/Documents/vesk-zrt/";
    QTest::newRow("installed: no documents folder known") << QStringList{"usr/bin"} << "usr/bin/"
                                                          << "-"
                                                          << "usr/bin/";
}

void TestWorkFolder::layouts()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, exeDir);
    QFETCH(QString, documents);
    QFETCH(QString, expected);
    QVERIFY(makeDirs(folders));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // "-" becomes a null string, not a path below the root.
    const QString documentsDir = documents == QLatin1String("-") ? QString() : path(documents);
    QCOMPARE(WorkFolder(path(exeDir), documentsDir), path(expected));
    // The rule only looks: it makes no folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestWorkFolder::documentsFromTheDesktopSettings()
{
#if defined(_WIN32)
    QSKIP("the desktop's settings are XDG's user-dirs; Windows' known folders cannot be redirected");
#endif
    // A file named Data is not the portable layout's folder.
    QVERIFY(makeDirs({"bin", "home", "xdg"}));
    QFile data(path(QStringLiteral("bin/Data")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QFile userDirs(path(QStringLiteral("xdg/user-dirs.dirs")));
    QVERIFY(userDirs.open(QIODevice::WriteOnly));
    // $HOME is expanded by the reader of this file, so the expected path depends on the HOME set
    // below.
    QVERIFY(userDirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n") > 0);
    userDirs.close();
    // Both variables must be set before WorkFolder is called, and they stay set for the rest of
    // the process.
    qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("xdg")).toLocal8Bit());

    QCOMPARE(WorkFolder(path(QStringLiteral("bin/"))), path(QStringLiteral("home/Papers/vesk-zrt/")));
}

// No GUI application is created, so the test needs no display.
QTEST_GUILESS_MAIN(TestWorkFolder)
#include "tst_workfolder.moc"
