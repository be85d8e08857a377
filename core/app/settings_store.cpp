#include "core/app/settings_store.h"

#include <sqlite3.h>

#include "core/base/log.h"

namespace lomaru::app {

// ---- MemorySettingsBackend ----

Result<std::optional<std::string>> MemorySettingsBackend::read(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemorySettingsBackend::write(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  const size_t old_size = it == values_.end() ? 0 : key.size() + it->second.size();
  const size_t new_used = used_ - old_size + key.size() + value.size();
  if (quota_ && new_used > *quota_) return Error{"quota-exceeded", "The window store is full."};
  values_[key] = value;
  used_ = new_used;
  return ok_status();
}

Status MemorySettingsBackend::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) {
    used_ -= key.size() + it->second.size();
    values_.erase(it);
  }
  return ok_status();
}

Result<std::map<std::string, std::string>> MemorySettingsBackend::entries() {
  std::lock_guard lock(mutex_);
  return values_;
}

// ---- SqliteSettingsBackend ----

struct SqliteSettingsBackend::Connection {
  sqlite3* db = nullptr;
  ~Connection() {
    if (db) sqlite3_close_v2(db);
  }
};

namespace {
Error sqlite_error(sqlite3* db, const std::string& what) {
  return Error{"unavailable", "The settings file could not be " + what + ": " +
                                  (db ? sqlite3_errmsg(db) : "out of memory") + "."};
}

// A prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() {
    if (stmt) sqlite3_finalize(stmt);
  }
};
}  // namespace

SqliteSettingsBackend::SqliteSettingsBackend(std::filesystem::path file) : file_(std::move(file)) {}
SqliteSettingsBackend::~SqliteSettingsBackend() = default;

Status SqliteSettingsBackend::ensure_open() {
  if (db_) return ok_status();
  auto connection = std::make_unique<Connection>();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file_.c_str(), &connection->db, flags, nullptr) != SQLITE_OK)
    return sqlite_error(connection->db, "opened");
  sqlite3_busy_timeout(connection->db, 5000);
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;";
  if (sqlite3_exec(connection->db, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
    return sqlite_error(connection->db, "prepared");
  db_ = std::move(connection);
  return ok_status();
}

Result<std::optional<std::string>> SqliteSettingsBackend::read(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  Statement s;
  if (sqlite3_prepare_v2(db_->db, "SELECT value FROM settings WHERE key = ?", -1, &s.stmt, nullptr) != SQLITE_OK)
    return sqlite_error(db_->db, "read");
  sqlite3_bind_text(s.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int step = sqlite3_step(s.stmt);
  if (step == SQLITE_DONE) return std::optional<std::string>();
  if (step != SQLITE_ROW) return sqlite_error(db_->db, "read");
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
  return std::optional<std::string>(std::string(text ? text : "", sqlite3_column_bytes(s.stmt, 0)));
}

Status SqliteSettingsBackend::write(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  Statement s;
  const char* sql =
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  if (sqlite3_prepare_v2(db_->db, sql, -1, &s.stmt, nullptr) != SQLITE_OK) return sqlite_error(db_->db, "written");
  sqlite3_bind_text(s.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(s.stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(s.stmt) != SQLITE_DONE) return sqlite_error(db_->db, "written");
  return ok_status();
}

Status SqliteSettingsBackend::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  Statement s;
  if (sqlite3_prepare_v2(db_->db, "DELETE FROM settings WHERE key = ?", -1, &s.stmt, nullptr) != SQLITE_OK)
    return sqlite_error(db_->db, "written");
  sqlite3_bind_text(s.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(s.stmt) != SQLITE_DONE) return sqlite_error(db_->db, "written");
  return ok_status();
}

Result<std::map<std::string, std::string>> SqliteSettingsBackend::entries() {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  Statement s;
  if (sqlite3_prepare_v2(db_->db, "SELECT key, value FROM settings", -1, &s.stmt, nullptr) != SQLITE_OK)
    return sqlite_error(db_->db, "read");
  std::map<std::string, std::string> all;
  int step;
  while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    const int key_size = sqlite3_column_bytes(s.stmt, 0);
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
    const int value_size = sqlite3_column_bytes(s.stmt, 1);
    all.emplace(std::string(key ? key : "", key_size), std::string(value ? value : "", value_size));
  }
  if (step != SQLITE_DONE) return sqlite_error(db_->db, "read");
  return all;
}

// ---- SettingsStore ----

namespace {
// Browsers give a window store about 5 MB; ours refuses past the same size.
constexpr size_t kWindowStoreQuota = 5u << 20;
}  // namespace

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> persistent, std::unique_ptr<SettingsBackend> window) {
  backends_[kPersistent] = std::move(persistent);
  backends_[kWindow] = std::move(window);
  backends_[kMemory] = std::make_unique<MemorySettingsBackend>();
}

std::unique_ptr<SettingsStore> SettingsStore::for_data_dir(const std::filesystem::path& data_dir) {
  std::unique_ptr<SettingsBackend> persistent;
  if (!data_dir.empty()) persistent = std::make_unique<SqliteSettingsBackend>(data_dir / "settings.sqlite3");
  return std::make_unique<SettingsStore>(std::move(persistent),
                                         std::make_unique<MemorySettingsBackend>(kWindowStoreQuota));
}

SettingsBackend* SettingsStore::usable(Tier tier) {
  SettingsBackend* backend = backends_[tier].get();
  if (!backend) return nullptr;
  if (tier == kMemory) return backend;
  if (!probed_[tier]) {
    const bool ok = backend->write(kStorageProbeKey, "1").ok() && backend->remove(kStorageProbeKey).ok();
    probed_[tier] = ok;
    if (!ok) log::warn(tier == kPersistent ? "Settings will not be kept after this run: the settings file is unusable."
                                           : "The window settings store is unusable.");
  }
  return *probed_[tier] ? backend : nullptr;
}

std::optional<std::string> SettingsStore::read_locked(const std::string& key) {
  size_t first = kPersistent;
  if (auto it = fallen_back_.find(key); it != fallen_back_.end()) first = it->second;
  for (size_t tier = first; tier < kTierCount; ++tier) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (!backend) continue;
    auto value = backend->read(key);
    if (value && value.value()) return value.value();
  }
  return std::nullopt;
}

std::optional<std::string> SettingsStore::read_text(const std::string& key) {
  std::lock_guard lock(io_);
  return read_locked(key);
}

SettingsWrite SettingsStore::write_text(const std::string& key, const std::string& value) {
  std::lock_guard lock(io_);
  size_t stored_at = kMemory;
  for (size_t tier = kPersistent; tier < kTierCount; ++tier) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (backend && backend->write(key, value).ok()) {
      stored_at = tier;
      break;
    }
  }
  // Tiers below the one written must not keep an older copy; tiers above it
  // refused the write, and any older value they hold must not win a read.
  for (size_t tier = stored_at + 1; tier < kTierCount; ++tier)
    if (SettingsBackend* backend = usable(static_cast<Tier>(tier))) (void)backend->remove(key);
  bool shadowed = false;
  for (size_t tier = kPersistent; tier < stored_at; ++tier) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (!backend) continue;
    auto old = backend->read(key);
    if (!old || old.value()) shadowed = shadowed || !backend->remove(key).ok();
  }
  if (shadowed)
    fallen_back_[key] = static_cast<Tier>(stored_at);
  else
    fallen_back_.erase(key);
  notify(key, SettingsScope::Local);
  return {stored_at != kMemory};
}

void SettingsStore::remove(const std::string& key) {
  std::lock_guard lock(io_);
  for (size_t tier = kPersistent; tier < kTierCount; ++tier)
    if (SettingsBackend* backend = usable(static_cast<Tier>(tier))) (void)backend->remove(key);
  fallen_back_.erase(key);
  notify(key, SettingsScope::Local);
}

std::optional<Json> SettingsStore::read_record(const std::string& key) {
  auto text = read_text(key);
  if (!text) return std::nullopt;
  Json parsed = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

SettingsWrite SettingsStore::write_record(const std::string& key, const Json& value) {
  std::string text;
  try {
    text = value.dump();
  } catch (const std::exception&) {
    text = "{}";  // a value that cannot be written as JSON (invalid UTF-8)
  }
  return write_text(key, text);
}

bool SettingsStore::read_flag(const std::string& key) { return read_text(key) == "true"; }
SettingsWrite SettingsStore::set_flag(const std::string& key) { return write_text(key, "true"); }
void SettingsStore::clear_flag(const std::string& key) { remove(key); }

std::optional<std::string> SettingsStore::read_window_text(const std::string& key) {
  std::lock_guard lock(io_);
  SettingsBackend* backend = usable(kWindow);
  if (!backend) return std::nullopt;
  auto value = backend->read(key);
  return value ? value.value() : std::nullopt;
}

bool SettingsStore::write_window_text(const std::string& key, const std::string& value) {
  std::lock_guard lock(io_);
  SettingsBackend* backend = usable(kWindow);
  if (!backend || !backend->write(key, value).ok()) return false;
  notify(key, SettingsScope::Window);
  return true;
}

void SettingsStore::remove_window_text(const std::string& key) {
  std::lock_guard lock(io_);
  if (SettingsBackend* backend = usable(kWindow)) (void)backend->remove(key);
  notify(key, SettingsScope::Window);
}

SettingsSnapshot SettingsStore::snapshot() {
  std::lock_guard lock(io_);
  SettingsSnapshot result;
  // Lowest precedence first, so higher tiers overwrite.
  for (size_t tier = kTierCount; tier-- > 0;) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (!backend) continue;
    auto all = backend->entries();
    if (!all) continue;
    for (auto& [key, value] : all.value()) {
      if (auto it = fallen_back_.find(key); it != fallen_back_.end() && tier < it->second) continue;
      result.local[key] = value;
    }
    if (tier == kWindow) result.window = all.value();
  }
  result.persistent = usable(kPersistent) != nullptr;
  return result;
}

bool SettingsStore::persistent_usable() {
  std::lock_guard lock(io_);
  return usable(kPersistent) != nullptr;
}

void SettingsStore::on_change(std::function<void(const SettingsChange&)> listener) {
  std::lock_guard lock(io_);
  listener_ = std::move(listener);
}

void SettingsStore::notify(const std::string& key, SettingsScope scope) {
  if (!listener_) return;
  SettingsChange change{key, std::nullopt, scope};
  if (scope == SettingsScope::Local) {
    change.value = read_locked(key);
  } else if (SettingsBackend* backend = usable(kWindow)) {
    auto value = backend->read(key);
    if (value) change.value = value.value();
  }
  listener_(change);
}

}  // namespace lomaru::app
