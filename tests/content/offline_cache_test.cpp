// The warm-up of the cloud store's offline
// cache: the eight reads of the learner's documents, when they run, and how
// the warmer follows the account and the connection.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "content_fixture.h"
#include "core/app/cloud_store.h"
#include "core/app/document_store.h"
#include "core/app/user_profile.h"
#include "core/content/offline_cache.h"

using namespace lomaru;
using namespace lomaru::content;
using namespace lomaru::content::testing;

namespace {

// --- the eight reads ---

struct LocalCloud {
  TempDir dir;
  std::shared_ptr<app::DocumentStore> documents = [this] {
    auto store = app::DocumentStore::open(dir.path / "documents.sqlite3");
    if (!store) throw std::runtime_error(store.error().message);
    return store.value();
  }();
  std::shared_ptr<app::AccessRules> rules = std::make_shared<app::AccessRules>();
  app::CloudStore cloud{std::make_shared<app::LocalCloudBackend>(documents, rules)};

  void add(const std::string& path, Json data) {
    ASSERT_TRUE(cloud.set(app::Caller::system(), path, std::move(data)));
  }
};

TEST(OfflineCacheWarmUp, ReadsTheLearnersDocumentsCountingWhatFails) {
  LocalCloud local;
  // Only some of the collections are open yet; the others refuse the reads.
  for (const char* collection : {"custom_words", "stories", "reading_stats"}) {
    local.rules->open_collection(collection, {app::Audience::SignedIn, app::Audience::SignedIn});
  }
  local.add("custom_words/w1", {{"uid", "anna"}, {"thai", "น้ำ"}});
  local.add("custom_words/w2", {{"uid", "ben"}, {"thai", "ข้าว"}});
  local.add("stories/s1", {{"uid", "anna"}, {"completed", true}});
  local.add("stories/s2", {{"uid", "anna"}, {"completed", false}});
  local.add("reading_stats/anna", {{"uid", "anna"}, {"totalWordsRead", 12}});

  EXPECT_EQ(warm_user_offline_cache(local.cloud, "", 0), (WarmUpCounts{0, 0}));
  EXPECT_EQ(local.cloud.total_reads(), 0);

  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", 0), (WarmUpCounts{4, 4}));
  EXPECT_EQ(local.cloud.reads_by_scope(),
            (std::map<std::string, int64_t>{{"custom_vocab/words", 1}, {"stories/list", 3}, {"reading/stats_doc", 1}}));

  // With every collection open, all eight succeed, whether or not documents exist.
  for (const char* collection : {"daily_plan_completions", "custom_lessons", "speeches", "speech_sessions"}) {
    local.rules->open_collection(collection, {app::Audience::SignedIn, app::Audience::SignedIn});
  }
  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", 0), (WarmUpCounts{8, 0}));
}

TEST(OfflineCacheWarmUp, TodaysPlanIsTheLocalDatesDocument) {
  LocalCloud local;
  local.rules->open_collection("daily_plan_completions", {app::Audience::SignedIn, app::Audience::SignedIn});
  const int64_t now = 1767268800000;  // 2026-01-01T12:00:00Z
  const std::string today = app::date_key(app::local_date_of(now));
  local.add("daily_plan_completions/anna_" + today, {{"uid", "anna"}});
  const std::vector<WarmUpRead> plan_only = {offline_cache_reads().front()};
  ASSERT_EQ(plan_only.front().name, "today's plan");
  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", now, plan_only), (WarmUpCounts{1, 0}));
  EXPECT_EQ(local.cloud.total_reads(), 1);  // the document was there to be read
}

TEST(OfflineCacheWarmUp, TheReadsRunAtTheSameTime) {
  LocalCloud local;
  // Each read waits until all have started: read one after another, they would give up.
  std::mutex mutex;
  std::condition_variable all_started;
  size_t started = 0;
  std::vector<WarmUpRead> reads;
  for (int i = 0; i < 8; ++i) {
    reads.push_back({"read " + std::to_string(i), [&, i](app::CloudStore&, const std::string&, const std::string&) -> Status {
                       std::unique_lock lock(mutex);
                       ++started;
                       all_started.notify_all();
                       if (!all_started.wait_for(lock, std::chrono::seconds(10), [&] { return started == 8; })) {
                         return Error{"deadline-exceeded", "ran alone"};
                       }
                       if (i == 3) throw std::runtime_error("a read that throws counts as failed");
                       return ok_status();
                     }});
  }
  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", 0, reads), (WarmUpCounts{7, 1}));
}

// --- the warmer ---

class Warmer : public ::testing::Test {
 protected:
  OfflineCacheWarmer::WarmUp recorder() {
    return [this](const std::string& uid) {
      calls.push_back(uid);
      return next_counts;
    };
  }
  ManualClock clock{5000};
  Scheduler scheduler{clock};
  std::vector<std::string> calls;
  WarmUpCounts next_counts{8, 0};
  OfflineCacheWarmer warmer{scheduler, recorder()};

  void advance(int64_t ms) {
    clock.advance(ms);
    scheduler.run_due();
  }
};

TEST_F(Warmer, WarmsOncePerAccountTenSecondsAfterItAppears) {
  warmer.set_account("anna");
  advance(9999);
  EXPECT_TRUE(calls.empty());
  advance(1);
  EXPECT_EQ(calls, std::vector<std::string>{"anna"});
  EXPECT_TRUE(warmer.warmed("anna"));
  EXPECT_EQ(warmer.last_counts(), (WarmUpCounts{8, 0}));

  // Signing out and in again does not warm the same account twice.
  warmer.set_account(std::nullopt);
  warmer.set_account("anna");
  EXPECT_EQ(scheduler.pending(), 0u);
  warmer.set_online(false);
  warmer.set_online(true);
  advance(20000);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Warmer, AnotherAccountBeforeTheDelayCancelsTheFirst) {
  warmer.set_account("anna");
  advance(5000);
  warmer.set_account("ben");
  advance(5000);
  EXPECT_TRUE(calls.empty());
  advance(5000);
  EXPECT_EQ(calls, std::vector<std::string>{"ben"});
  warmer.set_account(std::nullopt);
  advance(20000);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Warmer, OfflineItWaitsAndAFailedReadAllowsALaterAttempt) {
  warmer.set_online(false);
  warmer.set_account("anna");
  advance(10000);
  EXPECT_TRUE(calls.empty());
  warmer.set_online(true);  // back online: at once
  next_counts = {7, 1};
  advance(0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(warmer.warmed("anna"));

  warmer.set_online(false);
  next_counts = {8, 0};
  warmer.set_online(true);
  advance(0);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(warmer.warmed("anna"));

  warmer.set_online(false);
  warmer.set_online(true);
  advance(0);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Warmer, ComingOnlineBeforeTheDelayWaitsForIt) {
  warmer.set_online(false);
  warmer.set_account("anna");
  advance(3000);
  warmer.set_online(true);
  advance(0);
  EXPECT_TRUE(calls.empty());
  advance(7000);
  EXPECT_EQ(calls, std::vector<std::string>{"anna"});
}

TEST(LearnerWithProfile, NeedsASignedInUserAndAProfile) {
  const struct {
    Json state;
    std::optional<std::string> uid;
  } cases[] = {
      {nullptr, std::nullopt},
      {{{"user", nullptr}, {"userProfile", nullptr}}, std::nullopt},
      {{{"user", {{"uid", "anna"}}}, {"userProfile", nullptr}}, std::nullopt},
      {{{"user", {{"uid", ""}}}, {"userProfile", Json::object()}}, std::nullopt},
      {{{"user", {{"uid", "anna"}}}, {"userProfile", {{"uid", "anna"}}}}, "anna"},
  };
  for (const auto& c : cases) EXPECT_EQ(learner_with_profile(c.state), c.uid) << c.state.dump();
}

TEST(AccountEvents, TheCurrentLearnerAndLaterOnesAreFollowed) {
  ManualClock clock;
  Scheduler scheduler(clock);
  std::vector<std::string> calls;
  OfflineCacheWarmer warmer(scheduler, [&](const std::string& uid) {
    calls.push_back(uid);
    return WarmUpCounts{8, 0};
  });
  EventHub events;
  const Json anna = {{"user", {{"uid", "anna"}}}, {"userProfile", {{"firstName", "Anna"}}}};
  const Json ben = {{"user", {{"uid", "ben"}}}, {"userProfile", {{"firstName", "Ben"}}}};
  const Json signed_out = {{"user", nullptr}, {"userProfile", nullptr}};
  // The follower's thread hands events on; wait (boundedly) for what they cause.
  const auto wait_for_pending = [&](size_t n) {
    for (int i = 0; i < 1000 && scheduler.pending() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return scheduler.pending();
  };
  {
    AccountEventFollower follower(events, warmer, [&] { return anna; });
    EXPECT_EQ(scheduler.pending(), 1u);  // anna, from the current state
    events.emit("profile-changed", ben);  // not an account change
    events.emit("auth-state", signed_out);
    EXPECT_EQ(wait_for_pending(0), 0u);
    events.emit("auth-state", ben);
    EXPECT_EQ(wait_for_pending(1), 1u);
    clock.advance(10000);
    scheduler.run_due();
  }
  EXPECT_EQ(calls, std::vector<std::string>{"ben"});
  EXPECT_EQ(events.subscriber_count(), 0u);
}

}  // namespace
