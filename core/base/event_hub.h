#pragma once
// Events from the core and host to every listening page. Each subscriber has
// its own queue; a slow subscriber never blocks the emitter. Safe to use from
// any thread.
#include <condition_variable>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/base/json.h"
#include "core/base/record.h"

namespace lomaru {

struct Event {
  std::string name;
  Json payload;
};

// An event's name with the record type of its payload; declared once by the
// module that emits it (CommandRegistry::declare), so the page's listener is typed.
template <class Payload>
struct EventType {
  const char* name;
  const char* summary = "";
};

class EventHub {
 public:
  class Subscription {
   public:
    // Waits up to `timeout` for the next event; nothing when the time passed
    // or the hub closed.
    std::optional<Event> next(std::chrono::milliseconds timeout);
    bool closed() const;

   private:
    friend class EventHub;
    void push(Event event);
    void close();
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Event> queue_;
    bool closed_ = false;
  };

  std::shared_ptr<Subscription> subscribe();
  void unsubscribe(const std::shared_ptr<Subscription>& subscription);
  void emit(const std::string& name, const Json& payload);
  template <class Payload>
  void emit(const EventType<Payload>& event, const Payload& payload) {
    emit(event.name, encode(payload));
  }
  // Wakes and ends every subscription (at shut-down).
  void close_all();
  size_t subscriber_count() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::shared_ptr<Subscription>> subscribers_;
};

}  // namespace lomaru
