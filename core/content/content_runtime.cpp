#include "core/content/content_runtime.h"

#include <mutex>

namespace lomaru::content {

namespace {
ContentQueryOptions query_options(const ContentRuntimeOptions& options) {
  ContentQueryOptions out;
  if (!options.data_dir.empty()) out.store_dir = options.data_dir / "content";
  out.sources.embedded = options.embedded;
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
