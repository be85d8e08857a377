#include "core/base/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace lomaru {
namespace {

TEST(TaskRunner, ASequenceRunsItsTasksOneAtATimeInOrder) {
  TaskRunner runner(4);
  auto sequence = runner.make_sequence();
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i)
    sequence->post([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      running.fetch_sub(1);
    });
  runner.shutdown();  // lets queued work finish
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(TaskRunner, ResultsComeBackAndFailuresDoNotStopTheWorkers) {
  TaskRunner runner(2);
  runner.post([] { throw std::runtime_error("a failing task"); });
  auto answer = runner.run([] { return 42; });
  EXPECT_EQ(answer.get(), 42);
  auto failed = runner.run([]() -> int { throw std::runtime_error("reported"); });
  EXPECT_THROW(failed.get(), std::runtime_error);
  runner.shutdown();
  bool ran = false;
  runner.post([&] { ran = true; });  // after shut-down: dropped
  EXPECT_FALSE(ran);
}

TEST(TaskRunner, AnInlineRunnerRunsEveryTaskBeforePostReturns) {
  auto runner = TaskRunner::inline_runner();
  auto sequence = runner->make_sequence();
  std::vector<int> order;
  sequence->post([&] {
    order.push_back(1);
    sequence->post([&] { order.push_back(3); });  // queued behind the running task
    order.push_back(2);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace lomaru
