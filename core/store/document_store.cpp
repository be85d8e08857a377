#include "core/store/document_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/base/log.h"
#include "core/base/sqlite.h"

namespace lomaru::store {

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kConflict = "The documents this transaction read were changed by another write.";


// ---- order-preserving index keys: a kind byte, then the value. Lists and
// maps are keyed by kind alone; a key selects candidates that the query then
// checks exactly, so a coarse key is safe where an exact one would be costly.
char kind_byte(ValueKind kind) { return static_cast<char>(0x10 + 8 * static_cast<int>(kind)); }

void append_u64(std::string& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::string index_key(const Json& v) {
  const ValueKind kind = kind_of(v);
  std::string key(1, kind_byte(kind));
  switch (kind) {
    case ValueKind::Boolean: key += v.get<bool>() ? '\1' : '\0'; break;
    case ValueKind::Number: {
      double d;
      if (v.is_number_float()) d = v.get<double>();
      else if (v.is_number_unsigned()) d = static_cast<double>(v.get<uint64_t>());
      else d = static_cast<double>(v.get<int64_t>());
      if (d == 0) d = 0;  // -0 and +0 are one number
      uint64_t bits = std::bit_cast<uint64_t>(d);
      bits = (bits & (1ull << 63)) ? ~bits : bits | (1ull << 63);
      append_u64(key, bits);
      break;
    }
    case ValueKind::Timestamp:
      append_u64(key, static_cast<uint64_t>(timestamp_millis(v)) ^ (1ull << 63));
      break;
    case ValueKind::String: key += v.get_ref<const std::string&>(); break;
    default: break;
  }
  return key;
}

// The smallest key above every key that starts with `key`'s bytes and equals it.
std::string key_after(std::string key) { return key + '\0'; }

struct KeyRange {
  std::string low, high;  // low <= key < high
};

}  // namespace

// ---------------------------------------------------------------- connections

using Statement = sqlite::Statement;

// Opens a connection to the store's file: the writer may create it; the
// pragmas are the writer's to set (initialise()).
Result<std::unique_ptr<SqliteConnection>> open_connection(const std::filesystem::path& file, bool writer) {
  sqlite::OpenOptions options;
  options.create = writer;
  options.configure = false;
  options.subject = "The document store";
  return sqlite::Connection::open(file, options);
}


namespace {

// A read transaction on a reader, so that several statements see one state.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(SqliteConnection& c) : c_(c) { ok_ = static_cast<bool>(c_.exec("BEGIN", "read")); }
  ~ReadSnapshot() {
    if (ok_) (void)c_.exec("COMMIT", "read");
  }

 private:
  SqliteConnection& c_;
  bool ok_;
};

Result<DocumentSnapshot> row_to_snapshot(const Statement& s, int first_col, std::string path) {
  DocumentSnapshot snap;
  snap.path = std::move(path);
  snap.exists = true;
  try {
    snap.data = Json::parse(s.text_view(first_col));
  } catch (const Json::exception&) {
    return Error{"data-loss", "The stored document \"" + snap.path + "\" cannot be read."};
  }
  snap.create_time = s.integer(first_col + 1);
  snap.update_time = s.integer(first_col + 2);
  snap.version = static_cast<uint64_t>(s.integer(first_col + 3));
  return snap;
}

}  // namespace

// ---------------------------------------------------------------- readers

class DocumentStore::ReaderLease {
 public:
  ReaderLease(const DocumentStore& store, std::unique_ptr<SqliteConnection> c, std::optional<Error> error)
      : store_(store), c_(std::move(c)), error_(std::move(error)) {}
  ReaderLease(ReaderLease&& o) noexcept : store_(o.store_), c_(std::move(o.c_)), error_(std::move(o.error_)) {}
  ~ReaderLease() {
    if (c_) store_.release_reader(std::move(c_));
  }
  SqliteConnection* get() const { return c_.get(); }
  const std::optional<Error>& error() const { return error_; }

 private:
  const DocumentStore& store_;
  std::unique_ptr<SqliteConnection> c_;
  std::optional<Error> error_;
};

DocumentStore::ReaderLease DocumentStore::reader() const {
  {
    std::lock_guard lock(readers_mutex_);
    if (!idle_readers_.empty()) {
      auto c = std::move(idle_readers_.back());
      idle_readers_.pop_back();
      return ReaderLease(*this, std::move(c), std::nullopt);
    }
  }
  auto opened = open_connection(file_, false);
  if (!opened) return ReaderLease(*this, nullptr, opened.error());
  auto c = std::move(opened.value());
  (void)c->exec("PRAGMA query_only=1", "read");
  return ReaderLease(*this, std::move(c), std::nullopt);
}

void DocumentStore::release_reader(std::unique_ptr<SqliteConnection> c) const {
  std::lock_guard lock(readers_mutex_);
  if (idle_readers_.size() < options_.max_idle_readers) idle_readers_.push_back(std::move(c));
}

// ---------------------------------------------------------------- listeners

class ListenerHub : public std::enable_shared_from_this<ListenerHub> {
 public:
  struct Listener {
    uint64_t id = 0;
    bool is_query = false;
    std::string path;
    Query query;
    DocumentListener on_document;
    QueryListener on_query;
    std::mutex delivery;
    std::atomic<bool> active{true};
    std::optional<std::string> fingerprint;  // of the last delivery; delivery thread only
  };

  explicit ListenerHub(std::weak_ptr<DocumentStore> store) : store_(std::move(store)) {}

  void start() {
    thread_ = std::thread([self = shared_from_this()] { self->run(); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
    if (!thread_.joinable()) return;
    if (std::this_thread::get_id() == thread_.get_id())
      thread_.detach();  // the store's last owner let go during a delivery; the loop ends by itself
    else
      thread_.join();
  }

  uint64_t add(std::shared_ptr<Listener> listener) {
    std::lock_guard lock(mutex_);
    const uint64_t id = next_id_++;
    listener->id = id;
    listeners_[id] = std::move(listener);
    pending_initial_.insert(id);
    wake_.notify_one();
    return id;
  }

  void remove(uint64_t id) {
    std::shared_ptr<Listener> listener;
    {
      std::lock_guard lock(mutex_);
      auto it = listeners_.find(id);
      if (it == listeners_.end()) return;
      listener = std::move(it->second);
      listeners_.erase(it);
      pending_initial_.erase(id);
    }
    listener->active = false;
    // Wait out a delivery in progress, unless this is that delivery.
    if (std::this_thread::get_id() != thread_.get_id()) std::lock_guard wait(listener->delivery);
  }

  void notify(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    if (listeners_.empty()) return;
    pending_paths_.insert(paths.begin(), paths.end());
    wake_.notify_one();
  }

  void wait_idle() {
    if (std::this_thread::get_id() == thread_.get_id()) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
      return stopping_ || (pending_paths_.empty() && pending_initial_.empty() && !delivering_);
    });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !pending_paths_.empty() || !pending_initial_.empty(); });
      if (stopping_) break;
      std::set<std::string> paths = std::exchange(pending_paths_, {});
      std::set<uint64_t> initial = std::exchange(pending_initial_, {});
      std::set<std::string> parents;
      for (const auto& p : paths) parents.insert(parent_of(p));
      std::vector<std::pair<std::shared_ptr<Listener>, bool>> due;
      for (const auto& [id, l] : listeners_) {
        const bool first = initial.count(id) > 0;
        bool affected = first;
        if (!affected && !l->is_query) affected = paths.count(l->path) > 0;
        if (!affected && l->is_query)
          affected = std::any_of(parents.begin(), parents.end(),
                                 [&](const std::string& parent) { return l->query.covers_collection(parent); });
        if (affected) due.emplace_back(l, first);
      }
      delivering_ = true;
      lock.unlock();
      {
        auto store = store_.lock();
        if (store)
          for (auto& [listener, first] : due) deliver(*store, *listener, first);
        // Releasing the store here may destroy it, which stops this loop.
      }
      lock.lock();
      delivering_ = false;
      if (pending_paths_.empty() && pending_initial_.empty()) idle_.notify_all();
    }
    delivering_ = false;
    idle_.notify_all();
  }

  static std::string fingerprint_of(const Result<DocumentSnapshot>& r) {
    if (!r) return "error:" + r.error().code + ":" + r.error().message;
    return r.value().exists ? std::to_string(r.value().version) : "absent";
  }

  static std::string fingerprint_of(const Result<QuerySnapshot>& r) {
    if (!r) return "error:" + r.error().code + ":" + r.error().message;
    std::string f;
    for (const auto& d : r.value().documents) f += d.path + '@' + std::to_string(d.version) + '\n';
    return f;
  }

  void deliver(DocumentStore& store, Listener& l, bool first) {
    if (!l.active) return;
    if (l.is_query) {
      auto result = store.query(l.query);
      std::string f = fingerprint_of(result);
      if (!first && l.fingerprint == f) return;
      l.fingerprint = std::move(f);
      std::lock_guard lock(l.delivery);
      if (l.active) l.on_query(result);
    } else {
      auto result = store.get(l.path);
      std::string f = fingerprint_of(result);
      if (!first && l.fingerprint == f) return;
      l.fingerprint = std::move(f);
      std::lock_guard lock(l.delivery);
      if (l.active) l.on_document(result);
    }
  }

  std::weak_ptr<DocumentStore> store_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::map<uint64_t, std::shared_ptr<Listener>> listeners_;
  std::set<std::string> pending_paths_;
  std::set<uint64_t> pending_initial_;
  uint64_t next_id_ = 1;
  bool delivering_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// ---------------------------------------------------------------- transactions

class StoreTransaction final : public Transaction {
 public:
  StoreTransaction(DocumentStore& store, int attempt) : store_(store), attempt_(attempt) {}

  Result<DocumentSnapshot> get(const std::string& path) override {
    if (!writes_.empty())
      return Error{"invalid-argument", "A transaction must read every document before it writes any."};
    auto snap = store_.get(path);
    if (snap) reads_.emplace(path, snap.value().version);
    return snap;
  }

  void set(const std::string& path, Json data, SetOptions options) override {
    add({Write::Kind::Set, path, std::move(data), options, {}});
  }
  void update(const std::string& path, FieldUpdates fields) override {
    add({Write::Kind::Update, path, Json(), {}, std::move(fields)});
  }
  void remove(const std::string& path) override { add({Write::Kind::Delete, path, Json(), {}, {}}); }
  int attempt() const override { return attempt_; }

  const std::map<std::string, uint64_t>& reads() const { return reads_; }
  const std::vector<Write>& writes() const { return writes_; }
  const std::optional<Error>& fault() const { return fault_; }

 private:
  void add(Write w) {
    if (auto s = validate_document_path(w.path); !s && !fault_) fault_ = s.error();
    writes_.push_back(std::move(w));
  }

  DocumentStore& store_;
  int attempt_;
  std::map<std::string, uint64_t> reads_;
  std::vector<Write> writes_;
  std::optional<Error> fault_;
};

// ---------------------------------------------------------------- the store

DocumentStore::DocumentStore(std::filesystem::path file, DocumentStoreOptions options)
    : file_(std::move(file)), options_(options), clock_(options.clock ? options.clock : &system_clock()) {}

DocumentStore::~DocumentStore() {
  if (hub_) hub_->stop();
  std::lock_guard lock(readers_mutex_);
  idle_readers_.clear();
}

void keep_damaged_copy(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) return;  // kept already
  const std::string stamp = std::to_string(system_clock().now_ms());
  for (const char* suffix : {"", "-wal"}) {
    const fs::path from = file.string() + suffix;
    if (fs::exists(from, ec)) fs::copy_file(from, file.string() + ".damaged-" + stamp + suffix, ec);
  }
  log::warn("The document store file is damaged; a copy was kept as " + file.filename().string() + ".damaged-" + stamp);
}

Result<std::shared_ptr<DocumentStore>> DocumentStore::open(const std::filesystem::path& file,
                                                           DocumentStoreOptions options) {
  std::shared_ptr<DocumentStore> store(new DocumentStore(file, options));
  if (auto s = store->initialise(); !s) {
    // A damaged file is never written over: a copy is kept aside for recovery.
    if (s.error().code == "data-loss") keep_damaged_copy(file);
    return s.error();
  }
  store->hub_ = std::make_shared<ListenerHub>(store);
  store->hub_->start();
  return store;
}

Status DocumentStore::initialise() {
  auto opened = open_connection(file_, true);
  if (!opened) return opened.error();
  writer_ = std::move(opened.value());
  auto& c = *writer_;
  {
    auto mode = c.prepare("PRAGMA journal_mode=WAL");
    if (!mode) return mode.error();
    const int rc = mode.value().step();
    if (rc != SQLITE_ROW) return c.error(rc, "opened");
    if (mode.value().text(0) != "wal")
      return Error{"failed-precondition", "The document store cannot use write-ahead logging here."};
  }
  std::string pragmas = options_.sync == DocumentStoreOptions::Sync::Full ? "PRAGMA synchronous=FULL;"
                                                                          : "PRAGMA synchronous=NORMAL;";
  pragmas += "PRAGMA journal_size_limit=67108864;";
  if (options_.max_pages > 0) pragmas += "PRAGMA max_page_count=" + std::to_string(options_.max_pages) + ";";
  if (auto s = c.exec(pragmas, "opened"); !s) return s;

  int64_t user_version = 0;
  {
    auto q = c.prepare("PRAGMA user_version");
    if (!q) return q.error();
    if (q.value().step() == SQLITE_ROW) user_version = q.value().integer(0);
  }
  if (user_version > kSchemaVersion)
    return Error{"failed-precondition", "The document store was written by a newer version of Lomaru."};
  if (user_version < kSchemaVersion) {
    const std::string schema = R"(
      BEGIN IMMEDIATE;
      CREATE TABLE IF NOT EXISTS documents (
        path TEXT NOT NULL UNIQUE,
        parent TEXT NOT NULL,
        collection_id TEXT NOT NULL,
        data TEXT NOT NULL,
        create_time INTEGER NOT NULL,
        update_time INTEGER NOT NULL,
        version INTEGER NOT NULL
      );
      CREATE INDEX IF NOT EXISTS documents_by_parent ON documents(parent, path);
      CREATE INDEX IF NOT EXISTS documents_by_group ON documents(collection_id);
      CREATE TABLE IF NOT EXISTS indexed_fields (
        collection_id TEXT NOT NULL,
        field TEXT NOT NULL,
        PRIMARY KEY (collection_id, field)
      ) WITHOUT ROWID;
      CREATE TABLE IF NOT EXISTS field_index (
        parent TEXT NOT NULL,
        field TEXT NOT NULL,
        element INTEGER NOT NULL,
        key BLOB NOT NULL,
        path TEXT NOT NULL,
        PRIMARY KEY (parent, field, element, key, path)
      ) WITHOUT ROWID;
      CREATE INDEX IF NOT EXISTS field_index_by_path ON field_index(path);
      PRAGMA user_version=1;
      COMMIT;)";
    if (auto s = c.exec(schema, "created"); !s) {
      (void)c.exec("ROLLBACK");
      return s;
    }
  }
  {
    auto q = c.prepare("SELECT coalesce(max(version), 0) FROM documents");
    if (!q) return q.error();
    if (q.value().step() == SQLITE_ROW) version_ = static_cast<uint64_t>(q.value().integer(0));
  }
  {
    auto q = c.prepare("SELECT collection_id, field FROM indexed_fields");
    if (!q) return q.error();
    while (q.value().step() == SQLITE_ROW) indexes_[q.value().text(0)].push_back(q.value().text(1));
  }
  return ok_status();
}

// ---------------------------------------------------------------- reads

Result<DocumentSnapshot> DocumentStore::read_document(SqliteConnection& c, const std::string& path) const {
  if (auto s = validate_document_path(path); !s) return s.error();
  auto q = c.prepare("SELECT data, create_time, update_time, version FROM documents WHERE path = ?1");
  if (!q) return q.error();
  auto& s = q.value();
  s.bind(1, path);
  const int rc = s.step();
  if (rc == SQLITE_ROW) return row_to_snapshot(s, 0, path);
  if (rc != SQLITE_DONE) return c.error(rc, "read");
  DocumentSnapshot absent;
  absent.path = path;
  return absent;
}

Result<DocumentSnapshot> DocumentStore::get(const std::string& path) const {
  auto lease = reader();
  if (!lease.get()) return *lease.error();
  return read_document(*lease.get(), path);
}

std::vector<std::string> DocumentStore::indexed_fields(const std::string& collection_id) const {
  std::lock_guard lock(index_mutex_);
  auto it = indexes_.find(collection_id);
  return it == indexes_.end() ? std::vector<std::string>() : it->second;
}

namespace {

// Collects rows of (path, data, create_time, update_time, version).
Status collect(Statement& s, std::vector<DocumentSnapshot>& out, std::set<std::string>* seen, SqliteConnection& c) {
  while (true) {
    const int rc = s.step();
    if (rc == SQLITE_DONE) return ok_status();
    if (rc != SQLITE_ROW) return c.error(rc, "read");
    std::string path = s.text(0);
    if (seen && !seen->insert(path).second) continue;
    auto snap = row_to_snapshot(s, 1, std::move(path));
    if (!snap) return snap.error();
    out.push_back(std::move(snap.value()));
  }
}

bool index_usable(Operator op) { return op != Operator::NotEqual && op != Operator::NotIn; }

int filter_preference(Operator op) {
  switch (op) {
    case Operator::Equal:
    case Operator::ArrayContains: return 0;
    case Operator::In:
    case Operator::ArrayContainsAny: return 1;
    default: return 2;
  }
}

// The index key ranges that hold every document the filter can match.
std::vector<KeyRange> ranges_for(const Filter& f) {
  std::vector<KeyRange> ranges;
  const auto exact = [&](const Json& v) {
    const std::string k = index_key(v);
    ranges.push_back({k, key_after(k)});
  };
  const std::string kind_low(1, kind_byte(kind_of(f.value)));
  const std::string kind_high(1, static_cast<char>(kind_byte(kind_of(f.value)) + 1));
  switch (f.op) {
    case Operator::Equal:
    case Operator::ArrayContains: exact(f.value); break;
    case Operator::In:
    case Operator::ArrayContainsAny:
      for (const auto& v : f.value) exact(v);
      break;
    case Operator::Greater:
    case Operator::GreaterOrEqual: ranges.push_back({index_key(f.value), kind_high}); break;
    case Operator::Less:
    case Operator::LessOrEqual: ranges.push_back({kind_low, key_after(index_key(f.value))}); break;
    default: break;
  }
  return ranges;
}


// A condition SQLite can test on the stored JSON text, so that only documents
// that may match get parsed. It selects a superset of the filter's matches
// (SQLite sees true as 1, a map as its text); the query checks them exactly.
// The JSON path is ?2 and the value ?3; the SQL text is fixed fragments only.
struct Pushdown {
  std::string condition;
  std::string path;
  Json value;  // a scalar, or a list bound as JSON text
};

std::optional<std::string> json_path_of(const FieldPath& field) {
  if (field.is_document_id()) return std::nullopt;
  std::string path = "$";
  for (const auto& segment : field.segments()) {
    if (segment.find('"') != std::string::npos || segment.find('\\') != std::string::npos) return std::nullopt;
    path += ".\"" + segment + "\"";
  }
  return path;
}

bool sql_scalar(const Json& v) { return v.is_string() || v.is_number() || v.is_boolean(); }

void bind_scalar(Statement& s, int i, const Json& v) {
  if (v.is_boolean()) s.bind(i, int64_t{v.get<bool>() ? 1 : 0});
  else if (v.is_number_float()) s.bind(i, v.get<double>());
  else if (v.is_number_unsigned()) s.bind(i, static_cast<int64_t>(v.get<uint64_t>()));
  else if (v.is_number_integer()) s.bind(i, v.get<int64_t>());
  else s.bind(i, v.get_ref<const std::string&>());
}

std::optional<Pushdown> pushdown_of(const Filter& f) {
  auto path = json_path_of(f.field);
  if (!path) return std::nullopt;
  const std::string x = "json_extract(data, ?2)";
  const bool number = f.value.is_number(), text = f.value.is_string();
  const auto all_scalar = [&] {
    return f.value.is_array() && std::all_of(f.value.begin(), f.value.end(), sql_scalar);
  };
  std::string condition;
  switch (f.op) {
    case Operator::Equal:
      if (sql_scalar(f.value)) condition = x + " = ?3";
      break;
    // Numbers sort before texts in SQLite, so a bound of '' keeps a range to its kind.
    case Operator::Less:
    case Operator::LessOrEqual:
      if (number || text)
        condition = x + (f.op == Operator::Less ? " < ?3" : " <= ?3") + (text ? " AND " + x + " >= ''" : "");
      break;
    case Operator::Greater:
    case Operator::GreaterOrEqual:
      if (number || text)
        condition = x + (f.op == Operator::Greater ? " > ?3" : " >= ?3") + (number ? " AND " + x + " < ''" : "");
      break;
    case Operator::In:
      if (all_scalar()) condition = x + " IN (SELECT value FROM json_each(?3))";
      break;
    case Operator::ArrayContains:
      if (sql_scalar(f.value)) condition = "EXISTS (SELECT 1 FROM json_each(data, ?2) WHERE value = ?3)";
      break;
    case Operator::ArrayContainsAny:
      if (all_scalar())
        condition = "EXISTS (SELECT 1 FROM json_each(data, ?2) WHERE value IN (SELECT value FROM json_each(?3)))";
      break;
    default:
      break;
  }
  if (condition.empty()) return std::nullopt;
  return Pushdown{condition, *path, f.value};
}
}  // namespace

Result<QuerySnapshot> DocumentStore::run_query(SqliteConnection& c, const Query& q) const {
  if (auto s = validate_query(q); !s) return s.error();
  ReadSnapshot snapshot(c);
  std::vector<DocumentSnapshot> candidates;
  const std::vector<std::string> indexed = q.group ? std::vector<std::string>() : indexed_fields(id_of(q.collection));
  const auto is_indexed = [&](const FieldPath& f) {
    return !f.is_document_id() && std::find(indexed.begin(), indexed.end(), f.canonical()) != indexed.end();
  };

  const Filter* chosen = nullptr;
  for (const auto& f : q.filters)
    if (index_usable(f.op) && is_indexed(f.field) &&
        (!chosen || filter_preference(f.op) < filter_preference(chosen->op)))
      chosen = &f;

  const bool ordered_by_index = !chosen && !q.order.empty() && q.limit && !q.start && !q.end &&
                                is_indexed(q.order.front().field);
  if (chosen) {
    auto stmt = c.prepare(
        "SELECT d.path, d.data, d.create_time, d.update_time, d.version FROM field_index i "
        "JOIN documents d ON d.path = i.path "
        "WHERE i.parent = ?1 AND i.field = ?2 AND i.element = ?3 AND i.key >= ?4 AND i.key < ?5");
    if (!stmt) return stmt.error();
    std::set<std::string> seen;
    const bool element = chosen->op == Operator::ArrayContains || chosen->op == Operator::ArrayContainsAny;
    for (const auto& range : ranges_for(*chosen)) {
      auto& s = stmt.value();
      s.bind(1, q.collection);
      s.bind(2, chosen->field.canonical());
      s.bind(3, int64_t{element ? 1 : 0});
      s.bind_blob(4, range.low);
      s.bind_blob(5, range.high);
      if (auto r = collect(s, candidates, &seen, c); !r) return r.error();
      sqlite3_reset(s.get());
    }
  } else if (ordered_by_index) {
    // Walk the first ordering field's index in order and stop once the limit is
    // reached and the ties with the last document taken are complete.
    const bool descending = (q.order.front().direction == Direction::Descending) != q.limit_to_last;
    auto stmt = c.prepare(descending
                              ? "SELECT d.path, d.data, d.create_time, d.update_time, d.version, i.key "
                                "FROM field_index i JOIN documents d ON d.path = i.path "
                                "WHERE i.parent = ?1 AND i.field = ?2 AND i.element = 0 ORDER BY i.key DESC"
                              : "SELECT d.path, d.data, d.create_time, d.update_time, d.version, i.key "
                                "FROM field_index i JOIN documents d ON d.path = i.path "
                                "WHERE i.parent = ?1 AND i.field = ?2 AND i.element = 0 ORDER BY i.key ASC");
    if (!stmt) return stmt.error();
    auto& s = stmt.value();
    s.bind(1, q.collection);
    s.bind(2, q.order.front().field.canonical());
    std::string last_key;
    size_t taken = 0;
    while (true) {
      const int rc = s.step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return c.error(rc, "read");
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(s.get(), 5));
      std::string key(blob ? blob : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 5)));
      if (taken >= *q.limit && key != last_key) break;
      auto snap = row_to_snapshot(s, 1, s.text(0));
      if (!snap) return snap.error();
      if (!query_matches(q, snap.value())) continue;
      candidates.push_back(std::move(snap.value()));
      ++taken;
      last_key = std::move(key);
    }
  } else {
    std::optional<Pushdown> pushed;
    int preference = 99;
    for (const auto& f : q.filters)
      if (filter_preference(f.op) < preference)
        if (auto p = pushdown_of(f)) {
          pushed = std::move(p);
          preference = filter_preference(f.op);
        }
    std::string sql = std::string("SELECT path, data, create_time, update_time, version FROM documents WHERE ") +
                      (q.group ? "collection_id = ?1" : "parent = ?1");
    if (pushed) sql += " AND " + pushed->condition;
    auto stmt = c.prepare(sql);
    if (!stmt) return stmt.error();
    auto& s = stmt.value();
    s.bind(1, q.collection);
    if (pushed) {
      s.bind(2, pushed->path);
      if (pushed->value.is_array())
        s.bind(3, pushed->value.dump());
      else
        bind_scalar(s, 3, pushed->value);
    }
    if (auto r = collect(s, candidates, nullptr, c); !r) return r.error();
  }
  QuerySnapshot result;
  result.documents = evaluate_query(q, std::move(candidates));
  return result;
}

Result<QuerySnapshot> DocumentStore::query(const Query& q) const {
  auto lease = reader();
  if (!lease.get()) return *lease.error();
  return run_query(*lease.get(), q);
}

// ---------------------------------------------------------------- writes

Status DocumentStore::write_index_entries(const std::string& path, const std::string& parent,
                                          const std::string& collection_id, const Json* data) {
  const auto fields = indexed_fields(collection_id);
  if (fields.empty()) return ok_status();
  auto& c = *writer_;
  {
    auto del = c.prepare("DELETE FROM field_index WHERE path = ?1");
    if (!del) return del.error();
    del.value().bind(1, path);
    if (const int rc = del.value().step(); rc != SQLITE_DONE) return c.error(rc, "written");
  }
  if (!data) return ok_status();
  auto ins = c.prepare("INSERT OR IGNORE INTO field_index (parent, field, element, key, path) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!ins) return ins.error();
  const auto put = [&](const std::string& field, int64_t element, const std::string& key) -> Status {
    auto& s = ins.value();
    s.bind(1, parent);
    s.bind(2, field);
    s.bind(3, element);
    s.bind_blob(4, key);
    s.bind(5, path);
    const int rc = s.step();
    sqlite3_reset(s.get());
    if (rc != SQLITE_DONE) return c.error(rc, "written");
    return ok_status();
  };
  for (const auto& field : fields) {
    const Json* value = find_field(*data, FieldPath(field));
    if (!value) continue;
    if (auto s = put(field, 0, index_key(*value)); !s) return s;
    if (value->is_array())
      for (const auto& e : *value)
        if (auto s = put(field, 1, index_key(e)); !s) return s;
  }
  return ok_status();
}

Result<CommitResult> DocumentStore::commit_writes(const std::vector<Write>& writes,
                                                  const std::map<std::string, uint64_t>* read_versions) {
  std::unique_lock lock(writer_mutex_);
  auto& c = *writer_;
  if (auto s = c.exec("BEGIN IMMEDIATE"); !s) return s.error();
  const auto fail = [&](Error e) -> Result<CommitResult> {
    (void)c.exec("ROLLBACK");
    return e;
  };

  if (read_versions) {
    auto q = c.prepare("SELECT version FROM documents WHERE path = ?1");
    if (!q) return fail(q.error());
    for (const auto& [path, version] : *read_versions) {
      auto& s = q.value();
      s.bind(1, path);
      const int rc = s.step();
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(c.error(rc, "read"));
      const uint64_t now_version = rc == SQLITE_ROW ? static_cast<uint64_t>(s.integer(0)) : 0;
      sqlite3_reset(s.get());
      if (now_version != version) return fail(Error{"aborted", kConflict});
    }
  }

  struct Pending {
    std::optional<Json> data;
    bool stored = false;  // a row exists in the table
  };
  const int64_t now = clock_->now_ms();
  std::map<std::string, Pending> pending;
  std::vector<std::string> order;
  for (const auto& w : writes) {
    if (auto s = validate_document_path(w.path); !s) return fail(s.error());
    auto it = pending.find(w.path);
    if (it == pending.end()) {
      auto current = read_document(c, w.path);
      if (!current) return fail(current.error());
      Pending p;
      p.stored = current.value().exists;
      if (p.stored) p.data = std::move(current.value().data);
      it = pending.emplace(w.path, std::move(p)).first;
      order.push_back(w.path);
    }
    auto next = apply_write(w, it->second.data, now);
    if (!next) return fail(next.error());
    it->second.data = std::move(next.value());
  }

  const uint64_t version = version_ + 1;
  for (const auto& path : order) {
    const Pending& p = pending[path];
    const std::string parent = parent_of(path);
    const std::string collection_id = id_of(parent);
    if (p.data) {
      auto up = c.prepare(
          "INSERT INTO documents (path, parent, collection_id, data, create_time, update_time, version) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6) "
          "ON CONFLICT(path) DO UPDATE SET data = excluded.data, update_time = excluded.update_time, "
          "version = excluded.version");
      if (!up) return fail(up.error());
      auto& s = up.value();
      s.bind(1, path);
      s.bind(2, parent);
      s.bind(3, collection_id);
      s.bind(4, p.data->dump());
      s.bind(5, now);
      s.bind(6, static_cast<int64_t>(version));
      if (const int rc = s.step(); rc != SQLITE_DONE) return fail(c.error(rc, "written"));
    } else if (p.stored) {
      auto del = c.prepare("DELETE FROM documents WHERE path = ?1");
      if (!del) return fail(del.error());
      del.value().bind(1, path);
      if (const int rc = del.value().step(); rc != SQLITE_DONE) return fail(c.error(rc, "written"));
    }
    if (auto s = write_index_entries(path, parent, collection_id, p.data ? &*p.data : nullptr); !s)
      return fail(s.error());
  }
  if (auto s = c.exec("COMMIT"); !s) return fail(s.error());
  version_ = version;
  lock.unlock();
  hub_->notify(order);
  return CommitResult{now, version};
}

Result<CommitResult> DocumentStore::commit(const WriteBatch& batch) { return commit_writes(batch.writes(), nullptr); }

Result<CommitResult> DocumentStore::set(const std::string& path, Json data, SetOptions options) {
  return commit(WriteBatch().set(path, std::move(data), options));
}

Result<CommitResult> DocumentStore::update(const std::string& path, FieldUpdates fields) {
  return commit(WriteBatch().update(path, std::move(fields)));
}

Result<CommitResult> DocumentStore::remove(const std::string& path) { return commit(WriteBatch().remove(path)); }

Result<std::string> DocumentStore::add(const std::string& collection_path, Json data) {
  if (auto s = validate_collection_path(collection_path); !s) return s.error();
  const std::string path = collection_path + "/" + new_document_id();
  auto done = set(path, std::move(data));
  if (!done) return done.error();
  return path;
}

Result<Json> DocumentStore::run_transaction(const TransactionFunction& function, TransactionOptions options) {
  if (options.max_attempts < 1) return Error{"invalid-argument", "Max attempts must be at least 1"};
  thread_local std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 1; attempt <= options.max_attempts; ++attempt) {
    StoreTransaction tx(*this, attempt);
    auto result = function(tx);
    if (!result) return result.error();
    if (tx.fault()) return *tx.fault();
    auto committed = commit_writes(tx.writes(), &tx.reads());
    if (committed) return result;
    if (committed.error().code != "aborted") return committed.error();
    if (attempt < options.max_attempts) {
      // Back off a little, more after each conflict, so that contenders spread out.
      const int ceiling = 1 << std::min(attempt, 5);
      std::this_thread::sleep_for(std::chrono::microseconds(250 * (jitter() % (ceiling + 1))));
    }
  }
  return Error{"aborted", "The transaction was tried " + std::to_string(options.max_attempts) +
                              " times and the documents it read kept changing."};
}

// ---------------------------------------------------------------- listeners

Subscription DocumentStore::listen(const std::string& path, DocumentListener listener) {
  auto l = std::make_shared<ListenerHub::Listener>();
  l->path = path;
  l->on_document = std::move(listener);
  const uint64_t id = hub_->add(std::move(l));
  return Subscription([hub = std::weak_ptr<ListenerHub>(hub_), id] {
    if (auto h = hub.lock()) h->remove(id);
  });
}

Subscription DocumentStore::listen(const Query& query, QueryListener listener) {
  auto l = std::make_shared<ListenerHub::Listener>();
  l->is_query = true;
  l->query = query;
  l->on_query = std::move(listener);
  const uint64_t id = hub_->add(std::move(l));
  return Subscription([hub = std::weak_ptr<ListenerHub>(hub_), id] {
    if (auto h = hub.lock()) h->remove(id);
  });
}

void DocumentStore::wait_for_listeners() { hub_->wait_idle(); }

// ---------------------------------------------------------------- indexes

Status DocumentStore::declare_index(const std::string& collection_id, const FieldPath& field) {
  if (auto s = field.check(); !s) return s;
  if (field.is_document_id()) return Error{"invalid-argument", "Documents are always ordered by their path."};
  if (collection_id.empty() || collection_id.find('/') != std::string::npos)
    return Error{"invalid-argument", "An index is declared for one collection id."};
  const std::string canonical = field.canonical();
  {
    std::lock_guard lock(index_mutex_);
    const auto& fields = indexes_[collection_id];
    if (std::find(fields.begin(), fields.end(), canonical) != fields.end()) return ok_status();
  }
  std::lock_guard lock(writer_mutex_);
  auto& c = *writer_;
  if (auto s = c.exec("BEGIN IMMEDIATE"); !s) return s;
  const auto fail = [&](Error e) -> Status {
    (void)c.exec("ROLLBACK");
    std::lock_guard ilock(index_mutex_);
    auto& fields = indexes_[collection_id];
    fields.erase(std::remove(fields.begin(), fields.end(), canonical), fields.end());
    return e;
  };
  {
    auto ins = c.prepare("INSERT OR IGNORE INTO indexed_fields (collection_id, field) VALUES (?1, ?2)");
    if (!ins) return fail(ins.error());
    ins.value().bind(1, collection_id);
    ins.value().bind(2, canonical);
    if (const int rc = ins.value().step(); rc != SQLITE_DONE) return fail(c.error(rc, "written"));
  }
  {
    std::lock_guard ilock(index_mutex_);
    indexes_[collection_id].push_back(canonical);
  }
  // Index the documents already stored.
  std::vector<std::pair<std::string, Json>> existing;
  {
    auto q = c.prepare("SELECT path, data FROM documents WHERE collection_id = ?1");
    if (!q) return fail(q.error());
    q.value().bind(1, collection_id);
    int rc;
    while ((rc = q.value().step()) == SQLITE_ROW) {
      try {
        existing.emplace_back(q.value().text(0), Json::parse(q.value().text_view(1)));
      } catch (const Json::exception&) {
        return fail(Error{"data-loss", "The stored document \"" + q.value().text(0) + "\" cannot be read."});
      }
    }
    if (rc != SQLITE_DONE) return fail(c.error(rc, "read"));
  }
  for (const auto& [path, data] : existing)
    if (auto s = write_index_entries(path, parent_of(path), collection_id, &data); !s) return fail(s.error());
  if (auto s = c.exec("COMMIT"); !s) return fail(s.error());
  return ok_status();
}

}  // namespace lomaru::store
