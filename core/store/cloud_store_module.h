#pragma once
// The store's module: what the page may do with CloudStore. It reads the read
// counter for the developer overlay (cloudStore.readStats,
// cloudStore.resetReads) and follows documents and queries live
// (cloudStore.subscribe, cloudStore.unsubscribe), the snapshots arriving as
// "cloud-store-snapshot" events. Every read is made as the signed-in learner
// and passes the access rules; the page gets no raw document writes.
//
// Safe to use from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/event_hub.h"
#include "core/store/cloud_store.h"
#include "core/store/module.h"

namespace lomaru::store {

struct SnapshotError {
  std::string code;
  std::string message;
  LOMARU_RECORD(SnapshotError, field("code", &SnapshotError::code), field("message", &SnapshotError::message))
};

// One snapshot of a live subscription: a document, a query result or an error.
struct CloudStoreSnapshot {
  std::string subscription_id;
  std::optional<JsonObject> document;
  std::optional<JsonObject> query;
  std::optional<SnapshotError> error;
  LOMARU_RECORD(CloudStoreSnapshot, field("subscriptionId", &CloudStoreSnapshot::subscription_id),
                field("document", &CloudStoreSnapshot::document), field("query", &CloudStoreSnapshot::query),
                field("error", &CloudStoreSnapshot::error))
};

inline constexpr EventType<CloudStoreSnapshot> kCloudStoreSnapshotEvent{
    "cloud-store-snapshot", "A snapshot of a live document or query subscription."};

class CloudStoreModule final : public Module {
 public:
  // `store` may be null (no data folder): the commands then report that no
  // documents are open.
  CloudStoreModule(std::shared_ptr<CloudStore> store, EventHub& events);

  std::string_view name() const override { return "store"; }
  void register_commands(CommandRegistry& commands) override;

 private:
  struct Subscriptions {
    std::mutex mutex;
    std::map<std::string, Subscription> entries;
  };

  std::shared_ptr<CloudStore> store_;
  EventHub& events_;
  std::shared_ptr<Subscriptions> subscriptions_ = std::make_shared<Subscriptions>();
};

}  // namespace lomaru::store
