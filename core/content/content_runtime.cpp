#include "core/content/content_runtime.h"

#include <mutex>

#include "core/base/log.h"
#include "core/content/content_download.h"

namespace lomaru::content {

namespace {
ContentQueryOptions query_options(const ContentRuntimeOptions& options) {
  ContentQueryOptions out;
  if (!options.data_dir.empty()) {
    out.store_dir = options.data_dir / "content";
    out.sources.download_cache_dir = options.data_dir / "content-downloads-v1";
  }
  out.sources.embedded = options.embedded;
  out.sources.content_host = options.content_host;
  out.sources.download = options.download ? options.download : curl_downloader();
  out.search_file_to_database = options.search_file_to_database;
  return out;
}

std::mutex& reader_mutex() {
  static std::mutex mutex;
  return mutex;
}
EmbeddedAssetReader& registered_reader() {
  static EmbeddedAssetReader reader;
  return reader;
}
}  // namespace

ContentRuntime::ContentRuntime(ContentRuntimeOptions options)
    : queries_(compiled_manifest(), query_options(options)),
      lessons_(queries_),
      curriculum_(lessons_, compiled_catalog(), CurriculumOptions{options.audio}) {}

ContentRuntime::~ContentRuntime() {
  // The follower feeds the warmer, which schedules on the scheduler: stop in that order.
  follower_.reset();
  if (scheduler_) scheduler_->stop();
  warmer_.reset();
}

void ContentRuntime::start_offline_cache_warmup(std::shared_ptr<app::CloudStore> cloud, EventHub& events,
                                                std::function<Json()> auth_state, const Clock& clock) {
  if (!cloud || warmer_) return;
  scheduler_ = std::make_unique<Scheduler>(clock);
  warmer_ = std::make_unique<OfflineCacheWarmer>(*scheduler_, [cloud, &clock](const std::string& uid) {
    const WarmUpCounts counts = warm_user_offline_cache(*cloud, uid, clock.now_ms());
    if (counts.rejected > 0) {
      log::info("Offline cache warm-up: " + std::to_string(counts.fulfilled) + " loaded, " +
                std::to_string(counts.rejected) + " failed");
    }
    return counts;
  });
  follower_ = std::make_unique<AccountEventFollower>(events, *warmer_, auth_state);
  scheduler_->start();
}

void set_embedded_asset_reader(EmbeddedAssetReader reader) {
  std::lock_guard lock(reader_mutex());
  registered_reader() = std::move(reader);
}

EmbeddedAssetReader embedded_asset_reader() {
  std::lock_guard lock(reader_mutex());
  return registered_reader();
}

}  // namespace lomaru::content
