#include "core/content/offline_cache.h"

#include <future>
#include <mutex>

#include "core/app/accounts.h"
#include "core/app/user_profile.h"
#include "core/base/log.h"

namespace lomaru::content {

namespace {

using app::CloudStore;
using app::Query;

Status read_document(CloudStore& cloud, const std::string& uid, const std::string& path, const std::string& scope) {
  return cloud.with_read_scope(scope, [&]() -> Status {
    auto read = cloud.read_document(app::Caller::learner(uid), path);
    if (!read) return read.error();
    return ok_status();
  });
}

Status read_query(CloudStore& cloud, const std::string& uid, const Query& query, const std::string& scope) {
  return cloud.with_read_scope(scope, [&]() -> Status {
    auto read = cloud.read_query(app::Caller::learner(uid), query);
    if (!read) return read.error();
    return ok_status();
  });
}

Query owned_by(const std::string& collection, const std::string& uid) {
  return Query::collection_of(collection).where("uid", "==", uid);
}

}  // namespace

const std::vector<WarmUpRead>& offline_cache_reads() {
  static const std::vector<WarmUpRead> reads = {
      {"today's plan",
       [](CloudStore& cloud, const std::string& uid, const std::string& date) {
         return read_document(cloud, uid, "daily_plan_completions/" + uid + "_" + date, CloudStore::kUnscoped);
       }},
      {"custom words",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("custom_words", uid), "custom_vocab/words");
       }},
      {"custom lessons",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("custom_lessons", uid), "custom_vocab/lessons");
       }},
      {"stories",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("stories", uid), "stories/list");
       }},
      {"uncompleted stories",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("stories", uid).where("completed", "==", false), "stories/list");
       }},
      {"reading statistics",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_document(cloud, uid, "reading_stats/" + uid, "reading/stats_doc");
       }},
      {"speeches",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("speeches", uid), "speech/list");
       }},
      {"speech practice sessions",
       [](CloudStore& cloud, const std::string& uid, const std::string&) {
         return read_query(cloud, uid, owned_by("speech_sessions", uid), CloudStore::kUnscoped);
       }},
  };
  return reads;
}

WarmUpCounts warm_user_offline_cache(CloudStore& cloud, const std::string& uid, int64_t now_ms,
                                     const std::vector<WarmUpRead>& reads) {
  WarmUpCounts counts;
  if (uid.empty()) return counts;
  const std::string date = app::date_key(app::local_date_of(now_ms));
  std::vector<std::future<bool>> running;
  running.reserve(reads.size());
  for (const auto& read : reads) {
    const auto run = [&cloud, &uid, &date, &read]() -> bool {
      try {
        return read.run(cloud, uid, date).ok();
      } catch (const std::exception&) {
        return false;
      }
    };
    try {
      running.push_back(std::async(std::launch::async, run));
    } catch (const std::system_error&) {
      running.push_back(std::async(std::launch::deferred, run));  // no thread to spare: run it while waiting
    }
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

OfflineCacheWarmer::OfflineCacheWarmer(Scheduler& scheduler, WarmUp warm_up)
    : state_(std::make_shared<State>()), scheduler_(scheduler) {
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
  const auto id = scheduler_.schedule_after(kOfflineCacheWarmUpDelayMs, [weak, generation] {
    auto state = weak.lock();
    if (!state) return;
    {
      std::lock_guard lock(state->mutex);
      if (generation != state->generation) return;
      state->delay_passed = true;
      state->scheduled.reset();
    }
    attempt(state, generation);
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
  scheduler_.schedule_after(0, [weak, generation] {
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

// ---------------------------------------------------------------- following the account

std::optional<std::string> learner_with_profile(const Json& auth_state) {
  if (!auth_state.is_object()) return std::nullopt;
  const auto user = auth_state.find("user");
  const auto profile = auth_state.find("userProfile");
  if (user == auth_state.end() || !user->is_object() || profile == auth_state.end() || !profile->is_object()) {
    return std::nullopt;
  }
  const auto uid = user->find("uid");
  if (uid == user->end() || !uid->is_string() || uid->get_ref<const std::string&>().empty()) return std::nullopt;
  return uid->get<std::string>();
}

AccountEventFollower::AccountEventFollower(EventHub& events, OfflineCacheWarmer& warmer,
                                           const std::function<Json()>& current_state)
    : events_(events), subscription_(events.subscribe()) {
  if (current_state) warmer.set_account(learner_with_profile(current_state()));
  thread_ = std::thread([this, &warmer] {
    while (!stopping_.load()) {
      auto event = subscription_->next(std::chrono::milliseconds(1000));
      if (!event) {
        if (subscription_->closed()) return;
        continue;
      }
      if (event->name == app::kAuthStateEvent) warmer.set_account(learner_with_profile(event->payload));
    }
  });
}

AccountEventFollower::~AccountEventFollower() {
  stopping_ = true;
  events_.unsubscribe(subscription_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace lomaru::content
