#include "core/content/content_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace lomaru::content {

namespace fs = std::filesystem;

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : digest) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

bool matches_asset(std::string_view bytes, const ContentAsset& asset) {
  return bytes.size() == asset.bytes && !asset.sha256.empty() && sha256_hex(bytes) == asset.sha256;
}

Result<std::string> fetch_content_asset(const ContentAsset& asset, const ContentSources& sources) {
  std::string bytes;
  if (asset.embedded) {
    std::optional<std::string> found;
    if (sources.embedded && asset.url.starts_with("/")) found = sources.embedded(std::string_view(asset.url).substr(1));
    if (!found) return Error{"unavailable", "Content download failed (404)"};
    bytes = std::move(*found);
  } else {
    if (!sources.download) return Error{"unavailable", "Content download failed (404)"};
    auto response = sources.download(asset.url);
    if (!response) return response.error();
    if (response.value().status < 200 || response.value().status > 299) {
      return Error{"unavailable", "Content download failed (" + std::to_string(response.value().status) + ")"};
    }
    bytes = std::move(response.value().body);
  }
  if (!matches_asset(bytes, asset)) return Error{"data-loss", "Content download failed its integrity check"};
  return bytes;
}

bool ContentFileStore::prepare() {
  std::error_code error;
  fs::create_directories(dir_, error);
  if (error) return false;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace, error);
  return fs::is_directory(dir_, error);
}

fs::path ContentFileStore::path_for(const ContentAsset& asset) const { return dir_ / (asset.name + ".db"); }

void ContentFileStore::remove_other_versions(const ContentAsset& asset) {
  const std::string prefix = asset.name_before_version();
  const std::string current = path_for(asset).filename().string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(prefix) && file != current) fs::remove(entry.path(), error);
  }
}

bool ContentFileStore::exists(const ContentAsset& asset) const {
  std::error_code error;
  return fs::is_regular_file(path_for(asset), error);
}

bool ContentFileStore::holds_verified(const ContentAsset& asset) const {
  std::error_code error;
  const fs::path path = path_for(asset);
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != asset.bytes || error) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return matches_asset(bytes, asset);
}

Status ContentFileStore::store(const ContentAsset& asset, std::string_view bytes) {
  const fs::path path = path_for(asset);
  const fs::path tmp = path.string() + ".part";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"unavailable", "Could not store the content file " + asset.name + "."};
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool synced = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code error;
  if (synced) fs::rename(tmp, path, error);
  if (!synced || error) {
    fs::remove(tmp, error);
    return Error{"unavailable", "Could not store the content file " + asset.name + "."};
  }
  return ok_status();
}

void ContentFileStore::remove(const ContentAsset& asset) {
  std::error_code error;
  fs::remove(path_for(asset), error);
}

}  // namespace lomaru::content
