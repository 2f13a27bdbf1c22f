// Worker threads must end cleanly after using Qt. With MinGW's emulated
// thread-local storage, Qt's QRegularExpression used to crash every thread
// that had matched, at its exit (our Qt build carries the mend); a crash
// here ends the whole test program, so CTest reports it.
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

class TestThreadExit : public QObject {
    Q_OBJECT
private slots:
    void regularExpressionThreadsExit_data();
    void regularExpressionThreadsExit();
};

void TestThreadExit::regularExpressionThreadsExit_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("one thread, wildcard") << 1 << QRegularExpression::wildcardToRegularExpression("*CRY");
    QTest::newRow("many threads, wildcard") << 8 << QRegularExpression::wildcardToRegularExpression("*.TXT");
    // Enough backtracking for the larger JIT stack, the part that is per thread.
    QTest::newRow("many threads, deep pattern") << 4 << QStringLiteral("^(a|b|ab)*c$");
}

void TestThreadExit::regularExpressionThreadsExit()
{
    QFETCH(int, threads);
    QFETCH(QString, pattern);
    std::atomic<int> matched{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
                const QString subject = QString(20000, u'a') + QStringLiteral("b.txt demo.cry c");
                bool any = false;
                for (int i = 0; i < 50; ++i)
                    any = re.match(subject).hasMatch() || any;
                if (re.isValid() && any == re.match(subject).hasMatch())
                    ++matched;
            });
    } // every worker joined here, after its thread-local storage went away
    QCOMPARE(matched.load(), threads);
}

QTEST_GUILESS_MAIN(TestThreadExit)
#include "tst_threadexit.moc"
