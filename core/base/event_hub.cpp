#include "core/base/event_hub.h"

namespace lomaru {

namespace {
constexpr size_t kMaxQueuedEvents = 1000;  // a subscriber that stops reading loses the oldest
}

std::optional<Event> EventHub::Subscription::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return std::nullopt;
  Event event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

bool EventHub::Subscription::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventHub::Subscription::push(Event event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (queue_.size() >= kMaxQueuedEvents) queue_.pop_front();
    queue_.push_back(std::move(event));
  }
  ready_.notify_one();
}

void EventHub::Subscription::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
  auto subscription = std::make_shared<Subscription>();
  std::lock_guard lock(mutex_);
  subscribers_.insert(subscription);
  return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
  subscription->close();
  std::lock_guard lock(mutex_);
  subscribers_.erase(subscription);
}

void EventHub::emit(const std::string& name, const Json& payload) {
  std::set<std::shared_ptr<Subscription>> targets;
  {
    std::lock_guard lock(mutex_);
    targets = subscribers_;
  }
  for (const auto& s : targets) s->push({name, payload});
}

void EventHub::close_all() {
  std::set<std::shared_ptr<Subscription>> targets;
  {
    std::lock_guard lock(mutex_);
    targets.swap(subscribers_);
  }
  for (const auto& s : targets) s->close();
}

size_t EventHub::subscriber_count() const {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

}  // namespace lomaru
