// The steps of the batch export where the whole run cannot reach them: the
// claims' cases one by one, and a chunk that fails on its way.
#include "fixtures.h"

#include "export/batchsteps.h"
#include "export/exporterrors.h"
#include "files/messages.h"
#include "files/usertext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <memory>

using namespace exporting;
using namespace exporting::batch;

namespace {

// Builds a plan by hand, without reading a file: the input's path and the output names it wants.
// The remaining members keep their defaults, so error starts empty.
Plan planFor(const QString& path, const QStringList& names)
{
    Plan plan;
    plan.path = path;
    plan.names = names;
    return plan;
}

// Temporaries and the journal start with a dot, so they show up only when hidden entries are asked
// for.
QStringList allEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Passed wherever a step asks whether to stop; false lets it go on to the end.
bool stopNever()
{
    return false;
}

} // namespace

// The steps hand a list of plans along: DecodeNames() finds the output names, ClaimOutputs()
// checks them against each other and the folder, StageChunk() writes temporaries, SyncChunk()
// flushes them and PublishChunk() gives them their final names. DropChunk() discards what is
// staged. A step reports trouble in the plan's error, so the tests look there and at what is left
// in the folder.
class TestBatchSteps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void claimAgainstTheFolder_data();
    void claimAgainstTheFolder();
    void claimsInInputOrder();
    void aFailedStageKeepsNoTemporary();
    void anUnsyncedChunkPublishesNothing();
    void aFailedPublishSaysWhy_data();
    void aFailedPublishSaysWhy();

private:
    QString out(const QString& name = {}) const { return dir->filePath("out/" + name); }
    std::unique_ptr<QTemporaryDir> dir;
};

// Runs before every test function and data row, so the output folder starts empty each time.
void TestBatchSteps::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkpath("out"));
}

void TestBatchSteps::claimAgainstTheFolder_data()
{
    QTest::addColumn<QString>("there"); // what out/"A ZRT.txt" is before the claim
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("error"); // with %1 for the target
    // Whether the claim records an existing file as the one to be replaced.
    QTest::addColumn<bool>("replaces");
    const QString exists = QString::fromUtf8(msg::kOutputExists);
    const QString cannot = QString::fromUtf8(files::msg::kCannotCreate);
    const QString isInput = QString::fromUtf8(files::msg::kOutputIsInput);
    QTest::newRow("nothing") << QString() << false << QString() << false;
    QTest::newRow("a file") << "file" << false << exists << false;
    QTest::newRow("a file, forced") << "file" << true << QString() << true;
    // Force replaces ordinary files but does not override a write protection.
    QTest::newRow("a read-only file, forced") << "read-only" << true << cannot << false;
    QTest::newRow("a folder, forced") << "folder" << true << cannot << false;
    // Not even force may overwrite a file that the same run reads as an input.
    QTest::newRow("an input, forced") << "input" << true << isInput << false;
    // No input is named in the folder: the identity alone tells.
    QTest::newRow("a hard link to an input elsewhere, forced") << "hard link" << true << isInput << false;
    QTest::newRow("another case, forced") << "other case" << true << QString() << true;
}

void TestBatchSteps::claimAgainstTheFolder()
{
    QFETCH(QString, there);
    QFETCH(bool, force);
    QFETCH(QString, error);
    QFETCH(bool, replaces);
    const QString target = out("A ZRT.txt");
    // In the "other case" row the file on disk is spelled differently from the name the plan asks
    // for.
    const QString existing = there == "other case" ? out("a zrt.TXT") : target;
    if (there == "folder") {
        QVERIFY(QDir().mkpath(existing));
    } else if (there == "hard link") {
        QVERIFY(fixtures::writeResultFile(dir->filePath("elsewhere.txt"), "old"));
        std::error_code failed;
        // This overload reports through the error code instead of throwing, so a file system
        // without hard links leads to a skip and not to a failure.
        std::filesystem::create_hard_link(QFile::encodeName(dir->filePath("elsewhere.txt")).toStdString(),
            QFile::encodeName(existing).toStdString(), failed);
        if (failed)
            QSKIP("the file system takes no hard links");
    } else if (!there.isEmpty()) {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // Done last, because the content could not be written to a file that is already read-only.
        if (there == "read-only")
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
    }
    // Only the other spelling was created. If the target's own spelling is found as well, the
    // folder ignores letter case and the row applies.
    const bool foldedHit = there != "other case" || QFile::exists(target);
    if (!foldedHit)
        QSKIP("the folder tells letter case apart");

    // The second name never exists in the folder. It shows what a free name looks like next to the
    // one under test.
    std::vector<Plan> plans{planFor(dir->filePath("a.txt"), {"A ZRT.txt", "A ZRT.gif"})};
    if (there == "input" || there == "hard link") {
        // This plan wants no outputs; it is there only to make its path an input of the run. Its
        // error shows that an input which is itself not exported is still protected.
        plans.push_back(planFor(there == "input" ? target : dir->filePath("elsewhere.txt"), {}));
        plans.back().error = "not exported here";
    }
    WorkerPool workers(2);
    ClaimOutputs(plans, out(), force, workers);
    // Named as the system writes paths (on Windows with backslashes).
    QCOMPARE(plans[0].error, error.isEmpty() ? QString() : error.arg(QDir::toNativeSeparators(target)));
    // One entry for each name, in the order of the names, even when the claim was refused.
    QCOMPARE(plans[0].replaced.size(), std::size_t{2});
    // A refused claim must not record the existing file as replaceable, so this is false in the
    // rows that expect an error.
    QCOMPARE(plans[0].replaced[0].kind == files::fs::Kind::Regular, replaces);
    QCOMPARE(plans[0].replaced[1].kind, files::fs::Kind::Missing);
}

void TestBatchSteps::claimsInInputOrder()
{
    // The inputs need not exist, since claiming works on names. "X ZRT.txt" and "x zrt.TXT" count
    // as the same name even though the folder holds neither.
    std::vector<Plan> plans{
        planFor("failed.txt", {"X ZRT.txt"}),
        planFor("first.txt", {"X ZRT.txt"}),
        planFor("second.txt", {"Y ZRT.txt", "x zrt.TXT"}),
        planFor("third.txt", {"Y ZRT.txt"}),
    };
    // A plan that has already failed claims nothing, so "first.txt" gets the name both of them
    // want.
    plans[0].error = "unreadable";
    // Several workers must not change who wins: the earlier input does.
    WorkerPool workers(3);
    ClaimOutputs(plans, out(), false, workers);
    QCOMPARE(plans[0].error, QString("unreadable"));
    QVERIFY(plans[1].error.isEmpty());
    // A failed claim takes none of its names: "Y ZRT.txt" is still free.
    QVERIFY(plans[2].error.contains("first.txt"));
    // "second.txt" lost on its second name and so gave up its first one too, which leaves that
    // name for "third.txt".
    QVERIFY(plans[3].error.isEmpty());
}

void TestBatchSteps::aFailedStageKeepsNoTemporary()
{
    const QString first = dir->filePath("first.txt");
    const QString input = dir->filePath("in.txt");
    QVERIFY(fixtures::writeResultFile(first, fixtures::joinLines(fixtures::validLines())));
    QList<QByteArray> lines = fixtures::validLines();
    lines[2] = "Other";
    QVERIFY(fixtures::writeResultFile(input, fixtures::joinLines(lines)));
    const auto key = resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
    // With false there are two kinds of output, which is why the plans below have two names each.
    const std::vector<OutputKind> kinds = BatchOutputs(false);
    WorkerPool workers(2);
    // The plans come back in the order of the inputs: 0 is "first.txt" and 1 is "in.txt".
    std::vector<Plan> plans = DecodeNames({{first, {}, {}}, {input, {}, {}}}, key, kinds, workers, stopNever);
    QCOMPARE(plans[1].names.size(), 2);
    // The second output's name no longer matches: its first is staged by then.
    plans[1].names[1] = "other.gif";
    ClaimOutputs(plans, out(), false, workers);
    // The altered name is free as well, so the claim succeeds and the failure comes from staging.
    QVERIFY(plans[1].error.isEmpty());
    const RunContext run{key, kinds, out(), files::fs::Folder(out()), false, false, stopNever};
    StageChunk(run, plans, workers);

    QCOMPARE(plans[1].error, QString::fromUtf8(msg::kInputChanged).arg(QDir::toNativeSeparators(input)));
    // The output staged before the mismatch has been given up, so the plan holds nothing that
    // could be published by half.
    QVERIFY(plans[1].staged.empty());
    QCOMPARE(plans[0].staged.size(), std::size_t{2});
    // These two are the temporaries of the plan that succeeded. The failed plan has left none.
    QCOMPARE(allEntries(out()).size(), 2);
    // Dropping a staged chunk removes its temporaries without publishing them.
    DropChunk(plans);
    QCOMPARE(allEntries(out()), QStringList());
}

void TestBatchSteps::anUnsyncedChunkPublishesNothing()
{
    const QString input = dir->filePath("in.txt");
    QVERIFY(fixtures::writeResultFile(input, fixtures::joinLines(fixtures::validLines())));
    const auto key = resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
    const std::vector<OutputKind> kinds = BatchOutputs(false);
    WorkerPool workers(1);
    std::vector<Plan> plans = DecodeNames({{input, {}, {}}}, key, kinds, workers, stopNever);
    ClaimOutputs(plans, out(), false, workers);
    const RunContext run{key, kinds, out(), files::fs::Folder(out()), false, false, stopNever};
    StageChunk(run, plans, workers);
    QCOMPARE(plans[0].staged.size(), std::size_t{2});

    // The result of a failed flush is handed in directly, in place of the one SyncChunk() would
    // give.
    PublishChunk(run, plans, {false, ENOSPC});
    QCOMPARE(plans[0].error, QString::fromUtf8(files::msg::kWriteError));
    // The error number from the flush reaches the user as the cause beside the general message.
    QCOMPARE(plans[0].cause, files::SystemErrorCause(ENOSPC));
    // Nothing was renamed into place, and the temporaries are gone too.
    QCOMPARE(allEntries(out()), QStringList());
}

// regression: a failed rename, flush or journal gave the plain message with
// no cause line: the system's error goes with it, as for every other write.
void TestBatchSteps::aFailedPublishSaysWhy_data()
{
    using files::fs::Call;
    QTest::addColumn<int>("call");
    // A prefix, because temporaries have varying names: ".vesk-" matches any of them.
    QTest::addColumn<QString>("name"); // the call fails on a name starting so
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("writeError"); // "Stream write error", else "Cannot create file TARGET"
    // Only a failure on one target's own name can name that target; the other rows get the general
    // write error.
    QTest::newRow("the rename") << int(Call::RenameNoReplace) << "A ZRT.txt" << EACCES << false;
    QTest::newRow("a flush") << int(Call::Sync) << ".vesk-" << EIO << true;
    // The journal gets its name by a rename, so that is the call to fail.
    QTest::newRow("the journal") << int(Call::Rename) << ".vesk-journal" << ENOSPC << true;
    QTest::newRow("the journal's removal") << int(Call::Remove) << ".vesk-journal" << EIO << true;
    // This call works on the folder, so the name to match is the folder's own.
    QTest::newRow("the folder's sync") << int(Call::SyncFolder) << "out" << EIO << true;
}

void TestBatchSteps::aFailedPublishSaysWhy()
{
    QFETCH(int, call);
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(bool, writeError);
    const QString input = dir->filePath("in.txt");
    QList<QByteArray> lines = fixtures::validLines();
    // The result name "A" yields the "A ZRT.txt" that the first row waits for.
    lines[2] = "A";
    QVERIFY(fixtures::writeResultFile(input, fixtures::joinLines(lines)));
    const auto key = resultfile::ScrambleKey::fromText(fixtures::kKey, "test");
    const std::vector<OutputKind> kinds = BatchOutputs(false);
    WorkerPool workers(1);
    std::vector<Plan> plans = DecodeNames({{input, {}, {}}}, key, kinds, workers, stopNever);
    ClaimOutputs(plans, out(), false, workers);
    const files::fs::Folder folder(out());
    const RunContext run{key, kinds, out(), folder, false, true, stopNever};
    StageChunk(run, plans, workers);
    QCOMPARE(plans[0].staged.size(), std::size_t{2});

    // Installed only after staging, so that the temporaries are written normally and just flushing
    // and publishing can fail.
    files::fs::injectFaults([&](files::fs::Call c, const QString& path) -> std::optional<files::fs::Status> {
        if (int(c) != call || !QFileInfo(path).fileName().startsWith(name))
            return std::nullopt;
        // The caller learns the reason from errno, so it has to be set along with the failed
        // status.
        errno = error;
        return files::fs::Status::Failed;
    });
    WorkerPool syncers(2);
    // get() waits for the flush to end, and its result is an argument of PublishChunk(), so
    // publishing cannot begin earlier.
    PublishChunk(run, plans, SyncChunk(plans, syncers).get());
    // The hook refers to the fetched values, so it goes before any check can leave the function.
    files::fs::injectFaults({});
    QCOMPARE(plans[0].error,
        writeError
            ? QString::fromUtf8(files::msg::kWriteError)
            : QString::fromUtf8(files::msg::kCannotCreate).arg(QDir::toNativeSeparators(out("A ZRT.txt"))));
    QCOMPARE(plans[0].cause, files::SystemErrorCause(error));
    // Two empty texts would also compare equal above; this makes sure that there is a cause to
    // show.
    QVERIFY(!files::SystemErrorCause(error).isEmpty());
    // No temporary is left; a journal, when there, lets the next run undo
    // what was renamed.
    for (const QString& f : allEntries(out()))
        QVERIFY2(!f.endsWith(QLatin1String(".tmp")), qPrintable(f));
}

// Creates the full application object rather than the core one, as the batch export test does.
QTEST_MAIN(TestBatchSteps)
#include "tst_batchsteps.moc"
