#include "core/store/document_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "tests/store/document_store_testing.h"

namespace lomaru::store {
namespace {

using store_testing::open_store;
using store_testing::ScratchDir;

std::vector<std::string> ids(const QuerySnapshot& s) {
  std::vector<std::string> out;
  for (const auto& d : s.documents) out.push_back(d.id());
  return out;
}

std::string integrity(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  std::string answer = sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return answer;
}

TEST(DocumentStore, ValuesKeepTheirKindThroughTheDisk) {
  ScratchDir dir;
  const Json data = {{"int", 3},
                     {"float", 3.0},
                     {"big", INT64_C(9007199254740993)},
                     {"negative", -0.25},
                     {"tiny", 1e-300},
                     {"at", timestamp_value(1750000000123)},
                     {"text", "สวัสดีครับ"},
                     {"nested", {{"list", {1, 2.5, "x", nullptr, true, Json::array({Json::object()})}}}},
                     {"empty", Json::object()}};
  {
    auto store = open_store(dir.path());
    ASSERT_TRUE(store->set("users/u1", data));
  }
  auto store = open_store(dir.path());  // a fresh process's view
  auto got = store->get("users/u1");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got.value().exists);
  EXPECT_EQ(got.value().data.dump(), data.dump());
  EXPECT_TRUE(got.value().data["int"].is_number_integer());
  EXPECT_TRUE(got.value().data["float"].is_number_float());
  EXPECT_TRUE(is_timestamp(got.value().data["at"]));
  EXPECT_FALSE(store->get("users/u2").value().exists);
}

TEST(DocumentStore, CommitTimeComesFromTheStoreClock) {
  ScratchDir dir;
  ManualClock clock(1000);
  DocumentStoreOptions options;
  options.clock = &clock;
  auto store = open_store(dir.path(), options);
  ASSERT_TRUE(store->set("c/d", {{"at", field_value::server_timestamp()}}));
  clock.set(2000);
  ASSERT_TRUE(store->update("c/d", {{"n", 1}}));
  auto got = store->get("c/d").value();
  EXPECT_EQ(got.data["at"], timestamp_value(1000));
  EXPECT_EQ(got.create_time, 1000);
  EXPECT_EQ(got.update_time, 2000);
}

TEST(DocumentStore, BatchIsAllOrNothing) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  ASSERT_TRUE(store->set("c/a", {{"n", 1}}));
  WriteBatch batch;
  batch.set("c/b", {{"n", 2}}).update("c/a", {{"n", field_value::increment(int64_t{1})}}).update("c/missing", {{"n", 1}});
  auto done = store->commit(batch);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "not-found");
  EXPECT_FALSE(store->get("c/b").value().exists);
  EXPECT_EQ(store->get("c/a").value().data["n"], 1);

  WriteBatch good;
  good.set("c/b", {{"n", 2}}).update("c/a", {{"n", field_value::increment(int64_t{1})}}).remove("c/a");
  ASSERT_TRUE(store->commit(good));
  EXPECT_FALSE(store->get("c/a").value().exists);
  EXPECT_TRUE(store->get("c/b").value().exists);
  auto added = store->add("c", {{"n", 3}});
  ASSERT_TRUE(added);
  EXPECT_EQ(id_of(added.value()).size(), 20u);
  EXPECT_EQ(store->get(added.value()).value().data["n"], 3);
}

// Queries over values of every kind, each run on a plain collection and on one
// whose fields are indexed: both must give the same answer.
TEST(DocumentStore, QueriesFilterAndOrderMixedKinds) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  const std::pair<const char*, Json> values[] = {
      {"null", nullptr},       {"false", false},       {"true", true},    {"minus", -1},
      {"two", 2},              {"twoF", 2.0},          {"twoHalf", 2.5},  {"time", timestamp_value(100)},
      {"a", "a"},              {"b", "b"},             {"list", Json::array({1})}, {"map", Json{{"x", 1}}},
  };
  for (const char* collection : {"plain", "indexed"}) {
    if (std::string(collection) == "indexed") {
      ASSERT_TRUE(store->declare_index("indexed", "v"));
      ASSERT_TRUE(store->declare_index("indexed", "tags"));
    }
    int i = 0;
    for (const auto& [id, v] : values)
      ASSERT_TRUE(store->set(std::string(collection) + "/" + id, {{"v", v}, {"rank", i++}, {"tags", {id, "all"}}}));
    ASSERT_TRUE(store->set(std::string(collection) + "/nov", {{"rank", 99}, {"tags", Json::array()}}));
    ASSERT_TRUE(store->set(std::string(collection) + "/two/sub/x", {{"v", 2}}));  // another collection
  }

  struct Case {
    const char* name;
    std::function<void(Query&)> build;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"order by kind then value; a missing field is left out", [](Query& q) { q.order_by("v"); },
       {"null", "false", "true", "minus", "two", "twoF", "twoHalf", "time", "a", "b", "list", "map"}},
      {"descending with a limit", [](Query& q) { q.order_by("v", Direction::Descending).limit_to(3); },
       {"map", "list", "b"}},
      {"last documents of an ordering", [](Query& q) { q.order_by("v").limit_to_last_n(2); }, {"list", "map"}},
      {"an integer equals the same number", [](Query& q) { q.where("v", "==", 2.0); }, {"two", "twoF"}},
      {"a range matches its own kind only", [](Query& q) { q.where("v", ">", 1).order_by("v"); },
       {"two", "twoF", "twoHalf"}},
      {"a text range", [](Query& q) { q.where("v", "<", "b"); }, {"a"}},
      {"time stamps compare as time", [](Query& q) { q.where("v", ">=", timestamp_value(50)); }, {"time"}},
      {"in", [](Query& q) { q.where("v", "in", {true, "a", 2.5}).order_by("rank"); }, {"true", "twoHalf", "a"}},
      {"not equal leaves out null and missing", [](Query& q) { q.where("v", "!=", "a").where("rank", "<", 3); },
       {"false", "true"}},
      {"array contains", [](Query& q) { q.where("tags", "array-contains", "b"); }, {"b"}},
      {"array contains any", [](Query& q) { q.where("tags", "array-contains-any", {"a", "b", "zzz"}); }, {"a", "b"}},
      {"two filters and an order", [](Query& q) {
         q.where("tags", "array-contains", "all").where("rank", ">=", 9).order_by("rank", Direction::Descending);
       }, {"map", "list", "b"}},
      {"a cursor after a value", [](Query& q) { q.order_by("rank").start_after({8}).limit_to(2); }, {"b", "list"}},
      {"a cursor with a document id", [](Query& q) { q.order_by("v").start_at({2, "twoF"}).end_before({"a"}); },
       {"twoF", "twoHalf", "time"}},
      {"ordering by document id", [](Query& q) { q.where("rank", "<", 3).order_by(FieldPath::document_id()); },
       {"false", "null", "true"}},
  };
  for (const char* collection : {"plain", "indexed"}) {
    for (const auto& c : cases) {
      Query q = Query::collection_of(collection);
      c.build(q);
      auto result = store->query(q);
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      EXPECT_EQ(ids(result.value()), c.expected) << collection << ": " << c.name;
    }
  }
  auto group = store->query(Query::collection_group("sub"));
  ASSERT_TRUE(group);
  EXPECT_EQ(group.value().size(), 2u);
}

TEST(DocumentStore, FiltersReachKeysWithDotsQuotesAndThai) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(store->set("c/d" + std::to_string(i), {{"weekly", {{"2026-07", i}}},
                                                       {"w", {{"1.0", i * 10}}},
                                                       {"คำ", i % 2 ? "ไป" : "มา"},
                                                       {"say \"hi\"", i}}));
  struct Case {
    Filter filter;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"weekly.2026-07", Operator::GreaterOrEqual, 2}, {"d2", "d3"}},
      {{FieldPath::of({"w", "1.0"}), Operator::Equal, 10}, {"d1"}},
      {{FieldPath::of({"คำ"}), Operator::Equal, "ไป"}, {"d1", "d3"}},
      {{FieldPath::of({"say \"hi\""}), Operator::Less, 1}, {"d0"}},
      {{FieldPath::of({"w", "1.0"}), Operator::In, {0, 30.0, "10"}}, {"d0", "d3"}},
  };
  for (const auto& c : cases) {
    Query q = Query::collection_of("c");
    q.filters.push_back(c.filter);
    auto result = store->query(q);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(ids(result.value()), c.expected) << c.filter.field.canonical();
  }
}

TEST(DocumentStore, IndexFollowsEveryWrite) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  ASSERT_TRUE(store->set("rooms/r/members/a", {{"points", 5}}));
  ASSERT_TRUE(store->declare_index("members", "points"));  // indexes what is there
  ASSERT_TRUE(store->set("rooms/r/members/b", {{"points", 7}}));
  ASSERT_TRUE(store->update("rooms/r/members/a", {{"points", field_value::increment(int64_t{10})}}));
  ASSERT_TRUE(store->set("rooms/r/members/c", {{"points", 1}}));
  ASSERT_TRUE(store->remove("rooms/r/members/b"));
  const auto top = store->query(Query::collection_of("rooms/r/members").order_by("points", Direction::Descending).limit_to(1));
  ASSERT_TRUE(top);
  EXPECT_EQ(ids(top.value()), std::vector<std::string>{"a"});
  const auto equal = store->query(Query::collection_of("rooms/r/members").where("points", "==", 7));
  EXPECT_TRUE(equal.value().documents.empty());
  // The index survives reopening.
  store.reset();
  store = open_store(dir.path());
  ASSERT_TRUE(store->set("rooms/r/members/d", {{"points", 100}}));
  const auto again = store->query(Query::collection_of("rooms/r/members").order_by("points", Direction::Descending).limit_to(2));
  EXPECT_EQ(ids(again.value()), (std::vector<std::string>{"d", "a"}));
}

TEST(DocumentStore, TransactionRetriesAfterAConflictingWrite) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  ASSERT_TRUE(store->set("c/x", {{"n", 0}}));
  int runs = 0;
  auto result = store->run_transaction([&](Transaction& tx) -> Result<Json> {
    ++runs;
    auto snap = tx.get("c/x");
    if (!snap) return snap.error();
    const int64_t n = snap.value().data["n"].get<int64_t>();
    if (runs == 1) {
      EXPECT_TRUE(store->set("c/x", {{"n", 100}}));  // another writer gets in between
    }
    tx.set("c/x", {{"n", n + 1}});
    tx.set("c/log", {{"last", n + 1}});
    return Json(n + 1);
  });
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(result.value(), 101);
  EXPECT_EQ(store->get("c/x").value().data["n"], 101);
  EXPECT_EQ(store->get("c/log").value().data["last"], 101);
}

TEST(DocumentStore, TransactionLimitsAndFailures) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  ASSERT_TRUE(store->set("c/x", {{"n", 0}}));

  auto none = store->run_transaction([](Transaction&) -> Result<Json> { return Json(); }, {0});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "Max attempts must be at least 1");

  int runs = 0;
  auto always_conflicting = store->run_transaction(
      [&](Transaction& tx) -> Result<Json> {
        ++runs;
        (void)tx.get("c/x");
        EXPECT_TRUE(store->update("c/x", {{"n", field_value::increment(int64_t{1})}}));
        tx.set("c/x", {{"n", -1}});
        return Json();
      },
      {3});
  ASSERT_FALSE(always_conflicting);
  EXPECT_EQ(always_conflicting.error().code, "aborted");
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(store->get("c/x").value().data["n"], 3);  // the transaction's write never landed

  runs = 0;
  auto refused = store->run_transaction([&](Transaction& tx) -> Result<Json> {
    ++runs;
    tx.set("c/y", {{"n", 1}});
    return Error{"failed-precondition", "No points left."};
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "No points left.");
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(store->get("c/y").value().exists);

  auto late_read = store->run_transaction([&](Transaction& tx) -> Result<Json> {
    tx.set("c/y", {{"n", 1}});
    auto snap = tx.get("c/x");
    if (!snap) return snap.error();
    return Json();
  });
  ASSERT_FALSE(late_read);
  EXPECT_EQ(late_read.error().code, "invalid-argument");
}

TEST(DocumentStore, ListenersHearEveryChangeTheyCanSee) {
  ScratchDir dir;
  auto store = open_store(dir.path());
  std::mutex mutex;
  std::vector<Json> doc_seen;
  std::vector<std::vector<std::string>> query_seen;
  auto doc_sub = store->listen("c/x", [&](const Result<DocumentSnapshot>& s) {
    std::lock_guard lock(mutex);
    doc_seen.push_back(s.value().exists ? s.value().data : Json());
  });
  auto query_sub = store->listen(Query::collection_of("c").where("n", ">", 1), [&](const Result<QuerySnapshot>& s) {
    std::lock_guard lock(mutex);
    query_seen.push_back(ids(s.value()));
  });
  store->wait_for_listeners();
  ASSERT_TRUE(store->set("c/x", {{"n", 1}}));
  store->wait_for_listeners();
  ASSERT_TRUE(store->set("c/y", {{"n", 5}}));
  store->wait_for_listeners();
  ASSERT_TRUE(store->set("c/z", {{"n", 0}}));  // outside the query: no new snapshot
  store->wait_for_listeners();
  doc_sub.cancel();
  ASSERT_TRUE(store->set("c/x", {{"n", 2}}));
  store->wait_for_listeners();

  std::lock_guard lock(mutex);
  EXPECT_EQ(doc_seen, (std::vector<Json>{Json(), Json{{"n", 1}}}));
  const std::vector<std::vector<std::string>> expected = {{}, {"y"}, {"x", "y"}};
  EXPECT_EQ(query_seen, expected);
}

TEST(DocumentStore, ManyThreadsLoseNoIncrement) {
  ScratchDir dir;
  DocumentStoreOptions options;
  options.sync = DocumentStoreOptions::Sync::Normal;  // the same logic, less disk time
  auto store = open_store(dir.path(), options);
  ASSERT_TRUE(store->set("counters/a", {{"plain", 0}, {"tx", 0}}));
  constexpr int kThreads = 8, kRounds = 60;
  std::atomic<int> plain_ok{0}, tx_ok{0}, failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if ((i + t) % 2 == 0) {
          auto done = store->update("counters/a", {{"plain", field_value::increment(int64_t{1})}});
          done ? ++plain_ok : ++failures;
        } else {
          auto done = store->run_transaction(
              [](Transaction& tx) -> Result<Json> {
                auto a = tx.get("counters/a");
                auto b = tx.get("counters/b");
                if (!a || !b) return Error{"internal", "read failed"};
                const int64_t n = a.value().data["tx"].get<int64_t>();
                tx.set("counters/a", {{"tx", n + 1}}, {true});
                tx.set("counters/b", {{"tx", n + 1}});
                return Json(n + 1);
              },
              {100});
          done ? ++tx_ok : ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  const Json a = store->get("counters/a").value().data;
  EXPECT_EQ(a["plain"], plain_ok.load());
  EXPECT_EQ(a["tx"], tx_ok.load());
  EXPECT_EQ(store->get("counters/b").value().data["tx"], tx_ok.load());
  EXPECT_EQ(plain_ok + tx_ok, kThreads * kRounds);
}

// Fills the store until a write is refused; returns how many writes landed.
int fill_until_full(DocumentStore& store, const std::string& padding) {
  for (int i = 0; i < 100000; ++i) {
    auto done = store.set("fill/d" + std::to_string(i), {{"i", i}, {"pad", padding}});
    if (!done) {
      EXPECT_EQ(done.error().code, "resource-exhausted") << done.error().message;
      return i;
    }
  }
  ADD_FAILURE() << "the store never filled up";
  return 0;
}

void expect_all_there(const std::filesystem::path& dir, int written, const std::string& padding) {
  auto store = open_store(dir);
  for (int i = 0; i < written; ++i) {
    auto got = store->get("fill/d" + std::to_string(i));
    ASSERT_TRUE(got && got.value().exists) << i;
    ASSERT_EQ(got.value().data["pad"], padding);
  }
  EXPECT_FALSE(store->get("fill/d" + std::to_string(written)).value().exists);
}

TEST(DocumentStore, AFullStoreRefusesTheWriteAndKeepsWhatItHad) {
  ScratchDir dir;
  const std::string padding(3000, 'x');
  DocumentStoreOptions options;
  options.max_pages = 60;
  int written = 0;
  {
    auto store = open_store(dir.path(), options);
    written = fill_until_full(*store, padding);
    ASSERT_GT(written, 5);
    auto again = store->update("fill/d0", {{"more", padding}});  // still full, still refused
    EXPECT_FALSE(again);
  }
  expect_all_there(dir.path(), written, padding);
  EXPECT_EQ(integrity(dir.path() / "documents.sqlite3"), "ok");
}

TEST(DocumentStore, AFullDiskRefusesTheWriteAndKeepsWhatItHad) {
  ScratchDir dir;
  const auto mount_point = dir.path() / "small";
  std::filesystem::create_directories(mount_point);
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=640k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  const std::string padding(3000, 'y');
  int written = 0;
  {
    auto store = open_store(mount_point);
    written = fill_until_full(*store, padding);
    ASSERT_GT(written, 5);
  }
  expect_all_there(mount_point, written, padding);
  EXPECT_EQ(integrity(mount_point / "documents.sqlite3"), "ok");
}

}  // namespace
}  // namespace lomaru::store

namespace lomaru::store {
namespace {

TEST(DocumentStoreDamage, ADamagedFileIsNeverWrittenOverAndACopyIsKept) {
  store_testing::ScratchDir dir;
  const auto file = dir.path() / "documents.sqlite3";
  const std::string garbage(8192, 'x');
  std::ofstream(file, std::ios::binary) << garbage;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto opened = DocumentStore::open(file);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, "data-loss");
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), garbage);
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("documents.sqlite3.damaged-")) ++copies;
  EXPECT_EQ(copies, 1);  // kept once, not at every start
}

}  // namespace
}  // namespace lomaru::store
