#pragma once
// A window's long job, run on a pool thread so that the window keeps
// repainting and answering while it goes on; one job at a time.
//
// The window reads from its controls what the job needs before it starts
// it; the job never touches a widget. From the job, Post and PostLatest
// show progress and Ask puts a question to the user, all through calls
// queued to the window's thread; the job observes stop_requested() to end
// early. When the job has returned, its finished handler gets the result
// on the window's thread, after every call the job queued. Jobs run on Qt's
// global thread pool (QtConcurrent::run).
//
//   run_.Start([settings] { return RunSomething(settings); },
//              [this](SomethingResult result) { ShowResult(result); });
//
// Lives on the window's thread as a member of the window, declared after
// everything the job uses: destroying it asks the job to stop and waits for
// it, and its finished handler then never runs. Post, PostLatest, Ask and
// stop_requested may be called from the job, everything else only on the
// window's thread. Not copyable.

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace daviderez {

class WorkerRun {
 public:
  // `window` receives the queued calls and must outlive this object.
  explicit WorkerRun(QObject* window);
  ~WorkerRun();
  WorkerRun(const WorkerRun&) = delete;
  WorkerRun& operator=(const WorkerRun&) = delete;

  // Runs `job()` on a pool thread, then `finished(result)` on the window's
  // thread. REQUIRES: !running()
  template <typename Job, typename Finished>
  void Start(Job job, Finished finished);

  // From Start until the finished handler is called (it sees false).
  bool running() const { return running_; }

  // Asks the job to stop: stop_requested() turns true until the next
  // Start, and an Ask waiting for its answer returns at once. Does not wait
  // for the job.
  void RequestStop();
  bool stop_requested() const { return stop_; }

  // From the job: queues `call` to the window's thread, after any call
  // held back by PostLatest.
  void Post(std::function<void()> call);
  // From the job: like Post, unless the last call went out less than
  // kPostIntervalMs ago. Then `show` is held back, replacing one held
  // before, and goes out ahead of the next call that does (a later
  // PostLatest, a Post, an Ask, or the job's end). For calls that show one
  // state, where only the latest counts.
  void PostLatest(std::function<void()> show);

  // From the job: has `question` answered on the window's thread, after
  // any call held back, and waits for the answer; nullopt when the run is
  // asked to stop before the answer is there.
  template <typename Answer>
  std::optional<Answer> Ask(std::function<Answer()> question);

  static constexpr int kPostIntervalMs = 15;

 private:
  void StartJob(std::function<void()> job, std::function<void()> finished);
  void JobFinished();
  // From the job: queues `call`, and first the call held back, if any.
  void Queue(std::function<void()> call);
  // From the job: true once `question` has run on the window's thread.
  bool AskWindow(std::function<void()> question);

  QObject* window_;
  QFutureWatcher<void> watcher_;
  std::function<void()> finished_;
  bool running_ = false;

  // Used by the job alone.
  std::function<void()> held_back_;
  QElapsedTimer since_post_;

  // Shared between the job and the window's thread.
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable answered_;
};

template <typename Job, typename Finished>
void WorkerRun::Start(Job job, Finished finished) {
  using Result = std::invoke_result_t<Job&>;
  // Written by the job before it returns, read in the finished handler.
  auto result = std::make_shared<std::optional<Result>>();
  StartJob([job = std::move(job), result]() mutable { result->emplace(job()); },
           [finished = std::move(finished), result]() mutable { finished(std::move(**result)); });
}

template <typename Answer>
std::optional<Answer> WorkerRun::Ask(std::function<Answer()> question) {
  auto answer = std::make_shared<std::optional<Answer>>();
  if (!AskWindow([question = std::move(question), answer] { answer->emplace(question()); }))
    return std::nullopt;
  return *answer;
}

}  // namespace daviderez
