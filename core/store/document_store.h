#pragma once
// The local document store: documents of the document model in one SQLite
// file, in WAL mode with one writer connection and a small pool of reader
// connections.
//
// Durability: every commit is acknowledged only after SQLite has committed it
// with synchronous=FULL (the default here), so an acknowledged write survives
// both a killed process and a lost power supply; synchronous=NORMAL (an
// option) survives a killed process only.
//
// Writes are serialised through the one writer; a transaction reads without a
// lock, buffers its writes, and at commit checks that every document it read
// is unchanged (optimistic concurrency), retrying its function otherwise.
// Live listeners are called on the store's own delivery thread, never while
// the store holds a lock.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/store/document_model.h"
#include "core/base/clock.h"

namespace lomaru::sqlite {
class Connection;
}

namespace lomaru::store {

using SqliteConnection = sqlite::Connection;
class StoreTransaction;
class ListenerHub;

struct DocumentStoreOptions {
  enum class Sync { Normal, Full };
  Sync sync = Sync::Full;
  const Clock* clock = nullptr;    // the system clock when null
  size_t max_idle_readers = 4;
  // Caps the database at this many pages (4096 bytes each); a write past it
  // fails as on a full disk. 0: no cap.
  int64_t max_pages = 0;
};

struct CommitResult {
  int64_t commit_time = 0;  // the store's clock at commit
  uint64_t version = 0;     // the version the written documents got
};

// Copies a damaged store file (and its log) aside, once.
void keep_damaged_copy(const std::filesystem::path& file);

class DocumentStore : public std::enable_shared_from_this<DocumentStore> {
 public:
  // Opens (creating when needed) the store file; its folder must exist. A
  // file that proves damaged ("data-loss") is left as it is, and a copy of it
  // is kept beside it once ("<name>.damaged-<time>") for recovery.
  static Result<std::shared_ptr<DocumentStore>> open(const std::filesystem::path& file,
                                                     DocumentStoreOptions options = {});
  ~DocumentStore();
  DocumentStore(const DocumentStore&) = delete;
  DocumentStore& operator=(const DocumentStore&) = delete;

  Result<DocumentSnapshot> get(const std::string& path) const;
  Result<QuerySnapshot> query(const Query& query) const;

  Result<CommitResult> set(const std::string& path, Json data, SetOptions options = {});
  Result<CommitResult> update(const std::string& path, FieldUpdates fields);
  Result<CommitResult> remove(const std::string& path);
  // Adds a document with a new random id; returns its path.
  Result<std::string> add(const std::string& collection_path, Json data);
  Result<CommitResult> commit(const WriteBatch& batch);

  // Runs `function` and commits its writes if nothing it read has changed
  // meanwhile; otherwise runs it again, up to options.max_attempts times
  // (fewer than 1 is refused). Returns what the function returned.
  Result<Json> run_transaction(const TransactionFunction& function, TransactionOptions options = {});

  // The first snapshot comes at once (on the delivery thread), then one after
  // every commit that changes what the listener sees.
  Subscription listen(const std::string& path, DocumentListener listener);
  Subscription listen(const Query& query, QueryListener listener);
  // Returns once every snapshot due for the commits made so far is delivered.
  void wait_for_listeners();

  // Keeps an index of `field` for every collection named `collection_id`, so
  // that equality, range, "in" and array-contains filters and ordering by it
  // read only the matching documents. Declaring it again does nothing.
  Status declare_index(const std::string& collection_id, const FieldPath& field);

  const std::filesystem::path& file() const { return file_; }
  int64_t now_ms() const { return clock_->now_ms(); }

 private:
  friend class StoreTransaction;
  friend class ListenerHub;
  class ReaderLease;

  DocumentStore(std::filesystem::path file, DocumentStoreOptions options);
  Status initialise();
  ReaderLease reader() const;
  void release_reader(std::unique_ptr<SqliteConnection> connection) const;

  Result<DocumentSnapshot> read_document(SqliteConnection& c, const std::string& path) const;
  Result<QuerySnapshot> run_query(SqliteConnection& c, const Query& query) const;
  Result<CommitResult> commit_writes(const std::vector<Write>& writes,
                                     const std::map<std::string, uint64_t>* read_versions);
  Status write_index_entries(const std::string& path, const std::string& parent, const std::string& collection_id,
                             const Json* data);
  std::vector<std::string> indexed_fields(const std::string& collection_id) const;

  std::filesystem::path file_;
  DocumentStoreOptions options_;
  const Clock* clock_;

  std::mutex writer_mutex_;
  std::unique_ptr<SqliteConnection> writer_;
  uint64_t version_ = 0;  // last version given out; guarded by writer_mutex_

  mutable std::mutex readers_mutex_;
  mutable std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;

  mutable std::mutex index_mutex_;
  std::map<std::string, std::vector<std::string>> indexes_;  // collection id -> canonical field paths

  // Live listeners and the thread that delivers their snapshots. It outlives
  // the store when the store's last owner lets go during a delivery.
  std::shared_ptr<ListenerHub> hub_;
};

}  // namespace lomaru::store
