#pragma once
// The local settings store: a map from key to text per user of the machine,
// shared by every feature. Values live in the first usable of three tiers:
//   1. the persistent store (SQLite in the data folder; survives restarts),
//   2. the window store (lives as long as the window, i.e. this run),
//   3. an in-memory map of this run.
// A write that the persistent store refuses falls back to the next tier, so a
// setting never fails; it simply does not outlive the window. Each tier is
// probed once per run; a tier that refuses the probe is unusable until exit.
//
// Safe to use from any thread. Reads are served from memory (the tiers are
// read once, at first use); writes go to the tiers one at a time, in order,
// and each is announced to the change listener in that order.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::sqlite {
class Connection;
}

namespace lomaru::app {

// One tier of the store.
// Called by the settings store only, one write at a time; implementations guard their own state.
class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  virtual Result<std::optional<std::string>> read(const std::string& key) = 0;
  virtual Status write(const std::string& key, const std::string& value) = 0;
  virtual Status remove(const std::string& key) = 0;
  virtual Result<std::map<std::string, std::string>> entries() = 0;
};

// A map in memory. With a quota, a write that would take the total size of
// keys and values past it is refused, as a browser's window store does.
class MemorySettingsBackend final : public SettingsBackend {
 public:
  explicit MemorySettingsBackend(std::optional<size_t> quota_bytes = std::nullopt) : quota_(quota_bytes) {}
  Result<std::optional<std::string>> read(const std::string& key) override;
  Status write(const std::string& key, const std::string& value) override;
  Status remove(const std::string& key) override;
  Result<std::map<std::string, std::string>> entries() override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
  size_t used_ = 0;
  std::optional<size_t> quota_;
};

// The durable tier: one SQLite table in WAL mode with synchronous=FULL, so a
// write that returned survives a crash. The file is opened on first use.
class SqliteSettingsBackend final : public SettingsBackend {
 public:
  explicit SqliteSettingsBackend(std::filesystem::path file);
  ~SqliteSettingsBackend() override;
  Result<std::optional<std::string>> read(const std::string& key) override;
  Status write(const std::string& key, const std::string& value) override;
  Status remove(const std::string& key) override;
  Result<std::map<std::string, std::string>> entries() override;

 private:
  Status ensure_open();
  std::filesystem::path file_;
  std::mutex mutex_;  // the one connection is used by one caller at a time
  std::unique_ptr<sqlite::Connection> db_;
};

enum class SettingsScope { Local, Window };

struct SettingsWrite {
  bool persisted = false;  // true for the persistent or the window store, false for memory
};

// Sent after every change: the key, its value now (none when removed) and
// which view changed ("local" is the merged view of the three tiers).
struct SettingsChange {
  std::string key;
  std::optional<std::string> value;
  SettingsScope scope = SettingsScope::Local;
};

struct SettingsSnapshot {
  std::map<std::string, std::string> local;   // merged view, persistent first
  std::map<std::string, std::string> window;  // the window store alone
  bool persistent = false;                    // the persistent store is usable
};

inline constexpr const char* kStorageProbeKey = "__lomaru_storage_probe__";

class SettingsStore {
 public:
  // `persistent` may be null: nothing is written to disk (catalogue printing).
  SettingsStore(std::unique_ptr<SettingsBackend> persistent, std::unique_ptr<SettingsBackend> window);

  // The store of a data folder ("settings.sqlite3" in it); an empty folder
  // gives a store that keeps everything in memory. Nothing is opened yet.
  static std::unique_ptr<SettingsStore> for_data_dir(const std::filesystem::path& data_dir);

  std::optional<std::string> read_text(const std::string& key);
  SettingsWrite write_text(const std::string& key, const std::string& value);
  void remove(const std::string& key);

  // JSON records: unparsable or missing reads as none.
  std::optional<Json> read_record(const std::string& key);
  SettingsWrite write_record(const std::string& key, const Json& value);

  // Flags: "true" is set, anything else (or nothing) is not.
  bool read_flag(const std::string& key);
  SettingsWrite set_flag(const std::string& key);
  void clear_flag(const std::string& key);

  // The window store alone, for keys that must not outlive the window.
  // A write returns false when the window store refused it.
  std::optional<std::string> read_window_text(const std::string& key);
  bool write_window_text(const std::string& key, const std::string& value);
  void remove_window_text(const std::string& key);

  SettingsSnapshot snapshot();
  bool persistent_usable();

  // Called after every change, in the order the changes were made.
  void on_change(std::function<void(const SettingsChange&)> listener);

 private:
  enum Tier : size_t { kPersistent = 0, kWindow = 1, kMemory = 2, kTierCount = 3 };
  SettingsBackend* usable(Tier tier);  // probes on first use; needs writer_ held
  void ensure_loaded();
  void load_locked();  // needs writer_ held
  void notify(const std::string& key, std::optional<std::string> value, SettingsScope scope);

  std::unique_ptr<SettingsBackend> backends_[kTierCount];
  std::optional<bool> probed_[kTierCount];  // guarded by writer_
  // Orders the writes to the tiers and their announcements; holds no state
  // that a read needs, so reads never wait behind the file.
  std::mutex writer_;
  // Guards the memory copy below and the listener; never held across a tier's I/O or the listener.
  std::mutex state_;
  bool loaded_ = false;
  bool persistent_ = false;
  std::map<std::string, std::string> local_;   // the merged view
  std::map<std::string, std::string> window_;  // the window store alone
  std::function<void(const SettingsChange&)> listener_;
};

}  // namespace lomaru::app
