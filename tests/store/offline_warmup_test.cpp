// The warm-up of the cloud store's offline cache: the reads the modules
// declare, run together, and how the warmer follows the account and the
// connection.
#include "core/store/offline_warmup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/store/document_store_testing.h"

namespace lomaru::store {
namespace {

using store_testing::ScratchDir;

// --- the reads ---

struct LocalCloud {
  ScratchDir dir;
  std::shared_ptr<DocumentStore> documents = store_testing::open_store(dir.path());
  std::shared_ptr<AccessRules> rules = std::make_shared<AccessRules>();
  CloudStore cloud{std::make_shared<LocalCloudBackend>(documents, rules)};
};

WarmUpRead query_of(const std::string& collection, const std::string& scope) {
  return {collection, [collection, scope](CloudStore& cloud, const std::string& uid, const std::string&) -> Status {
            return cloud.with_read_scope(scope, [&]() -> Status {
              auto read = cloud.read_query(Caller::learner(uid),
                                           Query::collection_of(collection).where("uid", "==", uid));
              if (!read) return read.error();
              return ok_status();
            });
          }};
}

TEST(OfflineCacheWarmUp, ReadsAsTheLearnerCountingWhatFails) {
  LocalCloud local;
  TaskRunner tasks(2);
  // One collection is open to the learner, the other refuses the read.
  local.rules->open_collection("custom_words", {Audience::SignedIn, Audience::SignedIn});
  ASSERT_TRUE(local.cloud.set(Caller::system(), "custom_words/w1", {{"uid", "anna"}}));
  const std::vector<WarmUpRead> reads = {query_of("custom_words", "custom_vocab/words"), query_of("speeches", "speech/list")};

  EXPECT_EQ(warm_user_offline_cache(local.cloud, "", 0, reads, tasks), (WarmUpCounts{0, 0}));
  EXPECT_EQ(local.cloud.total_reads(), 0);
  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", 0, reads, tasks), (WarmUpCounts{1, 1}));
  EXPECT_EQ(local.cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"custom_vocab/words", 1}}));
}

TEST(OfflineCacheWarmUp, TheReadsRunAtTheSameTime) {
  LocalCloud local;
  TaskRunner tasks(8);
  // Each read waits until all have started: read one after another, they would give up.
  std::mutex mutex;
  std::condition_variable all_started;
  size_t started = 0;
  std::vector<WarmUpRead> reads;
  for (int i = 0; i < 8; ++i) {
    reads.push_back({"read " + std::to_string(i), [&, i](CloudStore&, const std::string&, const std::string&) -> Status {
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
  EXPECT_EQ(warm_user_offline_cache(local.cloud, "anna", 0, reads, tasks), (WarmUpCounts{7, 1}));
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
  std::unique_ptr<TaskRunner> tasks = TaskRunner::inline_runner();
  std::vector<std::string> calls;
  WarmUpCounts next_counts{8, 0};
  OfflineCacheWarmer warmer{scheduler, *tasks, recorder()};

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
  next_counts = {7, 1};
  warmer.set_online(true);  // back online: at once
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(warmer.warmed("anna"));

  warmer.set_online(false);
  next_counts = {8, 0};
  warmer.set_online(true);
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

}  // namespace
}  // namespace lomaru::store
