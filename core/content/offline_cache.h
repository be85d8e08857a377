#pragma once
// Warming the cloud store's offline cache for a signed-in learner: eight
// reads of the learner's documents, run together, whose only purpose is that
// the cache holds them; their results are discarded. The warmer runs it once
// per account, ten seconds after a learner with a profile is present, and
// again when the machine comes back online while an account's warm-up has
// not succeeded yet.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/app/cloud_store.h"
#include "core/base/clock.h"
#include "core/base/event_hub.h"
#include "core/base/scheduler.h"

namespace lomaru::content {

struct WarmUpCounts {
  int fulfilled = 0;
  int rejected = 0;
  friend bool operator==(const WarmUpCounts&, const WarmUpCounts&) = default;
};

// One warm-up read: the learner's uid and today's local date key.
struct WarmUpRead {
  std::string name;
  std::function<Status(app::CloudStore&, const std::string& uid, const std::string& date_key)> run;
};

// Today's plan for the local date, the learner's custom words and custom
// lessons, stories, uncompleted stories and reading statistics, speeches and
// all speech practice sessions.
const std::vector<WarmUpRead>& offline_cache_reads();

// Runs the reads at the same time as the learner and waits for all of them;
// each failure is counted and otherwise ignored. Without a uid: {0, 0} at once.
WarmUpCounts warm_user_offline_cache(app::CloudStore& cloud, const std::string& uid, int64_t now_ms,
                                     const std::vector<WarmUpRead>& reads = offline_cache_reads());

inline constexpr int64_t kOfflineCacheWarmUpDelayMs = 10000;

class OfflineCacheWarmer {
 public:
  using WarmUp = std::function<WarmUpCounts(const std::string& uid)>;

  OfflineCacheWarmer(Scheduler& scheduler, WarmUp warm_up);
  ~OfflineCacheWarmer();
  OfflineCacheWarmer(const OfflineCacheWarmer&) = delete;
  OfflineCacheWarmer& operator=(const OfflineCacheWarmer&) = delete;

  // The signed-in learner with a profile, or none. A new learner's warm-up is
  // scheduled kOfflineCacheWarmUpDelayMs later; a change of learner cancels
  // the previous one's pending warm-up.
  void set_account(std::optional<std::string> uid);
  // Offline, warm-ups are skipped; back online, an account whose delay has
  // passed and whose warm-up has not succeeded is warmed at once.
  void set_online(bool online);

  // The accounts whose warm-up ran without a failed read.
  bool warmed(const std::string& uid) const;
  // The counts of the last warm-up that ran, if any.
  std::optional<WarmUpCounts> last_counts() const;

 private:
  struct State;
  static void attempt(const std::shared_ptr<State>& state, uint64_t generation);
  std::shared_ptr<State> state_;
  Scheduler& scheduler_;
};

// The learner with a profile in an "auth-state" event payload, or none.
std::optional<std::string> learner_with_profile(const Json& auth_state);

// Follows the "auth-state" events of the hub into a warmer, starting from
// `current_state()` (read after subscribing, so nothing falls in between).
class AccountEventFollower {
 public:
  AccountEventFollower(EventHub& events, OfflineCacheWarmer& warmer, const std::function<Json()>& current_state);
  ~AccountEventFollower();
  AccountEventFollower(const AccountEventFollower&) = delete;
  AccountEventFollower& operator=(const AccountEventFollower&) = delete;

 private:
  EventHub& events_;
  std::shared_ptr<EventHub::Subscription> subscription_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace lomaru::content
