#include "core/store/offline_warmup.h"

#include <future>
#include <mutex>

#include "core/base/calendar.h"
#include "core/base/log.h"

namespace lomaru::store {

WarmUpCounts warm_user_offline_cache(CloudStore& cloud, const std::string& uid, int64_t now_ms,
                                     const std::vector<WarmUpRead>& reads, TaskRunner& tasks) {
  WarmUpCounts counts;
  if (uid.empty()) return counts;
  const std::string date = date_key(local_date_of(now_ms));
  std::vector<std::future<bool>> running;
  running.reserve(reads.size());
  for (const auto& read : reads) {
    running.push_back(tasks.run([&cloud, &uid, &date, &read]() -> bool {
      try {
        return read.run(cloud, uid, date).ok();
      } catch (const std::exception&) {
        return false;
      }
    }));
  }
  for (auto& one : running) (one.get() ? counts.fulfilled : counts.rejected)++;
  return counts;
}

// ---------------------------------------------------------------- the warmer

struct OfflineCacheWarmer::State {
  std::mutex mutex;
  WarmUp warm_up;
  std::optional<std::string> account;
  uint64_t generation = 0;  // changes with the account
  std::optional<Scheduler::TaskId> scheduled;
  bool delay_passed = false;
  bool online = true;
  bool running = false;
  std::set<std::string> warmed;
  std::optional<WarmUpCounts> last;
};

OfflineCacheWarmer::OfflineCacheWarmer(Scheduler& scheduler, TaskRunner& tasks, WarmUp warm_up)
    : state_(std::make_shared<State>()), scheduler_(scheduler), tasks_(tasks) {
  state_->warm_up = std::move(warm_up);
}

OfflineCacheWarmer::~OfflineCacheWarmer() {
  std::optional<Scheduler::TaskId> scheduled;
  {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;  // a task already running finds nothing to do
    scheduled = state_->scheduled;
  }
  if (scheduled) scheduler_.cancel(*scheduled);
}

void OfflineCacheWarmer::attempt(const std::shared_ptr<State>& state, uint64_t generation) {
  std::string uid;
  WarmUp warm_up;
  {
    std::lock_guard lock(state->mutex);
    if (generation != state->generation || !state->account || !state->online || state->running ||
        state->warmed.count(*state->account)) {
      return;
    }
    state->running = true;
    uid = *state->account;
    warm_up = state->warm_up;
  }
  WarmUpCounts counts;
  try {
    counts = warm_up(uid);
  } catch (const std::exception& e) {
    log::warn(std::string("Offline cache warm-up failed: ") + e.what());
    counts.rejected = 1;
  }
  std::lock_guard lock(state->mutex);
  state->running = false;
  state->last = counts;
  // A warm-up with a failed read may be tried again when the machine comes online.
  if (counts.rejected == 0) state->warmed.insert(uid);
}

void OfflineCacheWarmer::set_account(std::optional<std::string> uid) {
  if (uid && uid->empty()) uid.reset();
  std::optional<Scheduler::TaskId> cancelled;
  uint64_t generation = 0;
  bool schedule = false;
  {
    std::lock_guard lock(state_->mutex);
    if (uid == state_->account) return;
    cancelled = std::exchange(state_->scheduled, std::nullopt);
    state_->account = uid;
    generation = ++state_->generation;
    state_->delay_passed = false;
    schedule = uid && !state_->warmed.count(*uid);
  }
  if (cancelled) scheduler_.cancel(*cancelled);
  if (!schedule) return;
  std::weak_ptr<State> weak = state_;
  const auto id = scheduler_.schedule_after(kOfflineCacheWarmUpDelayMs, [weak, generation, &tasks = tasks_] {
    auto state = weak.lock();
    if (!state) return;
    {
      std::lock_guard lock(state->mutex);
      if (generation != state->generation) return;
      state->delay_passed = true;
      state->scheduled.reset();
    }
    tasks.post([state, generation] { attempt(state, generation); });
  });
  std::lock_guard lock(state_->mutex);
  if (generation == state_->generation) state_->scheduled = id;
}

void OfflineCacheWarmer::set_online(bool online) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    const bool came_online = online && !state_->online;
    state_->online = online;
    if (!came_online || !state_->account || !state_->delay_passed || state_->warmed.count(*state_->account)) return;
    generation = state_->generation;
  }
  std::weak_ptr<State> weak = state_;
  tasks_.post([weak, generation] {
    if (auto state = weak.lock()) attempt(state, generation);
  });
}

bool OfflineCacheWarmer::warmed(const std::string& uid) const {
  std::lock_guard lock(state_->mutex);
  return state_->warmed.count(uid) > 0;
}

std::optional<WarmUpCounts> OfflineCacheWarmer::last_counts() const {
  std::lock_guard lock(state_->mutex);
  return state_->last;
}

}  // namespace lomaru::store
