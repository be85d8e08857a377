#pragma once
// The application's one task runner: a small pool of threads for background
// work, and ordered sequences whose tasks run one at a time in the order they
// were posted. Services never start threads of their own; they post here, and
// wait for time to pass through the Scheduler.
//
// With no threads (TaskRunner::inline_runner(), for tests) every task runs on
// the posting thread before post() returns, so tests stay deterministic.
//
// Safe to use from any thread, also from inside a running task.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace lomaru {

class TaskRunner {
 public:
  using Task = std::function<void()>;

  // Starts `threads` worker threads (0: tasks run inline).
  explicit TaskRunner(size_t threads);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  static std::unique_ptr<TaskRunner> inline_runner() { return std::make_unique<TaskRunner>(0); }

  // Runs `task` on a worker. After shutdown() the task is dropped.
  void post(Task task);

  // Runs `work` on a worker and hands its result back through a future.
  template <class Work>
  auto run(Work work) -> std::future<std::invoke_result_t<Work&>> {
    using R = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, work = std::move(work)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          work();
          promise->set_value();
        } else {
          promise->set_value(work());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future;
  }

  // Tasks posted to one sequence run one at a time, in posting order, on
  // whichever worker is free.
  class Sequence : public std::enable_shared_from_this<Sequence> {
   public:
    void post(Task task);

   private:
    friend class TaskRunner;
    explicit Sequence(TaskRunner& runner) : runner_(runner) {}
    void drain();

    TaskRunner& runner_;
    std::mutex mutex_;
    std::deque<Task> queue_;
    bool running_ = false;
  };
  std::shared_ptr<Sequence> make_sequence();

  // Lets running and queued tasks finish, then ends the workers; later posts
  // are dropped. Called by the destructor.
  void shutdown();

  size_t thread_count() const { return workers_.size(); }

 private:
  void run_worker();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace lomaru
