#pragma once
// The blob store: files ("objects") by object path under the data folder,
// with their content type and cache control, as the platform's file storage.
// The host serves an object at its download address, /api/blob/<path>, behind
// the session secret like every other /api address.
//
// Object paths are relative, slash-separated segments of letters, digits and
// "-", "_", ".", "~"; no segment is empty or starts with "."; no "..", no
// absolute paths, no NUL. A write goes to a temporary file that is flushed to
// disk and then renamed over the object, so an object is always whole.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::store {

struct BlobMetadata {
  std::string content_type;   // "application/octet-stream" (or one known by the extension) when empty
  std::string cache_control;  // sent with the download; "private, no-cache" when empty
  uint64_t size = 0;          // filled in by the store
  int64_t updated = 0;        // ms since the epoch; filled in by the store
};

struct BlobLimits {
  uint64_t max_object_bytes = 256ull << 20;
  uint64_t max_total_bytes = 8ull << 30;
};

// Safe to use from any thread.
class BlobStore {
 public:
  static constexpr const char* kDownloadPrefix = "/api/blob/";

  // Opens the store rooted at `root` (created when missing).
  static Result<std::shared_ptr<BlobStore>> open(const std::filesystem::path& root, BlobLimits limits = {},
                                                 const Clock* clock = nullptr);

  Status put(const std::string& path, std::string_view bytes, BlobMetadata metadata = {});
  Result<std::string> read(const std::string& path) const;
  Result<BlobMetadata> stat(const std::string& path) const;
  // Deleting a missing object is "not-found".
  Status remove(const std::string& path);
  // The address the interface loads the object from; "not-found" when missing.
  Result<std::string> download_url(const std::string& path) const;

  // The object path named by a download address's rest (after the prefix), or the fault.
  static Result<std::string> path_from_url(std::string_view encoded);
  static Status validate_path(std::string_view path);

  uint64_t total_bytes() const;
  // Where an object's bytes live (for serving); the path must be valid.
  std::filesystem::path file_of(const std::string& path) const;

 private:
  BlobStore(std::filesystem::path root, BlobLimits limits, const Clock* clock);
  std::filesystem::path meta_of(const std::string& path) const;

  std::filesystem::path root_;
  BlobLimits limits_;
  const Clock* clock_;
  mutable std::mutex mutex_;  // guards the size accounting and the final renames
  uint64_t total_ = 0;
  uint64_t reserved_ = 0;
};

// The download route of the host serves the store registered here (one per
// program; none registered: every download is "not-found").
void set_served_blob_store(std::shared_ptr<const BlobStore> store);
std::shared_ptr<const BlobStore> served_blob_store();

}  // namespace lomaru::store
