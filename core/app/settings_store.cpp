#include "core/app/settings_store.h"

#include <sqlite3.h>

#include "core/base/sqlite.h"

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

namespace {
Error settings_error(const Error& error) {
  return Error{"unavailable", "The settings file could not be used: " + error.message};
}
}  // namespace

SqliteSettingsBackend::SqliteSettingsBackend(std::filesystem::path file) : file_(std::move(file)) {}
SqliteSettingsBackend::~SqliteSettingsBackend() = default;

Status SqliteSettingsBackend::ensure_open() {
  if (db_) return ok_status();
  auto opened = sqlite::Connection::open(file_, sqlite::OpenOptions{.subject = "The settings file"});
  if (!opened) return settings_error(opened.error());
  if (auto status = opened.value()->exec(
          "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;");
      !status.ok())
    return settings_error(status.error());
  db_ = std::move(opened).value();
  return ok_status();
}

Result<std::optional<std::string>> SqliteSettingsBackend::read(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  auto statement = db_->prepare("SELECT value FROM settings WHERE key = ?");
  if (!statement) return settings_error(statement.error());
  statement.value().bind(1, key);
  const int step = statement.value().step();
  if (step == SQLITE_DONE) return std::optional<std::string>();
  if (step != SQLITE_ROW) return settings_error(db_->error(step, "read"));
  return std::optional<std::string>(statement.value().text(0));
}

Status SqliteSettingsBackend::write(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  auto status = db_->run(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", {key, value});
  return status.ok() ? status : settings_error(status.error());
}

Status SqliteSettingsBackend::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  auto status = db_->run("DELETE FROM settings WHERE key = ?", {key});
  return status.ok() ? status : settings_error(status.error());
}

Result<std::map<std::string, std::string>> SqliteSettingsBackend::entries() {
  std::lock_guard lock(mutex_);
  if (auto opened = ensure_open(); !opened) return opened.error();
  auto statement = db_->prepare("SELECT key, value FROM settings");
  if (!statement) return settings_error(statement.error());
  std::map<std::string, std::string> all;
  int step;
  while ((step = statement.value().step()) == SQLITE_ROW) all.emplace(statement.value().text(0), statement.value().text(1));
  if (step != SQLITE_DONE) return settings_error(db_->error(step, "read"));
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

void SettingsStore::load_locked() {
  if (loaded_) return;
  std::map<std::string, std::string> local, window;
  // Lowest precedence first, so higher tiers overwrite.
  for (size_t tier = kTierCount; tier-- > 0;) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (!backend) continue;
    auto all = backend->entries();
    if (!all) continue;
    for (auto& [key, value] : all.value()) local[key] = value;
    if (tier == kWindow) window = all.value();
  }
  const bool persistent = usable(kPersistent) != nullptr;
  std::lock_guard lock(state_);
  local_ = std::move(local);
  window_ = std::move(window);
  persistent_ = persistent;
  loaded_ = true;
}

void SettingsStore::ensure_loaded() {
  {
    std::lock_guard lock(state_);
    if (loaded_) return;
  }
  std::lock_guard writer(writer_);
  load_locked();
}

std::optional<std::string> SettingsStore::read_text(const std::string& key) {
  ensure_loaded();
  std::lock_guard lock(state_);
  auto it = local_.find(key);
  return it == local_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

SettingsWrite SettingsStore::write_text(const std::string& key, const std::string& value) {
  std::lock_guard writer(writer_);
  load_locked();
  size_t stored_at = kMemory;
  for (size_t tier = kPersistent; tier < kTierCount; ++tier) {
    SettingsBackend* backend = usable(static_cast<Tier>(tier));
    if (backend && backend->write(key, value).ok()) {
      stored_at = tier;
      break;
    }
  }
  // Tiers below the one written must not keep an older copy; tiers above it
  // refused the write, and any older copy they hold is removed so that it
  // cannot come back at the next start.
  for (size_t tier = 0; tier < kTierCount; ++tier)
    if (tier != stored_at)
      if (SettingsBackend* backend = usable(static_cast<Tier>(tier))) (void)backend->remove(key);
  {
    std::lock_guard lock(state_);
    local_[key] = value;
    if (stored_at == kWindow) window_[key] = value;
    else window_.erase(key);
  }
  notify(key, value, SettingsScope::Local);
  return {stored_at != kMemory};
}

void SettingsStore::remove(const std::string& key) {
  std::lock_guard writer(writer_);
  load_locked();
  for (size_t tier = kPersistent; tier < kTierCount; ++tier)
    if (SettingsBackend* backend = usable(static_cast<Tier>(tier))) (void)backend->remove(key);
  {
    std::lock_guard lock(state_);
    local_.erase(key);
    window_.erase(key);
  }
  notify(key, std::nullopt, SettingsScope::Local);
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
  ensure_loaded();
  std::lock_guard lock(state_);
  auto it = window_.find(key);
  return it == window_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

bool SettingsStore::write_window_text(const std::string& key, const std::string& value) {
  std::lock_guard writer(writer_);
  load_locked();
  SettingsBackend* backend = usable(kWindow);
  if (!backend || !backend->write(key, value).ok()) return false;
  {
    std::lock_guard lock(state_);
    window_[key] = value;
  }
  notify(key, value, SettingsScope::Window);
  return true;
}

void SettingsStore::remove_window_text(const std::string& key) {
  std::lock_guard writer(writer_);
  load_locked();
  if (SettingsBackend* backend = usable(kWindow)) (void)backend->remove(key);
  {
    std::lock_guard lock(state_);
    window_.erase(key);
  }
  notify(key, std::nullopt, SettingsScope::Window);
}

SettingsSnapshot SettingsStore::snapshot() {
  ensure_loaded();
  std::lock_guard lock(state_);
  return SettingsSnapshot{local_, window_, persistent_};
}

bool SettingsStore::persistent_usable() {
  ensure_loaded();
  std::lock_guard lock(state_);
  return persistent_;
}

void SettingsStore::on_change(std::function<void(const SettingsChange&)> listener) {
  std::lock_guard lock(state_);
  listener_ = std::move(listener);
}

// Called in the order the changes were made (the writer's order); the
// listener runs outside the state lock.
void SettingsStore::notify(const std::string& key, std::optional<std::string> value, SettingsScope scope) {
  std::function<void(const SettingsChange&)> listener;
  {
    std::lock_guard lock(state_);
    listener = listener_;
  }
  if (listener) listener(SettingsChange{key, std::move(value), scope});
}

}  // namespace lomaru::app
