#include "core/store/blob_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <system_error>

#include "core/base/random.h"

namespace lomaru::store {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxPathBytes = 1024;
constexpr size_t kMaxSegmentBytes = 255;

Error invalid(std::string message) { return Error{"invalid-argument", std::move(message)}; }
Error not_found(const std::string& path) { return Error{"not-found", "No object exists at \"" + path + "\"."}; }
Error io_error(const std::string& doing, const std::error_code& ec) {
  if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large)
    return Error{"resource-exhausted", "There is no room left on the disk to store this file."};
  return Error{"internal", "The file store could not " + doing + ": " + ec.message()};
}

bool safe_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~';
}

bool header_safe(std::string_view text) {
  if (text.size() > 255) return false;
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string type_for_extension(const std::string& path) {
  static const std::pair<const char*, const char*> table[] = {
      {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".png", "image/png"},   {".webp", "image/webp"},
      {".gif", "image/gif"},   {".opus", "audio/ogg"},  {".ogg", "audio/ogg"},   {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},   {".m4a", "audio/mp4"},   {".webm", "video/webm"}, {".mp4", "video/mp4"},
      {".json", "application/json"}, {".gz", "application/gzip"}, {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [ext, type] : table) {
    const std::string e = ext;
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return type;
  }
  return "application/octet-stream";
}

// Writes `bytes` to `file` and flushes them to the disk.
Status write_durably(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return io_error("write the file", std::error_code(errno, std::generic_category()));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec(errno, std::generic_category());
      ::close(fd);
      return io_error("write the file", ec);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::error_code ec(errno, std::generic_category());
    ::close(fd);
    return io_error("write the file", ec);
  }
  if (::close(fd) != 0) return io_error("write the file", std::error_code(errno, std::generic_category()));
  return ok_status();
}

void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

std::mutex served_mutex;
std::shared_ptr<const BlobStore> served;

}  // namespace

BlobStore::BlobStore(fs::path root, BlobLimits limits, const Clock* clock)
    : root_(std::move(root)), limits_(limits), clock_(clock ? clock : &system_clock()) {}

Result<std::shared_ptr<BlobStore>> BlobStore::open(const fs::path& root, BlobLimits limits, const Clock* clock) {
  std::error_code ec;
  fs::create_directories(root / "objects", ec);
  if (!ec) fs::create_directories(root / "meta", ec);
  if (ec) return io_error("create its folder", ec);
  std::shared_ptr<BlobStore> store(new BlobStore(root, limits, clock));
  // Count what is stored; remove temporary files a crash left behind.
  for (auto it = fs::recursive_directory_iterator(root / "objects", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (it->path().filename().string().rfind(".tmp-", 0) == 0) {
      fs::remove(it->path(), ec);
      ec.clear();
      continue;
    }
    store->total_ += it->file_size(ec);
    ec.clear();
  }
  return store;
}

Status BlobStore::validate_path(std::string_view path) {
  if (path.empty()) return invalid("An object path must not be empty.");
  if (path.size() > kMaxPathBytes) return invalid("The object path is longer than 1024 bytes.");
  if (path.front() == '/') return invalid("An object path must be relative.");
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty()) return invalid("The object path \"" + std::string(path) + "\" has an empty segment.");
    if (segment.front() == '.') return invalid("No segment of an object path may start with \".\".");
    if (segment.size() > kMaxSegmentBytes) return invalid("A segment of the object path is longer than 255 bytes.");
    for (char c : segment)
      if (!safe_char(c))
        return invalid("Object paths may hold only letters, digits and \"-\", \"_\", \".\", \"~\".");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return ok_status();
}

fs::path BlobStore::file_of(const std::string& path) const { return root_ / "objects" / path; }
fs::path BlobStore::meta_of(const std::string& path) const { return root_ / "meta" / (path + ".json"); }

Status BlobStore::put(const std::string& path, std::string_view bytes, BlobMetadata metadata) {
  if (auto s = validate_path(path); !s) return s;
  if (!header_safe(metadata.content_type) || !header_safe(metadata.cache_control))
    return invalid("The content type and cache control must be short printable text.");
  if (bytes.size() > limits_.max_object_bytes)
    return Error{"resource-exhausted", "The file is larger than " + std::to_string(limits_.max_object_bytes >> 20) +
                                           " MiB, the most one stored file may hold."};
  const fs::path file = file_of(path);
  std::error_code ec;
  // Reserve the room first, so that two writers cannot both pass the limit.
  {
    const uint64_t replaced = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
    std::lock_guard lock(mutex_);
    if (total_ - std::min(total_, replaced) + reserved_ + bytes.size() > limits_.max_total_bytes)
      return Error{"resource-exhausted", "The file store is full: delete some stored files first."};
    reserved_ += bytes.size();
  }
  const auto unreserve = [&] {
    std::lock_guard lock(mutex_);
    reserved_ -= bytes.size();
  };
  fs::create_directories(file.parent_path(), ec);
  if (!ec) fs::create_directories(meta_of(path).parent_path(), ec);
  if (ec) {
    unreserve();
    return ec == std::errc::not_a_directory || ec == std::errc::file_exists
               ? invalid("The object path \"" + path + "\" runs through another object.")
               : io_error("create a folder", ec);
  }
  if (fs::is_directory(file, ec)) {
    unreserve();
    return invalid("The object path \"" + path + "\" is a folder of other objects.");
  }
  const std::string tmp_name = ".tmp-" + random_hex(8);
  const fs::path tmp = file.parent_path() / tmp_name;
  if (auto s = write_durably(tmp, bytes); !s) {
    fs::remove(tmp, ec);
    unreserve();
    return s;
  }
  metadata.size = bytes.size();
  metadata.updated = clock_->now_ms();
  if (metadata.content_type.empty()) metadata.content_type = type_for_extension(path);
  const Json meta = {{"contentType", metadata.content_type},
                     {"cacheControl", metadata.cache_control},
                     {"size", metadata.size},
                     {"updated", metadata.updated}};
  const fs::path meta_tmp = meta_of(path).parent_path() / tmp_name;
  if (auto s = write_durably(meta_tmp, meta.dump()); !s) {
    fs::remove(tmp, ec);
    fs::remove(meta_tmp, ec);
    unreserve();
    return s;
  }
  std::lock_guard lock(mutex_);
  reserved_ -= bytes.size();
  const uint64_t old_size = fs::is_regular_file(file, ec) ? fs::file_size(file, ec) : 0;
  fs::rename(tmp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    fs::remove(meta_tmp, ignored);
    return io_error("store the file", ec);
  }
  fs::rename(meta_tmp, meta_of(path), ec);
  sync_directory(file.parent_path());
  sync_directory(meta_of(path).parent_path());
  total_ = total_ - std::min(total_, old_size) + bytes.size();
  return ok_status();
}

Result<std::string> BlobStore::read(const std::string& path) const {
  if (auto s = validate_path(path); !s) return s.error();
  std::ifstream in(file_of(path), std::ios::binary);
  std::error_code ec;
  if (!in || fs::is_directory(file_of(path), ec)) return not_found(path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes;
}

Result<BlobMetadata> BlobStore::stat(const std::string& path) const {
  if (auto s = validate_path(path); !s) return s.error();
  std::error_code ec;
  const fs::path file = file_of(path);
  if (!fs::is_regular_file(file, ec)) return not_found(path);
  BlobMetadata m;
  m.size = fs::file_size(file, ec);
  std::ifstream in(meta_of(path));
  const Json meta = in ? Json::parse(in, nullptr, false) : Json();
  if (meta.is_object()) {
    m.content_type = meta.value("contentType", "");
    m.cache_control = meta.value("cacheControl", "");
    m.updated = meta.value("updated", int64_t{0});
  }
  if (m.content_type.empty()) m.content_type = type_for_extension(path);
  if (m.cache_control.empty()) m.cache_control = "private, no-cache";
  return m;
}

Status BlobStore::remove(const std::string& path) {
  if (auto s = validate_path(path); !s) return s;
  const fs::path file = file_of(path);
  std::error_code ec;
  std::lock_guard lock(mutex_);
  if (!fs::is_regular_file(file, ec)) return not_found(path);
  const uint64_t size = fs::file_size(file, ec);
  if (!fs::remove(file, ec) || ec) return io_error("delete the file", ec);
  fs::remove(meta_of(path), ec);
  total_ -= std::min(total_, size);
  return ok_status();
}

Result<std::string> BlobStore::download_url(const std::string& path) const {
  if (auto s = validate_path(path); !s) return s.error();
  std::error_code ec;
  if (!fs::is_regular_file(file_of(path), ec)) return not_found(path);
  // Every character an object path may hold is safe in an address as it stands.
  return std::string(kDownloadPrefix) + path;
}

Result<std::string> BlobStore::path_from_url(std::string_view encoded) {
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      const int hi = hex(encoded[i + 1]), lo = hex(encoded[i + 2]);
      if (hi < 0 || lo < 0) return invalid("The address is not well formed.");
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (encoded[i] == '%') {
      return invalid("The address is not well formed.");
    } else {
      path += encoded[i];
    }
  }
  if (auto s = validate_path(path); !s) return s.error();
  return path;
}

uint64_t BlobStore::total_bytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void set_served_blob_store(std::shared_ptr<const BlobStore> store) {
  std::lock_guard lock(served_mutex);
  served = std::move(store);
}

std::shared_ptr<const BlobStore> served_blob_store() {
  std::lock_guard lock(served_mutex);
  return served;
}

}  // namespace lomaru::store
