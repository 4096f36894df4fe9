#include "daviderez/gui/worker_run.h"

#include <QtConcurrent/QtConcurrentRun>

namespace daviderez {

WorkerRun::WorkerRun(QObject* window) : window_(window) {
  QObject::connect(&watcher_, &QFutureWatcher<void>::finished, window_, [this] { JobFinished(); });
}

WorkerRun::~WorkerRun() {
  RequestStop();
  watcher_.waitForFinished();
}

void WorkerRun::StartJob(std::function<void()> job, std::function<void()> finished) {
  Q_ASSERT(!running_);
  running_ = true;
  stop_ = false;
  finished_ = std::move(finished);
  // The job's own state, set before it starts.
  held_back_ = nullptr;
  since_post_.invalidate();
  watcher_.setFuture(QtConcurrent::run([this, job = std::move(job)]() mutable {
    job();
    // Queued before the watcher reports the end, so it runs before the
    // finished handler.
    if (held_back_) Queue(nullptr);
  }));
}

void WorkerRun::JobFinished() {
  // Hands on an exception the job threw instead of a result.
  watcher_.waitForFinished();
  running_ = false;
  std::function<void()> finished = std::move(finished_);
  finished_ = nullptr;
  finished();
}

void WorkerRun::RequestStop() {
  {
    // Under the lock, so that an Ask cannot miss it between its check and its wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  answered_.notify_all();
}

void WorkerRun::Post(std::function<void()> call) { Queue(std::move(call)); }

void WorkerRun::PostLatest(std::function<void()> show) {
  if (since_post_.isValid() && since_post_.elapsed() < kPostIntervalMs) {
    held_back_ = std::move(show);
    return;
  }
  held_back_ = nullptr;
  Queue(std::move(show));
}

void WorkerRun::Queue(std::function<void()> call) {
  if (held_back_) {
    QMetaObject::invokeMethod(window_, std::move(held_back_), Qt::QueuedConnection);
    held_back_ = nullptr;
  }
  if (call) QMetaObject::invokeMethod(window_, std::move(call), Qt::QueuedConnection);
  since_post_.start();
}

bool WorkerRun::AskWindow(std::function<void()> question) {
  // Guarded by mutex_; shared, as the question may still be open when a
  // stop lets this return.
  auto answered = std::make_shared<bool>(false);
  Queue([this, question = std::move(question), answered] {
    // A run asked to stop meanwhile asks nothing more.
    if (stop_) return;
    question();
    {
      std::lock_guard lock(mutex_);
      *answered = true;
    }
    answered_.notify_all();
  });
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return *answered || stop_; });
  return *answered;
}

}  // namespace daviderez
