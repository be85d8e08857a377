// Delayed work on a manual clock and on the scheduler's own thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/scheduler.h"

using namespace lomaru;

namespace {

TEST(Scheduler, RunsTasksWhenDueInOrderAndNotAfterCancel) {
  ManualClock clock(1000);
  Scheduler scheduler(clock);
  std::vector<std::string> ran;
  scheduler.schedule_after(300, [&] { ran.push_back("c"); });
  scheduler.schedule_after(100, [&] { ran.push_back("a"); });
  scheduler.schedule_after(100, [&] { ran.push_back("b"); });  // same time: scheduling order
  const auto dropped = scheduler.schedule_after(200, [&] { ran.push_back("dropped"); });
  scheduler.schedule_after(-5, [&] { ran.push_back("now"); });
  EXPECT_TRUE(scheduler.cancel(dropped));
  EXPECT_FALSE(scheduler.cancel(dropped));

  EXPECT_EQ(scheduler.run_due(), 1u);
  clock.advance(99);
  EXPECT_EQ(scheduler.run_due(), 0u);
  clock.advance(1);
  EXPECT_EQ(scheduler.run_due(), 2u);
  // A task may schedule another; one due already runs in the same call.
  scheduler.schedule_after(0, [&] {
    ran.push_back("d");
    scheduler.schedule_after(0, [&] { ran.push_back("e"); });
  });
  clock.advance(200);
  EXPECT_EQ(scheduler.run_due(), 3u);
  // d was due at once (1100), before c (1300); e, scheduled at 1300 after c, comes after it.
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "b", "d", "c", "e"}));
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(Scheduler, ItsThreadRunsDueTasksAndAFailingTaskStopsNothing) {
  Scheduler scheduler(system_clock());
  scheduler.start();
  std::promise<void> done;
  scheduler.schedule_after(0, [] { throw std::runtime_error("boom"); });
  scheduler.schedule_after(20, [&] { done.set_value(); });
  done.get_future().get();
  scheduler.schedule_after(3600000, [] {});
  scheduler.stop();  // ends with a task not yet due
  EXPECT_EQ(scheduler.pending(), 0u);
}

}  // namespace
