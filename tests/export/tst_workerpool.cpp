// The batch run's threads: every index runs once per call, on the same
// threads from call to call (so what a thread built stays built).
#include "export/workerpool.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using exporting::WorkerPool;

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void everyIndexOnce_data();
    void everyIndexOnce();
    void sameThreadsForEveryCall();
};

void TestWorkerPool::everyIndexOnce_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("count");
    QTest::newRow("nothing to do") << 4 << 0;
    QTest::newRow("fewer items than threads") << 8 << 3;
    QTest::newRow("one thread") << 1 << 100;
    QTest::newRow("many items") << 6 << 5000;
    QTest::newRow("regression: no threads asked for still runs") << 0 << 10;
}

void TestWorkerPool::everyIndexOnce()
{
    QFETCH(int, threads);
    QFETCH(int, count);
    WorkerPool pool(threads);
    QVERIFY(pool.size() >= 1);
    // Several rounds on one pool show that its threads take work again after a call has finished.
    for (int round = 0; round < 3; ++round) {
        // Sized at once because atomics cannot be moved; each counter starts at zero.
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        // The counters are read right after this and then destroyed, so forEach must not return
        // before the last index has run.
        pool.forEach(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
        for (const std::atomic<int>& r : runs)
            QCOMPARE(r.load(), 1);
    }
}

void TestWorkerPool::sameThreadsForEveryCall()
{
    WorkerPool pool(4);
    std::mutex m;
    std::set<std::thread::id> first, later;
    pool.forEach(400, [&](std::size_t) {
        const std::lock_guard lock(m);
        first.insert(std::this_thread::get_id());
    });
    for (int round = 0; round < 20; ++round)
        pool.forEach(400, [&](std::size_t) {
            const std::lock_guard lock(m);
            later.insert(std::this_thread::get_id());
        });
    QVERIFY(later.size() <= 4);
    // The calling thread only waits; it must not run items itself.
    QVERIFY(!later.count(std::this_thread::get_id()));
    // A thread may get no item in the first call, so `first` can hold fewer than four ids. Only
    // when it holds all four must each later id be among them; with three, an unknown id may be
    // the fourth thread.
    for (const std::thread::id& id : later)
        QVERIFY(first.count(id) || first.size() < 4);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
