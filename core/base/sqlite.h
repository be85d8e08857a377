#pragma once
// The one SQLite helper: a connection opened with the program's pragmas,
// statements prepared once per connection and kept, an RAII transaction, and
// SQLite's result codes mapped to the program's error codes.
//
// SQL text is only ever made of fixed fragments; values are always bound.
//
// One connection is used by one thread at a time (its owner serialises);
// distinct connections may be used on distinct threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/json.h"
#include "core/base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lomaru::sqlite {

// The error of a failed SQLite call: "resource-exhausted" for a full disk or
// database, "data-loss" for a damaged file, "unavailable" for anything that
// may pass (locked, busy, cannot open), "internal" for the rest. The message
// says what was being done ("written", "read", "opened").
Error error_of(int code, sqlite3* db, std::string_view doing, std::string_view what = "The database");

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  // Resets the kept statement and clears its bindings for the next use.
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, double value);
  Statement& bind_blob(int index, std::string_view bytes);
  Statement& bind_null(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Runs a statement that returns no rows.
  Status run(sqlite3* db, std::string_view doing = "written");

  std::string text(int column) const;
  std::string_view text_view(int column) const;  // valid until the next step
  int64_t integer(int column) const;
  double real(int column) const;
  bool is_null(int column) const;
  int column_count() const;
  std::string column_name(int column) const;
  // The column's value as JSON: integer, number, null or text (blobs as text).
  Json value(int column) const;

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

struct OpenOptions {
  bool read_only = false;
  bool create = true;
  // Set journal_mode and synchronous below; false leaves them to the owner.
  bool configure = true;
  bool wal = true;
  // synchronous=FULL: a committed write survives a crash and a power cut;
  // false gives NORMAL: it survives a killed process only.
  bool full_sync = true;
  int busy_timeout_ms = 5000;
  // File mode for a file this connection creates (0 keeps the umask's).
  unsigned file_mode = 0;
  // What error messages call the database ("The document store").
  std::string subject = "The database";
};

class Connection {
 public:
  // Opens `file` (":memory:" for a database in memory).
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file, OpenOptions options = {});
  // A read-only database held in memory, from the bytes of a database file.
  static Result<std::unique_ptr<Connection>> from_image(std::string_view bytes, std::string subject = "The database");
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without results.
  Status exec(const std::string& sql, std::string_view doing = "written");
  // The kept statement for `sql`, prepared on first use.
  Result<Statement> prepare(const std::string& sql, std::string_view doing = "read");
  // Runs `sql` with the given text values bound in order.
  Status run(const std::string& sql, std::initializer_list<std::string_view> values, std::string_view doing = "written");
  // The first column of the first row as text, or nothing.
  Result<std::optional<std::string>> single_text(const std::string& sql);

  Error error(int code, std::string_view doing) const { return error_of(code, db_, doing, subject_); }
  int64_t changes() const;
  // Stops a statement running on this connection (from any thread).
  void interrupt();
  sqlite3* handle() const { return db_; }

 private:
  Connection(sqlite3* db, std::string subject) : db_(db), subject_(std::move(subject)) {}
  sqlite3* db_;
  std::string subject_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// BEGIN IMMEDIATE (a write transaction) or BEGIN (a read snapshot) on
// construction; rolled back on destruction unless committed.
class Transaction {
 public:
  enum class Kind { Read, Write };
  static Result<Transaction> begin(Connection& connection, Kind kind = Kind::Write);
  Transaction(Transaction&& other) noexcept;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

}  // namespace lomaru::sqlite
