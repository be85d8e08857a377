#include "core/base/task_runner.h"

#include <exception>

#include "core/base/log.h"

namespace lomaru {

namespace {
// A task's exception must not end its worker; the task's owner reports its own failures.
void run_guarded(const TaskRunner::Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    log::error(std::string("A background task failed: ") + e.what());
  } catch (...) {
    log::error("A background task failed.");
  }
}
}  // namespace

TaskRunner::TaskRunner(size_t threads) {
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { run_worker(); });
}

TaskRunner::~TaskRunner() { shutdown(); }

void TaskRunner::post(Task task) {
  if (workers_.empty()) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    run_guarded(task);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskRunner::run_worker() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(task);
  }
}

void TaskRunner::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_)
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  workers_.clear();
}

std::shared_ptr<TaskRunner::Sequence> TaskRunner::make_sequence() {
  return std::shared_ptr<Sequence>(new Sequence(*this));
}

void TaskRunner::Sequence::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (running_) return;
    running_ = true;
  }
  runner_.post([self = shared_from_this()] { self->drain(); });
}

void TaskRunner::Sequence::drain() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        running_ = false;
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(task);
  }
}

}  // namespace lomaru
