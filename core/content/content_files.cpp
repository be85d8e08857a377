/*
 * Fetches content files, checks them against a known size and SHA-256 digest, and keeps them on
 * disk. ContentFetcher reads embedded assets directly. It fetches hosted assets through a lazily
 * opened ContentDownloadCache, where each download is stored under its percent-encoded address and
 * older versions are pruned. Concurrent fetches of one address share a single download through
 * in_flight_ under mutex_. ContentFileStore keeps database files by asset name under a file-count
 * capacity. For built databases, a record file ties the stored image to the asset digest it was
 * built from. Every file is written through write_durably.
 */
#include "core/content/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "core/base/json.h"
#include "core/base/log.h"
#include "core/base/percent_encoding.h"

namespace lomaru::content {

namespace fs = std::filesystem;

namespace {

// The whole file in one read of its known size; nothing when it cannot be read.
std::optional<std::string> read_file_bytes(const fs::path& path) {
  // O_CLOEXEC keeps the descriptor from leaking into a child process started by another thread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string out;
  // One byte beyond the known size lets the final zero-length read fit without a resize. For a
  // 1000-byte file, the buffer is 1001, the first read fills 1000, and the next read returns 0.
  // With no usable size, reading starts at 64 KiB.
  out.resize(::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 1 << 16);
  size_t used = 0;
  for (;;) {
    // Doubles the buffer when it is full, so files that grew or had no reported size are still
    // read whole.
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(used);
  return out;
}

// An unreadable file becomes an empty string, which then fails any size or digest comparison.
std::string read_whole_file(const fs::path& path) { return read_file_bytes(path).value_or(std::string()); }

// Writes `bytes` to `path` through a temporary file beside it that is flushed
// to disk and renamed, so that `path` is either the old file or the whole new one.
bool write_durably(const fs::path& path, std::string_view bytes) {
  // The process id and a per-process counter give concurrent writers, whether threads or
  // processes, different temporary names.
  static std::atomic<uint64_t> serial{0};
  const fs::path tmp = path.string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The rename happens only when every byte was written and flushed. Otherwise the temporary file
  // is removed and the target is left untouched.
  const bool synced = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code error;
  if (synced) fs::rename(tmp, path, error);
  if (!synced || error) {
    fs::remove(tmp, error);
    return false;
  }
  return true;
}

// Creates the directory and sets its permissions to owner-only read, write and search, replacing
// any others. It fails if either step fails or the path is not a directory.
bool prepare_private_dir(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return false;
  // Leaves content files readable only by the owner.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, error);
  return fs::is_directory(dir, error);
}

// A URL starting with the hosted prefix is a path on the content host; any other URL is used as
// given, or as an embedded path.
bool is_hosted(const ContentAsset& asset) { return std::string_view(asset.url).starts_with(kHostedContentPrefix); }

// Addresses become file names: letters, digits and ".-_" stay, every other
// byte is written as "%XX". The encoding keeps prefixes, so entries of one
// file's versions are found by the encoded prefix.
std::string encode_address(std::string_view address) { return percent_encode(address, ".-_"); }

// Reverses encode_address. Names with a truncated escape or a non-uppercase-hex escape give
// nothing, and addresses() skips them.
std::optional<std::string> decode_address(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out.push_back(name[i]);
      continue;
    }
    // A "%" needs two more characters after it.
    if (i + 2 >= name.size()) return std::nullopt;
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int high = hex(name[i + 1]), low = hex(name[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// Addresses whose encoded name, including ".bin", would be longer than this are not cached at all.
constexpr size_t kLongestEntryName = 240;
constexpr std::string_view kEntrySuffix = ".bin";

}  // namespace

// Produces 64 lowercase hex digits, two per digest byte, high nibble first.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : digest) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Compares the size first, so the hash is computed only for bytes of the right length. An asset
// without a digest never matches.
bool matches_asset(std::string_view bytes, const ContentAsset& asset) {
  return bytes.size() == asset.bytes && !asset.sha256.empty() && sha256_hex(bytes) == asset.sha256;
}

// Hosted URLs are appended to the configured origin. With no origin the address is empty, and
// fetch reports that no content host is configured.
std::string content_address(const ContentAsset& asset, const ContentSources& sources) {
  if (!is_hosted(asset)) return asset.url;
  if (sources.content_host.empty()) return {};
  return sources.content_host + asset.url;
}

// ---------------------------------------------------------------- download cache

bool ContentDownloadCache::open() { return prepare_private_dir(dir_); }

// An empty address, or a name over the limit, gives an empty path. get, put and remove treat that
// as nothing cached.
fs::path ContentDownloadCache::path_for(const std::string& address) const {
  const std::string name = encode_address(address) + std::string(kEntrySuffix);
  if (address.empty() || name.size() > kLongestEntryName) return {};
  return dir_ / name;
}

std::optional<std::string> ContentDownloadCache::get(const std::string& address) const {
  const fs::path path = path_for(address);
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return std::nullopt;
  return read_file_bytes(path);
}

bool ContentDownloadCache::put(const std::string& address, std::string_view bytes) {
  const fs::path path = path_for(address);
  return !path.empty() && write_durably(path, bytes);
}

void ContentDownloadCache::remove(const std::string& address) {
  const fs::path path = path_for(address);
  std::error_code error;
  if (!path.empty()) fs::remove(path, error);
}

std::vector<std::string> ContentDownloadCache::addresses() const {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    const std::string name = entry.path().filename().string();
    // The suffix check also skips anything else in the directory that does not end in ".bin".
    if (!name.ends_with(kEntrySuffix)) continue;  // temporary files of unfinished writes
    // The suffix is cut off before decoding, so only the encoded address part is decoded.
    if (auto address = decode_address(std::string_view(name).substr(0, name.size() - kEntrySuffix.size()))) {
      out.push_back(std::move(*address));
    }
  }
  return out;
}

// Lists the directory once, then removes each matching address except keep.
void ContentDownloadCache::remove_starting_with(const std::string& prefix, const std::string& keep) {
  for (const auto& address : addresses()) {
    if (address.starts_with(prefix) && address != keep) remove(address);
  }
}

// ---------------------------------------------------------------- fetching

ContentFetcher::ContentFetcher(ContentSources sources) : sources_(std::move(sources)) {}

// Opens the cache at most once. A failed open is remembered through cache_opened_, so every later
// call returns null without trying again.
ContentDownloadCache* ContentFetcher::cache() {
  std::lock_guard lock(mutex_);
  if (!cache_opened_) {
    cache_opened_ = true;
    if (!sources_.download_cache_dir.empty()) {
      cache_.emplace(sources_.download_cache_dir);
      if (!cache_->open()) {
        log::warn("content: the download cache cannot be used; downloads are not kept");
        cache_.reset();
      }
    }
  }
  return cache_ ? &*cache_ : nullptr;
}

// Reads embedded assets directly. For hosted assets, it runs one download per address however many
// callers ask at once.
Result<std::string> ContentFetcher::fetch(const ContentAsset& asset) {
  if (!is_hosted(asset)) {
    // An embedded asset of the program: read it where it is.
    std::optional<std::string> found;
    // The leading "/" is removed before the embedded lookup; an embedded URL without it is never
    // found.
    if (sources_.embedded && asset.url.starts_with("/")) found = sources_.embedded(std::string_view(asset.url).substr(1));
    // A missing embedded asset is reported with the same wording as an HTTP not-found response.
    if (!found) return Error{"unavailable", "Content download failed (404)"};
    if (!matches_asset(*found, asset)) return Error{"data-loss", kIntegrityFailure};
    return std::move(*found);
  }
  const std::string address = content_address(asset, sources_);
  if (address.empty()) return Error{"unavailable", "Content download failed (no content host is configured)"};

  // Identical fetches share one download.
  std::promise<Result<std::string>> promise;
  // shared stays empty for the first caller, which does the download. Later callers copy the first
  // caller's future and wait on it.
  std::shared_future<Result<std::string>> shared;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = in_flight_.find(address); it != in_flight_.end()) {
      ++it->second.waiters;
      shared = it->second.result;
    } else {
      in_flight_.emplace(address, InFlight{promise.get_future().share(), 0});
    }
  }
  // A waiter gets a copy of the first caller's result, error or bytes.
  if (shared.valid()) return shared.get();
  // This stays the result when fetch_hosted throws, so the promise is still set and no waiter
  // blocks forever.
  Result<std::string> result = Error{"internal", "Content download failed (internal error)"};
  try {
    result = fetch_hosted(asset, address);
  } catch (const std::exception& e) {
    log::error(std::string("content download: ") + e.what());
  }
  // Erasing under the lock before the promise is set means any fetch that starts from now on
  // begins a new download.
  size_t waiters = 0;
  {
    std::lock_guard lock(mutex_);
    const auto it = in_flight_.find(address);
    waiters = it->second.waiters;
    in_flight_.erase(it);
  }
  // The bytes are copied for waiters only (the files are megabytes).
  if (waiters == 0) {
    promise.set_value(Error{"cancelled", "Content download failed (nobody waited)"});
    return result;
  }
  promise.set_value(result);
  return result;
}

// Returns cached bytes that still verify, or downloads, verifies and caches the file, then prunes
// the cached copies of its other versions.
Result<std::string> ContentFetcher::fetch_hosted(const ContentAsset& asset, const std::string& address) {
  // Without a known digest no download could be verified.
  if (asset.sha256.empty()) return Error{"unavailable", "Content download failed (the file is not published yet)"};
  // Without a cache, each call downloads again.
  ContentDownloadCache* downloads = cache();
  if (downloads) {
    if (auto cached = downloads->get(address)) {
      if (matches_asset(*cached, asset)) return std::move(*cached);
      // A damaged copy is dropped; the file is downloaded afresh below.
      log::warn("content: a cached download failed its integrity check and was dropped: " + asset.name);
      downloads->remove(address);
    }
  }
  if (!sources_.download) return Error{"unavailable", "Content download failed (no downloader)"};
  // The asset's expected size is passed as the byte limit, so an oversized body is cut short and
  // then fails matches_asset.
  auto response = sources_.download(DownloadRequest{address, kDownloadTimeLimit, asset.bytes});
  if (!response) return response.error();
  // Any status outside 200 to 299 is a failure, with the status number in the message.
  if (response.value().status < 200 || response.value().status > 299) {
    return Error{"unavailable", "Content download failed (" + std::to_string(response.value().status) + ")"};
  }
  std::string bytes = std::move(response.value().body);
  if (!matches_asset(bytes, asset)) {
    if (downloads) downloads->remove(address);
    return Error{"data-loss", kIntegrityFailure};
  }
  if (downloads) {
    // Failures here only mean the file is downloaded again next time.
    if (downloads->put(address, bytes) && !asset.version.empty()) {
      // Example: a version of "7" and an address ending in "words-7.db" give a prefix running up
      // to that "7". Other cached entries with that prefix, such as the one for "words-6.db", are
      // removed. at must be above zero so that an empty prefix can never clear the whole cache.
      const size_t at = address.rfind(asset.version);
      if (at != std::string::npos && at > 0) downloads->remove_starting_with(address.substr(0, at), address);
    }
  }
  return bytes;
}

// A fetcher is built for this call only and has no cache. The download is not kept, and it shares
// no in-flight download with other fetchers.
Result<std::string> fetch_content_asset(const ContentAsset& asset, const ContentSources& sources) {
  ContentSources without_cache = sources;
  without_cache.download_cache_dir.clear();
  return ContentFetcher(std::move(without_cache)).fetch(asset);
}

// ---------------------------------------------------------------- database file store

namespace {
constexpr std::string_view kDatabaseSuffix = ".db";
// Holds the record of a built database beside it; it does not end in ".db", so stored_file_count
// does not count it.
constexpr std::string_view kBuiltRecordSuffix = ".db.built";
// An asset with a format is a database built from the downloaded bytes, not the downloaded file
// itself.
bool is_built(const ContentAsset& asset) { return asset.format.has_value(); }
}  // namespace

// Sets capacity to the given number even if it was higher before; reserve_capacity only ever
// raises it.
bool ContentFileStore::prepare(size_t initial_capacity) {
  capacity_ = initial_capacity;
  return prepare_private_dir(dir_);
}

void ContentFileStore::reserve_capacity(size_t files) { capacity_ = std::max(capacity_, files); }

// Counts only regular files ending in ".db"; an unreadable directory counts as zero.
size_t ContentFileStore::stored_file_count() const {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    if (entry.is_regular_file(error) && entry.path().filename().string().ends_with(kDatabaseSuffix)) ++count;
  }
  return count;
}

fs::path ContentFileStore::path_for(const ContentAsset& asset) const {
  return dir_ / (asset.name + std::string(kDatabaseSuffix));
}

fs::path ContentFileStore::record_path_for(const ContentAsset& asset) const {
  return dir_ / (asset.name + std::string(kBuiltRecordSuffix));
}

// Removes every file in the directory whose name starts with the asset's pre-version prefix,
// except this version's database and record.
void ContentFileStore::remove_other_versions(const ContentAsset& asset) {
  const std::string prefix = asset.name_before_version();
  const std::string current = path_for(asset).filename().string();
  const std::string record = record_path_for(asset).filename().string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir_, error)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(prefix) && file != current && file != record) fs::remove(entry.path(), error);
  }
}

bool ContentFileStore::exists(const ContentAsset& asset) const {
  std::error_code error;
  return fs::is_regular_file(path_for(asset), error);
}

// A raw file must match the asset's size and digest. A built file must match its record, and the
// record must name the asset's current digest as its source.
bool ContentFileStore::holds_verified(const ContentAsset& asset) const {
  std::error_code error;
  const fs::path path = path_for(asset);
  if (!fs::is_regular_file(path, error)) return false;
  const uint64_t size = fs::file_size(path, error);
  if (error) return false;
  if (!is_built(asset)) return size == asset.bytes && matches_asset(read_whole_file(path), asset);
  // A built database: the record names the asset bytes it was built from and the image.
  try {
    const Json record = Json::parse(read_whole_file(record_path_for(asset)));
    // A record built from other asset bytes means the image is out of date.
    if (asset.sha256.empty() || record.at("source").get<std::string>() != asset.sha256) return false;
    // A missing or malformed record makes the parse or at() throw, which reads as not verified.
    return size == record.at("bytes").get<uint64_t>() && sha256_hex(read_whole_file(path)) == record.at("sha256").get<std::string>();
  } catch (const std::exception&) {
    return false;
  }
}

// Writes the database, and for built assets a record after it, removing what it wrote if a step
// fails.
Status ContentFileStore::store(const ContentAsset& asset, std::string_view bytes) {
  const Error failed{"unavailable", "Could not store the content file " + asset.name + "."};
  // Overwriting an existing file needs no room; only a new name counts against the capacity.
  if (!exists(asset) && stored_file_count() >= capacity_) {
    return Error{"resource-exhausted", "The content file store has no room for " + asset.name + "."};
  }
  std::error_code error;
  // The old record goes first, so a failure after this point leaves a database without a record,
  // and holds_verified rejects it.
  if (is_built(asset)) fs::remove(record_path_for(asset), error);
  if (!write_durably(path_for(asset), bytes)) return failed;
  // The record holds the asset digest as its source, plus the size and digest of the stored bytes;
  // holds_verified checks all three.
  if (is_built(asset)) {
    const Json record = {{"source", asset.sha256}, {"bytes", bytes.size()}, {"sha256", sha256_hex(bytes)}};
    if (!write_durably(record_path_for(asset), record.dump())) {
      fs::remove(path_for(asset), error);
      return failed;
    }
  }
  return ok_status();
}

// Errors are ignored, so removing an asset that was never stored does nothing.
void ContentFileStore::remove(const ContentAsset& asset) {
  std::error_code error;
  fs::remove(path_for(asset), error);
  fs::remove(record_path_for(asset), error);
}

}  // namespace lomaru::content
