#include "core/store/cloud_store_module.h"

#include "core/base/random.h"

namespace lomaru::store {

namespace {

constexpr size_t kMaxSubscriptions = 256;

Error not_open() {
  return Error{"failed-precondition", "No data folder is open, so no cloud documents can be read."};
}

SnapshotError error_record(const Error& e) { return SnapshotError{e.code, e.message}; }

struct ReadStats {
  int64_t total_reads = 0;
  std::map<std::string, int64_t> reads_by_scope;
  LOMARU_RECORD(CloudStoreReadStats, field("totalReads", &ReadStats::total_reads).at_least(0),
                field("readsByScope", &ReadStats::reads_by_scope).at_least(0))
};

struct SubscribeArgs {
  std::optional<std::string> path;
  std::optional<Json> query;
  std::optional<std::string> scope;
  LOMARU_RECORD(CloudStoreSubscribeArgs, field("path", &SubscribeArgs::path).max_length(6144),
                field("query", &SubscribeArgs::query), field("scope", &SubscribeArgs::scope).max_length(64))
};

struct SubscriptionId {
  std::string subscription_id;
  LOMARU_RECORD(CloudStoreSubscription, field("subscriptionId", &SubscriptionId::subscription_id).max_length(64))
};

}  // namespace

CloudStoreModule::CloudStoreModule(std::shared_ptr<CloudStore> store, EventHub& events)
    : store_(std::move(store)), events_(events) {}

void CloudStoreModule::register_commands(CommandRegistry& commands) {
  commands.declare(kCloudStoreSnapshotEvent);

  commands.define<Empty, ReadStats>(
      "cloudStore.readStats", "The document read counter of this run: the total and the reads per read scope.",
      [store = store_](const Empty&) -> Result<ReadStats> {
        if (!store) return ReadStats{};
        return ReadStats{store->total_reads(), store->reads_by_scope()};
      });

  commands.define<Empty, std::nullptr_t>("cloudStore.resetReads", "Sets the document read counter back to zero.",
                                         [store = store_](const Empty&) -> Result<std::nullptr_t> {
                                           if (store) store->reset_reads();
                                           return nullptr;
                                         });

  commands.define<SubscribeArgs, SubscriptionId>(
      "cloudStore.subscribe",
      "Follows one document (path) or a query live as the signed-in learner; each snapshot arrives as the event "
      "\"cloud-store-snapshot\" {subscriptionId, document | query | error}. The query form is {collection, "
      "collectionGroup?, where?: [{field, op, value}], orderBy?: [{field, direction}], limit?, limitToLast?, "
      "startAt?, startAfter?, endAt?, endBefore?}. Reads count under `scope`.",
      [store = store_, table = subscriptions_, &events = events_](const SubscribeArgs& args,
                                                                  const RequestContext& context) -> Result<SubscriptionId> {
        if (!store) return not_open();
        if (args.path.has_value() == args.query.has_value())
          return Error{"invalid-argument", "Give either \"path\" or \"query\"."};
        {
          std::lock_guard lock(table->mutex);
          if (table->entries.size() >= kMaxSubscriptions)
            return Error{"resource-exhausted", "Too many live subscriptions are open."};
        }
        const std::string id = random_hex(12);
        const Caller who = context.signed_in() ? Caller::learner(context.uid) : Caller::signed_out();
        const auto emit = [&events, id](CloudStoreSnapshot snapshot) {
          snapshot.subscription_id = id;
          events.emit(kCloudStoreSnapshotEvent, snapshot);
        };
        auto subscribe = [&]() -> Result<Subscription> {
          if (args.path)
            return store->subscribe(who, *args.path, [emit](const Result<DocumentSnapshot>& s) {
              CloudStoreSnapshot snapshot;
              if (s) snapshot.document = JsonObject{to_json(s.value())};
              else snapshot.error = error_record(s.error());
              emit(std::move(snapshot));
            });
          auto query = query_from_json(*args.query);
          if (!query) return query.error();
          return store->subscribe(who, query.value(), [emit](const Result<QuerySnapshot>& s) {
            CloudStoreSnapshot snapshot;
            if (s) snapshot.query = JsonObject{to_json(s.value())};
            else snapshot.error = error_record(s.error());
            emit(std::move(snapshot));
          });
        };
        auto subscription = args.scope && !args.scope->empty() ? store->with_read_scope(*args.scope, subscribe) : subscribe();
        if (!subscription) return subscription.error();
        std::lock_guard lock(table->mutex);
        table->entries.emplace(id, std::move(subscription.value()));
        return SubscriptionId{id};
      });

  commands.define<SubscriptionId, std::nullptr_t>(
      "cloudStore.unsubscribe", "Stops a live subscription; unknown ids are ignored.",
      [table = subscriptions_](const SubscriptionId& args) -> Result<std::nullptr_t> {
        Subscription ending;
        {
          std::lock_guard lock(table->mutex);
          auto it = table->entries.find(args.subscription_id);
          if (it == table->entries.end()) return nullptr;
          ending = std::move(it->second);
          table->entries.erase(it);
        }
        ending.cancel();  // outside the table's lock: it waits for a delivery in progress
        return nullptr;
      });
}

}  // namespace lomaru::store
