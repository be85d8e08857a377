#pragma once
// Getting the bytes of a content file and keeping verified copies on the
// machine. Curriculum files come from the program's embedded assets; files of
// the application's web host come through a downloader (none is configured yet).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/content/content_manifest.h"

namespace lomaru::content {

// Reads one embedded asset by its pack path ("assets/databases/…"); nothing when absent.
using EmbeddedAssetReader = std::function<std::optional<std::string>(std::string_view path)>;

struct DownloadResponse {
  int status = 0;
  std::string body;
};
// Fetches an address of the application's web host.
using ContentDownloader = std::function<Result<DownloadResponse>(const std::string& url)>;

struct ContentSources {
  EmbeddedAssetReader embedded;
  ContentDownloader download;  // may be empty
};

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// True when `bytes` has the asset's length and digest.
bool matches_asset(std::string_view bytes, const ContentAsset& asset);

// The file's bytes, verified: "Content download failed (" + status + ")" when
// it cannot be had, "Content download failed its integrity check" when the
// length or digest differs.
Result<std::string> fetch_content_asset(const ContentAsset& asset, const ContentSources& sources);

// Verified database files in one folder of the data folder, "<name>.db" each.
class ContentFileStore {
 public:
  explicit ContentFileStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Creates the folder; false when it cannot be used.
  bool prepare();
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path path_for(const ContentAsset& asset) const;

  // Deletes the same file of every other version.
  void remove_other_versions(const ContentAsset& asset);
  // True when the stored file exists with the asset's length and digest.
  bool holds_verified(const ContentAsset& asset) const;
  bool exists(const ContentAsset& asset) const;
  // Writes the file durably (temporary file, flush to disk, rename).
  Status store(const ContentAsset& asset, std::string_view bytes);
  void remove(const ContentAsset& asset);

 private:
  std::filesystem::path dir_;
};

}  // namespace lomaru::content
