#pragma once
// Getting the bytes of a content file and keeping verified copies on the
// machine. Curriculum files come from the program's embedded assets; the
// dictionary files under "/content/dictionaries/" come from the content host
// through a downloader, and every verified download is kept in the download
// cache so that it is fetched only once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/content/content_manifest.h"

namespace lomaru::content {

// Reads one embedded asset by its pack path ("assets/databases/…"); nothing when absent.
using EmbeddedAssetReader = std::function<std::optional<std::string>(std::string_view path)>;

struct DownloadRequest {
  std::string url;  // absolute address
  std::chrono::milliseconds time_limit{60000};
  uint64_t max_bytes = 0;  // a longer body is cut off and refused
};
struct DownloadResponse {
  int status = 0;
  std::string body;
};
// Fetches an absolute address; an error when nothing was answered (time-out,
// refused connection), otherwise the HTTP status and body.
using ContentDownloader = std::function<Result<DownloadResponse>(const DownloadRequest& request)>;

// The path prefix of the files that come from the content host.
inline constexpr std::string_view kHostedContentPrefix = "/content/dictionaries/";
inline constexpr std::chrono::milliseconds kDownloadTimeLimit{60000};

struct ContentSources {
  EmbeddedAssetReader embedded;
  // The content host's origin ("https://host"); empty: none is configured and
  // hosted files cannot be had.
  std::string content_host;
  ContentDownloader download;  // may be empty
  // Folder of the download cache; empty: downloads are not kept.
  std::filesystem::path download_cache_dir;
};

inline constexpr const char* kIntegrityFailure = "Content download failed its integrity check";

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// True when `bytes` has the asset's length and digest.
bool matches_asset(std::string_view bytes, const ContentAsset& asset);

// The absolute address of an asset: hosted paths against the content host
// (empty when none is configured), every other path stays as it is (an
// embedded asset of the program).
std::string content_address(const ContentAsset& asset, const ContentSources& sources);

// Downloaded file bytes keyed by their absolute address, one file per address
// in one folder. Safe to use from several threads; every write is durable
// (temporary file, flush to disk, rename).
class ContentDownloadCache {
 public:
  explicit ContentDownloadCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Creates the folder; false when it cannot be used.
  bool open();
  const std::filesystem::path& dir() const { return dir_; }

  std::optional<std::string> get(const std::string& address) const;
  // False when the entry could not be written (nothing is left half-written).
  bool put(const std::string& address, std::string_view bytes);
  void remove(const std::string& address);
  // Deletes every entry whose address starts with `prefix`, except `keep`.
  void remove_starting_with(const std::string& prefix, const std::string& keep);
  // The addresses held, in no particular order.
  std::vector<std::string> addresses() const;

 private:
  std::filesystem::path path_for(const std::string& address) const;
  std::filesystem::path dir_;
};

// fetch_content_asset with the download cache: the one way to the bytes of a
// content file. Concurrent fetches of the same address share one download.
class ContentFetcher {
 public:
  explicit ContentFetcher(ContentSources sources);

  // The file's bytes, verified:
  //   "Content download failed (" + status + ")" when the host answers otherwise than with success,
  //   "Content download failed (" + reason + ")" when it cannot be reached or is not configured,
  //   "Content download failed its integrity check" when the length or digest differs.
  // A cached copy is checked the same way; a damaged one is dropped and the
  // file downloaded afresh. A verified download is kept in the cache and the
  // cached copies of its other versions are deleted.
  Result<std::string> fetch(const ContentAsset& asset);

  const ContentSources& sources() const { return sources_; }
  // The cache, once opened; null without a cache folder or when it cannot be used.
  ContentDownloadCache* cache();

 private:
  Result<std::string> fetch_hosted(const ContentAsset& asset, const std::string& address);

  ContentSources sources_;
  std::mutex mutex_;
  bool cache_opened_ = false;
  std::optional<ContentDownloadCache> cache_;
  struct InFlight {
    std::shared_future<Result<std::string>> result;
    size_t waiters = 0;  // callers sharing it besides the one downloading
  };
  std::map<std::string, InFlight> in_flight_;  // by address
};

// One fetch without a download cache.
Result<std::string> fetch_content_asset(const ContentAsset& asset, const ContentSources& sources);

// Verified database files in one folder of the data folder, "<name>.db" each.
// The store has room for a number of files (6 when prepared); an import
// needs a free place, made with reserve_capacity() first.
class ContentFileStore {
 public:
  static constexpr size_t kInitialCapacity = 6;

  explicit ContentFileStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Creates the folder; false when it cannot be used.
  bool prepare(size_t initial_capacity = kInitialCapacity);
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path path_for(const ContentAsset& asset) const;

  size_t capacity() const { return capacity_; }
  // Grows the room to at least `files` files.
  void reserve_capacity(size_t files);
  // How many database files the store holds.
  size_t stored_file_count() const;

  // Deletes the same file of every other version.
  void remove_other_versions(const ContentAsset& asset);
  // True when the stored file is intact: for a file stored as shipped, its
  // length and digest are the asset's; for a database built from the asset
  // (a dictionary search file), they are the ones recorded when it was built
  // from the asset's current bytes.
  bool holds_verified(const ContentAsset& asset) const;
  bool exists(const ContentAsset& asset) const;
  // Writes the file durably (temporary file, flush to disk, rename). `bytes`
  // is the asset itself, or for an asset with a `format` the database built
  // from it, whose own length and digest are then recorded beside it.
  // Refused when the file is new and the store has no room left.
  Status store(const ContentAsset& asset, std::string_view bytes);
  void remove(const ContentAsset& asset);

 private:
  std::filesystem::path record_path_for(const ContentAsset& asset) const;
  std::filesystem::path dir_;
  size_t capacity_ = kInitialCapacity;
};

}  // namespace lomaru::content
