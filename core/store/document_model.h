#pragma once
// The document model shared by the local document store, CloudStore and its
// backends: value kinds, field paths, writes with their field transforms,
// queries, snapshots and the transaction interface.
//
// Documents are JSON objects at slash paths ("users/u1",
// "users/u1/toolProgress/writing"). Integers stay integers and other numbers
// stay numbers through every round trip; a time stamp is its own kind, written
// {"__time": milliseconds since the epoch}. Keys that begin with "__" are
// reserved for these tagged forms and for field transforms.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::store {

// ---------------------------------------------------------------- values

Json timestamp_value(int64_t ms);
bool is_timestamp(const Json& value);
int64_t timestamp_millis(const Json& value);  // 0 unless is_timestamp(value)

// In the order in which queries sort values of different kinds.
enum class ValueKind { Null, Boolean, Number, Timestamp, String, Array, Map };
ValueKind kind_of(const Json& value);

// A total order over all values: by kind, then by value. Integers and other
// numbers compare by their numeric value (2 equals 2.0); texts by their UTF-8
// bytes; lists element by element; maps key by key in key order.
int compare_values(const Json& a, const Json& b);
bool values_equal(const Json& a, const Json& b);

// Checks a complete document: an object of valid values (finite numbers,
// integers within 64 bits, UTF-8 text, no empty or reserved keys, at most 20
// levels deep, at most 1 MiB written out).
Status validate_document_data(const Json& data);

// ---------------------------------------------------------------- field transforms
// Placed as values inside set and update data; resolved when the write is
// applied, against the document as it stands then.
namespace field_value {
Json increment(int64_t by);
Json increment(double by);
Json server_timestamp();  // the store's clock at commit
Json array_union(Json elements);
Json array_remove(Json elements);
Json delete_field();  // update and set with merge only
}  // namespace field_value
bool is_field_transform(const Json& value);

// ---------------------------------------------------------------- field paths

// A path of segments into a document's maps. The dotted form "a.b.c" splits on
// dots; a segment holding dots or other punctuation is written in backticks
// ("worksheetProgress.`1.0`"). The segment list form takes every segment as it
// stands, so {"weeklyPoints", "2026-07"} or a Thai word needs no quoting.
// A value; copy it freely, use each copy from one thread at a time.
class FieldPath {
 public:
  FieldPath() = default;
  FieldPath(const char* dotted) : FieldPath(std::string_view(dotted)) {}
  FieldPath(const std::string& dotted) : FieldPath(std::string_view(dotted)) {}
  explicit FieldPath(std::string_view dotted);
  static FieldPath of(std::vector<std::string> segments);
  static FieldPath of(std::initializer_list<std::string> segments) { return of(std::vector<std::string>(segments)); }
  // The document's own path, for ordering and filtering by document.
  static FieldPath document_id();

  const std::vector<std::string>& segments() const { return segments_; }
  bool is_document_id() const { return document_id_; }
  // The fault of a malformed path; such a path fails every operation that uses it.
  const std::optional<Error>& error() const { return error_; }
  Status check() const;
  // Dotted form, with backticks where a segment needs them.
  std::string canonical() const;
  bool is_prefix_of(const FieldPath& other) const;

  friend bool operator==(const FieldPath& a, const FieldPath& b) {
    return a.document_id_ == b.document_id_ && a.segments_ == b.segments_;
  }

 private:
  std::vector<std::string> segments_;
  bool document_id_ = false;
  std::optional<Error> error_;
};

const Json* find_field(const Json& data, const FieldPath& path);
// Creates the maps on the way, replacing any value that is not a map.
void set_field(Json& data, const FieldPath& path, Json value);
void remove_field(Json& data, const FieldPath& path);

// ---------------------------------------------------------------- document paths

// A document path has an even number of segments, a collection path an odd
// one; segments are non-empty, not "." or "..", not of the form "__x__".
Status validate_document_path(std::string_view path);
Status validate_collection_path(std::string_view path);
std::string parent_of(std::string_view document_path);  // "users/u1/toolProgress/w" -> "users/u1/toolProgress"
std::string id_of(std::string_view path);                // last segment
std::string collection_id_of(std::string_view document_path);
// Document paths in query order: segment by segment.
int compare_document_paths(std::string_view a, std::string_view b);
// A new random document id of 20 letters and digits.
std::string new_document_id();

// ---------------------------------------------------------------- writes

struct SetOptions {
  bool merge = false;
};

// Field paths and their new values (or field transforms), applied in order:
// {{"totalPoints", field_value::increment(5)}, {FieldPath::of({"weeklyPoints", week}), 5}}.
using FieldUpdates = std::vector<std::pair<FieldPath, Json>>;
// An update given as one object whose keys are dotted field paths.
Result<FieldUpdates> field_updates_from(const Json& dotted_fields);

struct Write {
  enum class Kind { Set, Update, Delete };
  Kind kind = Kind::Set;
  std::string path;
  Json data;             // Set
  SetOptions options;    // Set
  FieldUpdates fields;   // Update
};

// Writes applied together, all or none.
// Built by one thread, then handed to a commit.
class WriteBatch {
 public:
  WriteBatch& set(std::string path, Json data, SetOptions options = {});
  WriteBatch& update(std::string path, FieldUpdates fields);
  WriteBatch& remove(std::string path);
  const std::vector<Write>& writes() const { return writes_; }
  bool empty() const { return writes_.empty(); }

 private:
  std::vector<Write> writes_;
};

// The document after `write`, from `current` (nothing: absent). Nothing in the
// result means the document is deleted. `now_ms` is the commit time that
// server time stamps take. Updating an absent document is "not-found".
Result<std::optional<Json>> apply_write(const Write& write, const std::optional<Json>& current, int64_t now_ms);

// ---------------------------------------------------------------- snapshots

struct DocumentSnapshot {
  std::string path;
  bool exists = false;
  Json data = Json::object();  // empty when absent
  int64_t create_time = 0;     // ms since the epoch; 0 when absent
  int64_t update_time = 0;
  uint64_t version = 0;        // changes with every write; 0 when absent
  bool from_cache = false;

  std::string id() const { return id_of(path); }
};

struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;
  bool from_cache = false;
  size_t size() const { return documents.size(); }
};

Json to_json(const DocumentSnapshot& snapshot);
Json to_json(const QuerySnapshot& snapshot);

using DocumentListener = std::function<void(const Result<DocumentSnapshot>&)>;
using QueryListener = std::function<void(const Result<QuerySnapshot>&)>;

// A live listener; cancelled when cancel() is called or the object is destroyed.
// After cancel() returns, the listener is not called again (unless cancel() is
// called from within the listener itself, which is allowed).
// A move-only handle; it may be cancelled from any thread.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// ---------------------------------------------------------------- queries

enum class Operator {
  Less,
  LessOrEqual,
  Equal,
  NotEqual,
  GreaterOrEqual,
  Greater,
  In,
  NotIn,
  ArrayContains,
  ArrayContainsAny,
};
// "<", "<=", "==", "!=", ">=", ">", "in", "not-in", "array-contains", "array-contains-any".
std::optional<Operator> operator_from_text(std::string_view text);
std::string_view operator_text(Operator op);

enum class Direction { Ascending, Descending };

struct Filter {
  FieldPath field;
  Operator op = Operator::Equal;
  Json value;
};

struct Ordering {
  FieldPath field;
  Direction direction = Direction::Ascending;
};

// Values of the ordering fields (and optionally the document path after them).
struct Cursor {
  std::vector<Json> values;
  bool inclusive = true;
};

// Documents of one collection (or of every collection with one id, for a
// collection group), filtered, ordered and limited. Documents without a value
// for an ordering field are left out; ties are broken by document path.
// Range filters match only values of the filter value's kind.
struct Query {
  std::string collection;  // collection path, or a collection id for a group
  bool group = false;
  std::vector<Filter> filters;
  std::vector<Ordering> order;
  std::optional<size_t> limit;
  bool limit_to_last = false;
  std::optional<Cursor> start;  // start_at (inclusive) or start_after
  std::optional<Cursor> end;    // end_at (inclusive) or end_before

  static Query collection_of(std::string collection_path);
  static Query collection_group(std::string collection_id);
  Query& where(FieldPath field, Operator op, Json value);
  Query& where(FieldPath field, std::string_view op, Json value);
  Query& order_by(FieldPath field, Direction direction = Direction::Ascending);
  Query& limit_to(size_t n);
  Query& limit_to_last_n(size_t n);
  Query& start_at(std::vector<Json> values);
  Query& start_after(std::vector<Json> values);
  Query& end_at(std::vector<Json> values);
  Query& end_before(std::vector<Json> values);

  // Whether a document of `collection_path` can belong to the result.
  bool covers_collection(std::string_view collection_path) const;

 private:
  std::optional<Error> fault_;
  friend Status validate_query(const Query&);
};

Status validate_query(const Query& query);
bool query_matches(const Query& query, const DocumentSnapshot& document);
// Filters, orders, applies the cursors and the limit to candidate documents
// (which must belong to the query's collection). The query must be valid.
std::vector<DocumentSnapshot> evaluate_query(const Query& query, std::vector<DocumentSnapshot> candidates);

// The JSON form used by commands and events:
// {"collection", "collectionGroup"?, "where"?: [{"field", "op", "value"}],
//  "orderBy"?: [{"field", "direction": "asc"|"desc"}], "limit"?, "limitToLast"?,
//  "startAt"?|"startAfter"?: [values], "endAt"?|"endBefore"?: [values]}.
// A field is a dotted text or a list of segments.
Result<Query> query_from_json(const Json& json);
Json to_json(const Query& query);

// ---------------------------------------------------------------- transactions

// The view a transaction function gets: reads first, then writes. Writes are
// buffered and applied at commit, all or none. A fault in a write (a bad path,
// a refused permission) fails the transaction at commit without a retry.
class Transaction {
 public:
  virtual ~Transaction() = default;
  virtual Result<DocumentSnapshot> get(const std::string& path) = 0;
  virtual void set(const std::string& path, Json data, SetOptions options = {}) = 0;
  virtual void update(const std::string& path, FieldUpdates fields) = 0;
  virtual void remove(const std::string& path) = 0;
  // 1 on the first run, 2 on the first retry, ...
  virtual int attempt() const = 0;
};

// The function runs once per attempt; an error it returns ends the
// transaction with that error, without a retry.
using TransactionFunction = std::function<Result<Json>(Transaction&)>;

struct TransactionOptions {
  int max_attempts = 5;
};

}  // namespace lomaru::store
