#pragma once
// What the page may do with CloudStore: read the read counter for the
// developer overlay (cloudStore.readStats, cloudStore.resetReads) and follow
// documents and queries live (cloudStore.subscribe, cloudStore.unsubscribe),
// the snapshots arriving as "cloud-store-snapshot" events. Every read is made
// as the signed-in learner and passes the access rules; the page gets no raw
// document writes.
#include <functional>
#include <memory>

#include "core/app/cloud_store.h"
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"

namespace lomaru::app {

inline constexpr const char* kCloudStoreSnapshotEvent = "cloud-store-snapshot";

// `store` may be null (no data folder): the commands then report that no
// documents are open. `caller` names the learner signed in to the page.
void register_cloud_store_commands(CommandRegistry& registry, EventHub& events, std::shared_ptr<CloudStore> store,
                                   std::function<Caller()> caller);

}  // namespace lomaru::app
