// The lines a failure is shown with: the message, then the cause in Russian.
#include "files/fileerrors.h"
#include "files/usertext.h"

#include <QTest>

#include <cerrno>
#include <stdexcept>

using namespace files;

// Checks the text that a failed read or write is shown with. Each function ending in _data
// supplies rows of an errno value and its expected cause, and the function it is named after runs
// once per row. Writing and reading have separate lookups, SystemErrorCause and ReadErrorCause,
// because the same number calls for different advice. The last test covers how message and cause
// are joined, and what cause an exception yields.
class TestUserText : public QObject {
    Q_OBJECT

private slots:
    void systemErrorCause_data();
    void systemErrorCause();
    void readErrorCause_data();
    void readErrorCause();
    void shownText();
};

void TestUserText::systemErrorCause_data()
{
    QTest::addColumn<int>("error");
    // Has to be a QString column: the rows stream plain literals, which QtTest converts to
    // QString, reading them as UTF-8.
    QTest::addColumn<QString>("cause");
    QTest::newRow("EACCES: a folder without write permission")
        << EACCES
        << "Нет прав на запись в эту папку: сохраните файл в другую папку (например, в «Документы») или "
           "попросите администратора открыть её для записи.";
    QTest::newRow("ENOSPC: a full disk")
        << ENOSPC << "Диск заполнен: освободите место на диске или сохраните файл на другой диск.";
    QTest::newRow("EBUSY: held by another program")
        << EBUSY << "Файл занят другой программой: закройте её и сохраните снова.";
    QTest::newRow("EROFS") << EROFS << "Диск защищён от записи: сохраните файл на другой диск.";
    QTest::newRow("EISDIR") << EISDIR << "Под этим именем уже есть папка: выберите другое имя файла.";
    QTest::newRow("ENOENT") << ENOENT << "Такой папки нет: выберите существующую папку.";
    // Zero and a number without advice both expect an empty cause. QString compares null and empty
    // as equal, so either may come back.
    QTest::newRow("none known") << 0 << "";
    QTest::newRow("no advice") << EINVAL << "";
}

void TestUserText::systemErrorCause()
{
    QFETCH(int, error);
    QFETCH(QString, cause);
    QCOMPARE(SystemErrorCause(error), cause);
    // The writer's failures carry it, with the number kept.
    const WriteError e = CannotCreate(QStringLiteral("/x/y.txt"), error);
    QCOMPARE(e.systemError(), error);
    QCOMPARE(UserCause(std::make_exception_ptr(e)), cause);
    // The message has no final full stop; ShownText adds that when the lines are joined.
    QCOMPARE(UserMessage(std::make_exception_ptr(e)), QStringLiteral("Cannot create file /x/y.txt"));
}

void TestUserText::readErrorCause_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("cause");
    QTest::newRow("ENOENT: no such file")
        << ENOENT << "Такого файла нет: проверьте имя файла и папку, в которой он лежит.";
    QTest::newRow("EACCES: no read permission")
        << EACCES
        << "Нет прав на чтение этого файла: попросите администратора открыть его для чтения или скопируйте "
           "результат с того компьютера ещё раз.";
    QTest::newRow("EISDIR: a folder at the name")
        << EISDIR << "Под этим именем папка, а не файл: выберите файл результата в ней.";
    QTest::newRow("EBUSY: locked by another program")
        << EBUSY << "Файл занят другой программой: закройте её и откройте файл снова.";
    QTest::newRow("ENODEV: a device or FIFO")
        << ENODEV << "Это не обычный файл (устройство или канал): выберите файл результата.";
    QTest::newRow("none known") << 0 << "";
    QTest::newRow("no advice") << EINVAL << "";
}

// A read is not a write: no cause speaks of saving.
void TestUserText::readErrorCause()
{
    QFETCH(int, error);
    QFETCH(QString, cause);
    QCOMPARE(ReadErrorCause(error), cause);
    // The lower-case stem catches forms such as "сохраните", which the write causes use.
    QVERIFY(!cause.contains(QStringLiteral("сохран")));
}

// ShownText ends the message with a full stop and puts the cause on a second line. A message
// ending in ")" gets no stop, so "a (b)" stays as it is, and the cause "c" is passed through
// unchanged.
void TestUserText::shownText()
{
    const QString cause = QStringLiteral("Диск заполнен: освободите место.");
    QCOMPARE(ShownText(QStringLiteral("Stream write error"), cause),
        QStringLiteral("Stream write error.\nДиск заполнен: освободите место."));
    // Without a cause there is no line break either, just the finished first line.
    QCOMPARE(ShownText(QStringLiteral("Stream write error"), {}), QStringLiteral("Stream write error."));
    // The "." rule is the first line's alone.
    QCOMPARE(ShownText(QStringLiteral("a (b)"), QStringLiteral("c")), QStringLiteral("a (b)\nc"));
    // An exception that carries no cause gives an empty string, so a caller can pass on any
    // std::exception_ptr.
    QCOMPARE(UserCause(std::make_exception_ptr(std::runtime_error("x"))), QString());
    QCOMPARE(UserCause(std::make_exception_ptr(CausedError(QStringLiteral("m"), QStringLiteral("c")))),
        QStringLiteral("c"));
}

QTEST_GUILESS_MAIN(TestUserText)
#include "tst_usertext.moc"
