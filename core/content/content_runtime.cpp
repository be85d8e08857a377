#include "core/content/content_runtime.h"

#include <mutex>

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

void set_embedded_asset_reader(EmbeddedAssetReader reader) {
  std::lock_guard lock(reader_mutex());
  registered_reader() = std::move(reader);
}

EmbeddedAssetReader embedded_asset_reader() {
  std::lock_guard lock(reader_mutex());
  return registered_reader();
}

}  // namespace lomaru::content
