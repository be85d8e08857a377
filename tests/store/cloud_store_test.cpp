#include "core/store/cloud_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/store/cloud_store_module.h"
#include "core/store/document_store.h"
#include "tests/store/document_store_testing.h"

namespace lomaru::store {
namespace {

using store_testing::ScratchDir;
using store_testing::UnreachableBackend;

const Caller kAnna = Caller::learner("anna");
const Caller kBen = Caller::learner("ben");

struct LocalCloud {
  ScratchDir dir;
  std::shared_ptr<DocumentStore> documents = store_testing::open_store(dir.path());
  std::shared_ptr<AccessRules> rules = [] {
    auto rules = std::make_shared<AccessRules>();
    rules->open_collection("public_profiles", {Audience::SignedIn, Audience::Owner});
    return rules;
  }();
  CloudStore cloud{std::make_shared<LocalCloudBackend>(documents, rules)};
};

TEST(CloudStoreCounter, CountsOnlyPositiveFiniteReads) {
  CloudStore cloud(std::make_shared<UnreachableBackend>());
  for (double n : {0.0, -3.0, std::nan(""), double(INFINITY), -double(INFINITY)}) cloud.count(n, "x");
  EXPECT_EQ(cloud.total_reads(), 0);
  EXPECT_TRUE(cloud.reads_by_scope().empty());
  cloud.count(2, "news/feed");
  cloud.count(1);
  EXPECT_EQ(cloud.total_reads(), 3);
  EXPECT_EQ(cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"news/feed", 2}, {"unscoped", 1}}));
  cloud.reset_reads();
  EXPECT_EQ(cloud.total_reads(), 0);
  EXPECT_TRUE(cloud.reads_by_scope().empty());
}

TEST(CloudStoreCounter, WithReadScopeRestoresAfterSuccessFailureAndThrow) {
  LocalCloud local;
  auto& cloud = local.cloud;
  cloud.set_read_scope("stories/list");
  auto ok = cloud.with_read_scope("stories/item", [&] { return cloud.read_document(kAnna, "users/anna"); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(cloud.current_read_scope(), "stories/list");

  auto failed = cloud.with_read_scope("news/item", [&] { return cloud.read_document(kAnna, "users/ben"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "permission-denied");
  EXPECT_EQ(cloud.current_read_scope(), "stories/list");

  EXPECT_THROW(cloud.with_read_scope("news/feed", []() -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_EQ(cloud.current_read_scope(), "stories/list");
  EXPECT_EQ(cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"stories/item", 1}}));

  cloud.set_read_scope("");
  EXPECT_EQ(cloud.current_read_scope(), "unscoped");
}

TEST(CloudStoreCounter, ReadsCountWhatTheyReturn) {
  LocalCloud local;
  auto& cloud = local.cloud;
  for (const char* id : {"a", "b", "c"})
    ASSERT_TRUE(cloud.set(kAnna, std::string("users/anna/speech/") + id, {{"n", 1}}));
  const Query speech = Query::collection_of("users/anna/speech");
  cloud.set_read_scope("speech/list");
  EXPECT_EQ(cloud.read_query(kAnna, speech).value().size(), 3u);
  EXPECT_EQ(cloud.read_query_server_first(kAnna, speech).value().size(), 3u);
  EXPECT_EQ(cloud.read_query_from_cache(kAnna, speech).value().size(), 3u);  // not counted
  EXPECT_TRUE(cloud.read_document_server_first(kAnna, "users/anna/speech/none"));  // a missing document counts 1
  EXPECT_EQ(cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"speech/list", 7}}));
}

TEST(CloudStoreOffline, ReadsFallBackToTheCache) {
  auto backend = std::make_shared<UnreachableBackend>();
  backend->cache["users/anna"] = {{"displayName", "Anna"}};
  CloudStore cloud(backend);
  cloud.set_server_reachable(false);
  cloud.set_read_scope("reading/stats_doc");

  // Cached: the cached document comes back and still counts 1.
  for (auto read : {&CloudStore::read_document, &CloudStore::read_document_server_first}) {
    auto got = (cloud.*read)(kAnna, "users/anna");
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_TRUE(got.value().from_cache);
    EXPECT_EQ(got.value().data["displayName"], "Anna");
  }
  EXPECT_EQ(cloud.total_reads(), 2);

  // Not cached: the server's error, not the cache miss.
  auto missing = cloud.read_document(kAnna, "users/ben");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, backend->server_error.message);
  auto missing_first = cloud.read_document_server_first(kAnna, "users/ben");
  ASSERT_FALSE(missing_first);
  EXPECT_EQ(missing_first.error().message, backend->server_error.message);
  EXPECT_EQ(cloud.total_reads(), 2);

  auto query = cloud.read_query_server_first(kAnna, Query::collection_of("users"));
  ASSERT_TRUE(query);
  EXPECT_EQ(query.value().size(), 1u);
  EXPECT_EQ(cloud.total_reads(), 3);

  // A cache failure of another kind is raised as it is.
  backend->cache_error = Error{"internal", "The cache is damaged."};
  auto broken = cloud.read_document(kAnna, "users/anna");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "internal");

  // A server-first read falls back only on offline-like errors.
  backend->cache_error.reset();
  backend->server_error = Error{"permission-denied", "Missing or insufficient permissions."};
  auto refused = cloud.read_document_server_first(kAnna, "users/anna");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "permission-denied");
}

TEST(CloudStoreErrors, ClassifyOfflineLikeErrors) {
  struct Case {
    Error error;
    bool unavailable, offline_like;
  };
  const Case cases[] = {
      {{"unavailable", "x"}, true, true},
      {{"firestore/unavailable", "x"}, true, true},
      {{"deadline-exceeded", "x"}, false, true},
      {{"firestore/deadline-exceeded", "x"}, false, true},
      {{"internal", "Failed to get document because the client is offline."}, false, true},
      {{"internal", "Client is OFFLINE"}, false, true},
      {{"permission-denied", "Missing or insufficient permissions."}, false, false},
      {{"failed-precondition", "x"}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CloudStore::is_unavailable(c.error), c.unavailable) << c.error.code << " " << c.error.message;
    EXPECT_EQ(CloudStore::is_offline_like(c.error), c.offline_like) << c.error.code << " " << c.error.message;
  }
}

TEST(CloudStoreListeners, KeepTheScopeCapturedAtSubscription) {
  LocalCloud local;
  auto& cloud = local.cloud;
  local.rules->open_collection("culture_videos", {Audience::SignedIn, Audience::Nobody});
  ASSERT_TRUE(local.documents->set("culture_videos/v1", {{"title", "x"}}));
  std::atomic<int> snapshots{0};
  cloud.set_read_scope("culture/feed");
  auto sub = cloud.subscribe(kAnna, Query::collection_of("culture_videos"),
                             [&](const Result<QuerySnapshot>& s) { snapshots += s ? 1 : 100; });
  ASSERT_TRUE(sub);
  cloud.set_read_scope("news/feed");
  local.documents->wait_for_listeners();
  ASSERT_TRUE(local.documents->set("culture_videos/v2", {{"title", "y"}}));
  local.documents->wait_for_listeners();
  EXPECT_EQ(snapshots, 2);
  EXPECT_EQ(cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"culture/feed", 3}}));

  auto doc_sub = cloud.subscribe(kAnna, "culture_videos/v1", [&](const Result<DocumentSnapshot>&) { ++snapshots; });
  ASSERT_TRUE(doc_sub);
  local.documents->wait_for_listeners();
  EXPECT_EQ(snapshots, 3);
  EXPECT_EQ(cloud.total_reads(), 3);  // a document snapshot has no size

  auto refused = cloud.subscribe(kAnna, "users/ben", [](const Result<DocumentSnapshot>&) {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "permission-denied");
}

TEST(CloudStoreTransactions, AttemptsAndRules) {
  LocalCloud local;
  auto& cloud = local.cloud;
  auto none = cloud.run_transaction(kAnna, [](Transaction&) -> Result<Json> { return Json(); }, {0});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "Max attempts must be at least 1");

  ASSERT_TRUE(cloud.set(kAnna, "users/anna", {{"totalPoints", 1}}));
  auto awarded = cloud.run_transaction(kAnna, [](Transaction& tx) -> Result<Json> {
    auto me = tx.get("users/anna");
    if (!me) return me.error();
    tx.update("users/anna", {{"totalPoints", field_value::increment(int64_t{5})},
                             {FieldPath::of({"weeklyPoints", "2026-07"}), field_value::increment(int64_t{5})}});
    tx.set("public_profiles/anna", {{"weeklyPoints", {{"2026-07", 5}}}}, {true});
    return Json(true);
  });
  ASSERT_TRUE(awarded) << awarded.error().message;
  EXPECT_EQ(local.documents->get("users/anna").value().data["totalPoints"], 6);

  // A transaction that writes where the caller may not writes nothing at all.
  auto trespass = cloud.run_transaction(kAnna, [](Transaction& tx) -> Result<Json> {
    tx.update("users/anna", {{"totalPoints", 0}});
    tx.set("public_profiles/ben", {{"weeklyPoints", {}}});
    return Json(true);
  });
  ASSERT_FALSE(trespass);
  EXPECT_EQ(trespass.error().code, "permission-denied");
  EXPECT_EQ(local.documents->get("users/anna").value().data["totalPoints"], 6);
  EXPECT_FALSE(local.documents->get("public_profiles/ben").value().exists);
}

TEST(AccessRules, DecideByCallerAndPath) {
  AccessRules rules;
  rules.open_collection("public_profiles", {Audience::SignedIn, Audience::Owner});
  rules.open_collection("rooms", {Audience::SignedIn, Audience::SignedIn,
                                  [](const Caller& c, Access a, std::string_view path) {
                                    return a == Access::Read || path.find("/messages/" + c.uid) != std::string_view::npos;
                                  }});
  struct Case {
    const char* name;
    Caller caller;
    Access access;
    const char* path;
    bool allowed;
  };
  const Case cases[] = {
      {"own profile", kAnna, Access::Read, "users/anna", true},
      {"own tool progress", kAnna, Access::Write, "users/anna/toolProgress/writing", true},
      {"another learner's profile", kAnna, Access::Read, "users/ben", false},
      {"another learner's sub-collection", kAnna, Access::Write, "users/ben/toolProgress/writing", false},
      {"anyone's public profile", kAnna, Access::Read, "public_profiles/ben", true},
      {"own public profile", kAnna, Access::Write, "public_profiles/anna", true},
      {"another's public profile", kAnna, Access::Write, "public_profiles/ben", false},
      {"signed out", Caller::signed_out(), Access::Read, "public_profiles/ben", false},
      {"a closed collection", kAnna, Access::Read, "culture_videos/v1", false},
      {"an opened collection", kBen, Access::Read, "rooms/r1", true},
      {"an opened collection's finer rule", kBen, Access::Write, "rooms/r1/messages/ben", true},
      {"an opened collection's finer rule refuses", kBen, Access::Write, "rooms/r1/messages/anna", false},
      {"the program itself", Caller::system(), Access::Write, "users/ben", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<bool>(rules.check_document(c.caller, c.access, c.path)), c.allowed) << c.name;

  EXPECT_TRUE(rules.check_query(kAnna, Query::collection_of("users/anna/toolProgress")));
  EXPECT_TRUE(rules.check_query(kAnna, Query::collection_of("public_profiles").order_by("weeklyPoints")));
  EXPECT_FALSE(rules.check_query(kAnna, Query::collection_of("users")));
  EXPECT_FALSE(rules.check_query(kAnna, Query::collection_of("users/ben/toolProgress")));
  EXPECT_FALSE(rules.check_query(kAnna, Query::collection_group("toolProgress")));
  rules.open_collection_group("toolProgress");
  EXPECT_TRUE(rules.check_query(kAnna, Query::collection_group("toolProgress")));
}

TEST(CloudStoreWrites, RefusedWritesChangeNothing) {
  LocalCloud local;
  auto& cloud = local.cloud;
  ASSERT_TRUE(cloud.set(kBen, "users/ben", {{"n", 1}}));
  auto denied = cloud.commit(kAnna, WriteBatch().set("users/anna", {{"n", 1}}).update("users/ben", {{"n", 2}}));
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().code, "permission-denied");
  EXPECT_FALSE(local.documents->get("users/anna").value().exists);
  EXPECT_EQ(local.documents->get("users/ben").value().data["n"], 1);
  auto added = cloud.add(kAnna, "users/anna/notificationTokens", {{"token", "t"}});
  ASSERT_TRUE(added);
  EXPECT_EQ(parent_of(added.value()), "users/anna/notificationTokens");
}

TEST(CloudStoreCommands, ReadStatsAndLiveSnapshots) {
  EventHub events;
  auto local = std::make_unique<LocalCloud>();
  auto shared_cloud = std::shared_ptr<CloudStore>(&local->cloud, [](CloudStore*) {});
  CommandRegistry registry;
  CloudStoreModule(shared_cloud, events).register_commands(registry);
  RequestContext signed_in{"anna"};
  auto listener = events.subscribe();

  local->cloud.count(4, "leaderboard/users");
  auto stats = registry.invoke("cloudStore.readStats", Json::object(), signed_in);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats.value(), (Json{{"totalReads", 4}, {"readsByScope", {{"leaderboard/users", 4}}}}));
  ASSERT_TRUE(registry.invoke("cloudStore.resetReads", Json::object(), signed_in));
  EXPECT_EQ(local->cloud.total_reads(), 0);

  auto sub = registry.invoke("cloudStore.subscribe", {{"query", {{"collection", "users/anna/speech"}}}, {"scope", "speech/list"}},
                             signed_in);
  ASSERT_TRUE(sub) << sub.error().message;
  auto first = listener->next(std::chrono::seconds(5));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "cloud-store-snapshot");
  EXPECT_EQ(first->payload["subscriptionId"], sub.value()["subscriptionId"]);
  EXPECT_EQ(first->payload["query"]["size"], 0);
  ASSERT_TRUE(local->cloud.set(kAnna, "users/anna/speech/s1", {{"score", 8}}));
  auto second = listener->next(std::chrono::seconds(5));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->payload["query"]["documents"][0]["data"]["score"], 8);
  EXPECT_EQ(local->cloud.reads_by_scope(), (std::map<std::string, int64_t>{{"speech/list", 1}}));
  ASSERT_TRUE(registry.invoke("cloudStore.unsubscribe", {{"subscriptionId", sub.value()["subscriptionId"]}}, signed_in));

  auto refused = registry.invoke("cloudStore.subscribe", {{"path", "users/ben"}}, signed_in);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "permission-denied");
  EXPECT_FALSE(registry.invoke("cloudStore.subscribe", {{"path", "users/anna"}}, RequestContext{}));
  EXPECT_FALSE(registry.invoke("cloudStore.subscribe", Json::object()));
}

}  // namespace
}  // namespace lomaru::store
