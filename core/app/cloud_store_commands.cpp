#include "core/app/cloud_store_commands.h"

#include <map>
#include <mutex>

#include "core/base/json_schema.h"
#include "core/base/random.h"

namespace lomaru::app {

namespace {

constexpr size_t kMaxSubscriptions = 256;

// Live subscriptions made by pages, by id.
struct SubscriptionTable {
  std::mutex mutex;
  std::map<std::string, Subscription> entries;
};

Error not_open() {
  return Error{"failed-precondition", "No data folder is open, so no cloud documents can be read."};
}

Json error_json(const Error& e) { return {{"code", e.code}, {"message", e.message}}; }

Json snapshot_event_schema_note() {
  return schema::named("CloudStoreSubscription", schema::object({{"subscriptionId", schema::string()}}));
}

}  // namespace

void register_cloud_store_commands(CommandRegistry& registry, EventHub& events, std::shared_ptr<CloudStore> store,
                                   std::function<Caller()> caller) {
  registry.add({
      "cloudStore.readStats",
      "The document read counter of this run: the total and the reads per read scope.",
      schema::object({}),
      schema::named("CloudStoreReadStats", schema::object({{"totalReads", schema::integer(0)},
                                                           {"readsByScope", schema::map(schema::integer(0))}})),
      [store](const Json&) -> Result<Json> {
        if (!store) return Json{{"totalReads", 0}, {"readsByScope", Json::object()}};
        return Json{{"totalReads", store->total_reads()}, {"readsByScope", store->reads_by_scope()}};
      },
  });

  registry.add({
      "cloudStore.resetReads",
      "Sets the document read counter back to zero.",
      schema::object({}),
      schema::null(),
      [store](const Json&) -> Result<Json> {
        if (store) store->reset_reads();
        return Json(nullptr);
      },
  });

  auto table = std::make_shared<SubscriptionTable>();
  registry.add({
      "cloudStore.subscribe",
      "Follows one document (path) or a query live as the signed-in learner; each snapshot arrives as the event "
      "\"cloud-store-snapshot\" {subscriptionId, document | query | error}. The query form is {collection, "
      "collectionGroup?, where?: [{field, op, value}], orderBy?: [{field, direction}], limit?, limitToLast?, "
      "startAt?, startAfter?, endAt?, endBefore?}. Reads count under `scope`.",
      schema::object({schema::optional("path", schema::string(6144)), schema::optional("query", schema::any()),
                      schema::optional("scope", schema::string(64))}),
      snapshot_event_schema_note(),
      [store, table, caller, &events](const Json& args) -> Result<Json> {
        if (!store) return not_open();
        if (args.contains("path") == args.contains("query"))
          return Error{"invalid-argument", "Give either \"path\" or \"query\"."};
        {
          std::lock_guard lock(table->mutex);
          if (table->entries.size() >= kMaxSubscriptions)
            return Error{"resource-exhausted", "Too many live subscriptions are open."};
        }
        const std::string id = random_hex(12);
        const Caller who = caller ? caller() : Caller::signed_out();
        const auto emit = [&events, id](Json body) {
          body["subscriptionId"] = id;
          events.emit(kCloudStoreSnapshotEvent, body);
        };
        const std::string scope = args.value("scope", std::string());
        auto subscribe = [&]() -> Result<Subscription> {
          if (args.contains("path"))
            return store->subscribe(who, args["path"].get<std::string>(), [emit](const Result<DocumentSnapshot>& s) {
              emit(s ? Json{{"document", to_json(s.value())}} : Json{{"error", error_json(s.error())}});
            });
          auto query = query_from_json(args["query"]);
          if (!query) return query.error();
          return store->subscribe(who, query.value(), [emit](const Result<QuerySnapshot>& s) {
            emit(s ? Json{{"query", to_json(s.value())}} : Json{{"error", error_json(s.error())}});
          });
        };
        auto subscription = scope.empty() ? subscribe() : store->with_read_scope(scope, subscribe);
        if (!subscription) return subscription.error();
        std::lock_guard lock(table->mutex);
        table->entries.emplace(id, std::move(subscription.value()));
        return Json{{"subscriptionId", id}};
      },
  });

  registry.add({
      "cloudStore.unsubscribe",
      "Stops a live subscription; unknown ids are ignored.",
      schema::object({{"subscriptionId", schema::string(64)}}),
      schema::null(),
      [table](const Json& args) -> Result<Json> {
        Subscription ending;
        {
          std::lock_guard lock(table->mutex);
          auto it = table->entries.find(args["subscriptionId"].get<std::string>());
          if (it == table->entries.end()) return Json(nullptr);
          ending = std::move(it->second);
          table->entries.erase(it);
        }
        ending.cancel();  // outside the table's lock: it waits for a delivery in progress
        return Json(nullptr);
      },
  });
}

}  // namespace lomaru::app
