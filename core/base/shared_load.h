#pragma once
// Load once, share the in-flight result: callers that ask for the same key
// while its load runs wait for that one load instead of starting their own.
// When the load is done the key is free again, so a later caller loads anew
// (caching the value is the owner's business).
//
// Safe to use from any thread.
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace lomaru {

template <class Key, class Value>
class SharedLoads {
 public:
  // Runs `load` on this thread unless a load of `key` is running already, in
  // which case it waits for that one's value.
  Value get(const Key& key, const std::function<Value()>& load) {
    std::promise<Value> promise;
    std::shared_future<Value> running;
    bool mine = false;
    {
      std::lock_guard lock(mutex_);
      auto it = in_flight_.find(key);
      if (it != in_flight_.end()) {
        running = it->second;
      } else {
        running = promise.get_future().share();
        in_flight_.emplace(key, running);
        mine = true;
      }
    }
    if (!mine) return running.get();
    struct Release {
      SharedLoads& owner;
      const Key& key;
      ~Release() {
        std::lock_guard lock(owner.mutex_);
        owner.in_flight_.erase(key);
      }
    } release{*this, key};
    try {
      Value value = load();
      promise.set_value(value);
      return value;
    } catch (...) {
      promise.set_exception(std::current_exception());
      throw;
    }
  }

  size_t in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, std::shared_future<Value>> in_flight_;
};

}  // namespace lomaru
