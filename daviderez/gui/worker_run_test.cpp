// WorkerRun: what a job posts reaches the window's thread in order and
// before the finished handler, questions are answered there, and a stop
// wakes a job that waits for an answer.

#include "daviderez/gui/worker_run.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include "daviderez/gui/testing/run_to_end.h"

namespace daviderez {

// Stands for a window: receives the queued calls and announces the end.
class FakeWindow : public QObject {
  Q_OBJECT

 signals:
  void runFinished();
};

class WorkerRunTest : public QObject {
  Q_OBJECT

 private slots:
  // The window sees a rising count, on its own thread, ending with the last
  // value posted, although most values are held back and replaced.
  void latestStateArrivesBeforeTheEnd() {
    FakeWindow window;
    WorkerRun run(&window);
    std::vector<int> seen;
    bool all_on_window_thread = true;
    int last_seen_at_end = -1;
    constexpr int kCount = 200000;
    QVERIFY(testing::RunToEnd(window, [&] {
      run.Start(
          [&] {
            for (int i = 0; i < kCount; ++i)
              run.PostLatest([&, i] {
                all_on_window_thread &= QThread::currentThread() == window.thread();
                seen.push_back(i);
              });
            return kCount;
          },
          [&](int) {
            last_seen_at_end = seen.empty() ? -1 : seen.back();
            emit window.runFinished();
          });
    }));
    QCOMPARE(last_seen_at_end, kCount - 1);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    QVERIFY(all_on_window_thread);
  }

  // Post never drops a call, and sends a held-back state ahead of itself.
  void postedCallsKeepTheirOrder() {
    FakeWindow window;
    WorkerRun run(&window);
    QStringList seen;
    QVERIFY(testing::RunToEnd(window, [&] {
      run.Start(
          [&] {
            run.Post([&] { seen << "a"; });
            run.PostLatest([&] { seen << "1"; });
            run.PostLatest([&] { seen << "2"; });
            run.Post([&] { seen << "b"; });
            run.PostLatest([&] { seen << "3"; });
            return 0;
          },
          [&](int) {
            seen << "end";
            emit window.runFinished();
          });
    }));
    // "1" goes out only when the job took longer than the interval to get to "2".
    seen.removeOne("1");
    QCOMPARE(seen, QStringList({"a", "2", "b", "3", "end"}));
  }

  void askIsAnsweredOnTheWindowThread() {
    FakeWindow window;
    WorkerRun run(&window);
    QThread* asked_on = nullptr;
    std::optional<int> answer;
    QVERIFY(testing::RunToEnd(window, [&] {
      run.Start(
          [&] {
            return run.Ask<int>([&] {
              asked_on = QThread::currentThread();
              return 42;
            });
          },
          [&](std::optional<int> result) {
            answer = result;
            emit window.runFinished();
          });
    }));
    QCOMPARE(answer, std::optional<int>(42));
    QCOMPARE(asked_on, window.thread());
  }

  // A stop asked for before the window could answer: the job's Ask returns
  // without an answer, and the question is never put.
  void stopEndsAWaitingAsk() {
    FakeWindow window;
    WorkerRun run(&window);
    bool asked = false;
    std::optional<int> answer = 0;
    bool stopped_in_job = false;
    QVERIFY(testing::RunToEnd(window, [&] {
      run.Start(
          [&] {
            std::optional<int> given = run.Ask<int>([&] {
              asked = true;
              return 42;
            });
            stopped_in_job = run.stop_requested();
            return given;
          },
          [&](std::optional<int> result) {
            answer = result;
            emit window.runFinished();
          });
      // Before the window's event loop turns: the question cannot have been answered.
      run.RequestStop();
    }));
    QCOMPARE(answer, std::optional<int>());
    QVERIFY(!asked);
    QVERIFY(stopped_in_job);
    QVERIFY(!run.running());
  }

  // Destroying the run stops a job that only a stop ends, and returns once
  // the job has; the finished handler is not called.
  void destroyingStopsAndWaitsForTheJob() {
    FakeWindow window;
    auto run = std::make_unique<WorkerRun>(&window);
    std::atomic<bool> job_started = false;
    std::atomic<bool> job_ended = false;
    bool finished = false;
    WorkerRun* running = run.get();
    run->Start(
        [&] {
          job_started = true;
          while (!running->stop_requested()) QThread::msleep(1);
          job_ended = true;
          return 0;
        },
        [&](int) { finished = true; });
    QTRY_VERIFY(job_started);
    QVERIFY(!job_ended);
    run.reset();
    QVERIFY(job_ended);
    // Nothing of the run is left queued to the window.
    QTest::qWait(0);
    QVERIFY(!finished);
  }
};

}  // namespace daviderez

QTEST_GUILESS_MAIN(daviderez::WorkerRunTest)
#include "worker_run_test.moc"
