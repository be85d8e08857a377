#pragma once
// The content query service: every read of a content database goes through one
// worker thread that owns the connections and runs one statement at a time, in
// arrival order. SQL is written inside the core only; no command takes SQL.
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/content/content_files.h"
#include "core/content/content_manifest.h"

namespace lomaru::content {

// One record per result row, keyed by column name as written in the SELECT list.
using ContentRows = std::vector<Json>;

inline constexpr const char* kRequestTimedOut = "Content database request timed out";
inline constexpr const char* kCouldNotStart = "Could not start the content database";
inline constexpr const char* kUnreadableReply = "Could not read the content database response";
inline constexpr const char* kInvalidDatabase = "Invalid content database";

struct ContentQueryOptions {
  // Folder of the verified database files; empty: nothing is stored and every
  // database is opened in memory.
  std::filesystem::path store_dir;
  // Where file bytes come from, and the folder of the download cache.
  ContentSources sources;
  // A request not answered within this time resets the worker.
  std::chrono::milliseconds request_limit{90000};
  size_t max_open_databases = 3;
  // Turns a verified dictionary search file into a database image.
  std::function<Result<std::string>(std::string_view)> search_file_to_database;
};

class ContentQueryService {
 public:
  ContentQueryService(const ContentManifest& manifest, ContentQueryOptions options);
  ~ContentQueryService();
  ContentQueryService(const ContentQueryService&) = delete;
  ContentQueryService& operator=(const ContentQueryService&) = delete;

  // Queues a statement on the database of `kind` and `locale` (resolved by the
  // manifest); `values` are bound to its parameters in order.
  std::shared_future<Result<ContentRows>> submit(ContentKind kind, std::string_view locale, std::string sql,
                                                 std::vector<Json> values = {});
  // Submits and waits.
  Result<ContentRows> query(ContentKind kind, std::string_view locale, std::string sql, std::vector<Json> values = {});

  // The verified bytes of a content file through the download cache (the
  // dictionary details are read this way, not through SQL).
  Result<std::string> fetch_content_asset(const ContentAsset& asset);

  const ContentManifest& manifest() const { return manifest_; }
  // How many workers were started so far (a reset starts a fresh one on the next request).
  int workers_started() const;

  struct State;

 private:
  const ContentManifest& manifest_;
  std::shared_ptr<State> state_;
};

}  // namespace lomaru::content
