#pragma once
// Delayed work measured by an injectable clock: the program's one scheduler.
// It runs due tasks on its own thread (start()); tests drive it with a
// ManualClock and run_due(). Tasks should be short: longer work is posted to
// the TaskRunner from the task. Safe to use from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/base/clock.h"

namespace lomaru {

class Scheduler {
 public:
  using TaskId = uint64_t;

  explicit Scheduler(const Clock& clock) : clock_(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `task` once `delay_ms` have passed on the clock (at once for 0 or less).
  TaskId schedule_after(int64_t delay_ms, std::function<void()> task);
  // Ready once `delay_ms` have passed on the clock: how synchronous code
  // waits for a retry (at once for 0 or less, and when the scheduler stops).
  std::shared_future<void> after(int64_t delay_ms);
  // False when the task already ran or was cancelled.
  bool cancel(TaskId id);

  // Runs every task that is due, earliest first (tasks due at the same time
  // in the order they were scheduled); a task scheduled by a running task
  // runs in the same call when it is due. Returns how many ran.
  size_t run_due();
  size_t pending() const;

  // Runs due tasks on a thread of the scheduler until stop() or destruction.
  void start();
  // Ends the thread; tasks not yet due are dropped.
  void stop();

 private:
  void run_thread();

  const Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // (due time, id) → task; ids grow, so ties keep scheduling order.
  std::map<std::pair<int64_t, TaskId>, std::function<void()>> tasks_;
  TaskId next_id_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lomaru
