#include "core/base/event_hub.h"

#include <gtest/gtest.h>

#include <thread>

namespace lomaru {
namespace {
using namespace std::chrono_literals;

TEST(EventHub, DeliversToEverySubscriberInOrder) {
  EventHub hub;
  auto a = hub.subscribe();
  auto b = hub.subscribe();
  hub.emit("one", 1);
  hub.emit("two", 2);
  for (auto& s : {a, b}) {
    EXPECT_EQ(s->next(0ms)->name, "one");
    EXPECT_EQ(s->next(0ms)->payload, 2);
    EXPECT_FALSE(s->next(0ms));
  }
}

TEST(EventHub, CloseWakesAWaitingSubscriber) {
  EventHub hub;
  auto s = hub.subscribe();
  std::thread closer([&] {
    std::this_thread::sleep_for(20ms);
    hub.close_all();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s->next(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(s->closed());
  closer.join();
}

TEST(EventHub, UnsubscribedGetsNothing) {
  EventHub hub;
  auto s = hub.subscribe();
  hub.unsubscribe(s);
  hub.emit("late", nullptr);
  EXPECT_FALSE(s->next(0ms));
  EXPECT_EQ(hub.subscriber_count(), 0u);
}

}  // namespace
}  // namespace lomaru
