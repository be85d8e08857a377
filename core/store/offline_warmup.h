#pragma once
// Warming the cloud store's offline cache for a signed-in learner: the reads
// that the modules declare (Module::offline_reads), run together, whose only
// purpose is that the cache holds them; their results are discarded. The
// warmer runs it once per account, ten seconds after a learner with a profile
// is present, and again when the machine comes back online while an account's
// warm-up has not succeeded yet.
//
// Safe to use from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/store/cloud_store.h"
#include "core/base/clock.h"
#include "core/base/scheduler.h"
#include "core/base/task_runner.h"

namespace lomaru::store {

struct WarmUpCounts {
  int fulfilled = 0;
  int rejected = 0;
  friend bool operator==(const WarmUpCounts&, const WarmUpCounts&) = default;
};

// One warm-up read: the learner's uid and today's local date key.
struct WarmUpRead {
  std::string name;
  std::function<Status(CloudStore&, const std::string& uid, const std::string& date_key)> run;
};

// Runs the reads at the same time on the task runner, as the learner, and
// waits for all of them; each failure is counted and otherwise ignored.
// Without a uid: {0, 0} at once.
WarmUpCounts warm_user_offline_cache(CloudStore& cloud, const std::string& uid, int64_t now_ms,
                                     const std::vector<WarmUpRead>& reads, TaskRunner& tasks);

inline constexpr int64_t kOfflineCacheWarmUpDelayMs = 10000;

class OfflineCacheWarmer {
 public:
  using WarmUp = std::function<WarmUpCounts(const std::string& uid)>;

  // The warm-up runs on `tasks` once its delay has passed on `scheduler`.
  OfflineCacheWarmer(Scheduler& scheduler, TaskRunner& tasks, WarmUp warm_up);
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
  TaskRunner& tasks_;
};

}  // namespace lomaru::store
