#include "core/base/scheduler.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "core/base/log.h"

namespace lomaru {

Scheduler::~Scheduler() { stop(); }

Scheduler::TaskId Scheduler::schedule_after(int64_t delay_ms, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const TaskId id = next_id_++;
  tasks_.emplace(std::make_pair(clock_.now_ms() + std::max<int64_t>(0, delay_ms), id), std::move(task));
  wake_.notify_all();
  return id;
}

std::shared_future<void> Scheduler::after(int64_t delay_ms) {
  auto promise = std::make_shared<std::promise<void>>();
  std::shared_future<void> ready = promise->get_future().share();
  if (delay_ms <= 0) {
    promise->set_value();
    return ready;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      promise->set_value();
      return ready;
    }
  }
  // A dropped task (stop) breaks the promise, which also ends the wait.
  schedule_after(delay_ms, [promise] { promise->set_value(); });
  return ready;
}

bool Scheduler::cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(tasks_.begin(), tasks_.end(), [id](const auto& entry) { return entry.first.second == id; });
  if (it == tasks_.end()) return false;
  tasks_.erase(it);
  return true;
}

size_t Scheduler::run_due() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || tasks_.begin()->first.first > clock_.now_ms()) return ran;
      task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
    }
    // Errors of delayed work are logged and swallowed.
    try {
      task();
    } catch (const std::exception& e) {
      log::error(std::string("scheduled task failed: ") + e.what());
    }
    ++ran;
  }
}

size_t Scheduler::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void Scheduler::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable() || stopping_) return;
  thread_ = std::thread([this] { run_thread(); });
}

void Scheduler::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
    wake_.notify_all();
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Scheduler::run_thread() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (tasks_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const int64_t wait_ms = tasks_.begin()->first.first - clock_.now_ms();
      if (wait_ms > 0) {
        // Waits in short steps so that a clock that jumps is noticed.
        wake_.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(wait_ms, 1000)));
        continue;
      }
    }
    run_due();
  }
}

}  // namespace lomaru
