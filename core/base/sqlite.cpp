#include "core/base/sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <utility>

namespace lomaru::sqlite {

Error error_of(int code, sqlite3* db, std::string_view doing, std::string_view what) {
  const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const std::string subject(what);
  switch (code & 0xFF) {
    case SQLITE_FULL:
      return {"resource-exhausted",
              "There is no room left to save this change (the disk or the store's size limit is full). Nothing "
              "was changed."};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {"aborted", subject + " is busy (is another Lomaru running on the same data folder?)."};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return {"data-loss", subject + " file is damaged: " + detail};
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return {"failed-precondition", subject + " file cannot be " + std::string(doing) + ": " + detail};
    default:
      return {"internal", subject + " could not be " + std::string(doing) + ": " + detail};
  }
}

// ---------------------------------------------------------------- statements

Statement::Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    this->~Statement();
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (statement_) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}
Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(statement_, index, value);
  return *this;
}
Statement& Statement::bind_blob(int index, std::string_view bytes) {
  sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(statement_, index);
  return *this;
}

int Statement::step() { return sqlite3_step(statement_); }

Status Statement::run(sqlite3* db, std::string_view doing) {
  const int rc = step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return error_of(rc, db, doing);
  return ok_status();
}

std::string Statement::text(int column) const { return std::string(text_view(column)); }

std::string_view Statement::text_view(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string_view();
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }
bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
int Statement::column_count() const { return sqlite3_column_count(statement_); }

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  return name ? name : "";
}

Json Statement::value(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return integer(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_NULL: return nullptr;
    default: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
      return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }
  }
}

// ---------------------------------------------------------------- connections

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file, OpenOptions options) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (!options.read_only && options.create) flags |= SQLITE_OPEN_CREATE;
  const bool in_memory = file == ":memory:";
  const bool existed = !in_memory && std::filesystem::exists(file);
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error e = error_of(rc, db, "opened", options.subject);
    sqlite3_close(db);
    return e;
  }
  if (options.file_mode && !existed && !in_memory) ::chmod(file.c_str(), options.file_mode);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busy_timeout_ms);
  std::unique_ptr<Connection> connection(new Connection(db, options.subject));
  if (options.configure && !options.read_only && !in_memory) {
    std::string pragmas;
    if (options.wal) pragmas += "PRAGMA journal_mode=WAL;";
    pragmas += options.full_sync ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;";
    if (auto status = connection->exec(pragmas, "opened"); !status.ok()) return status.error();
  }
  return connection;
}

Result<std::unique_ptr<Connection>> Connection::from_image(std::string_view bytes, std::string subject) {
  auto opened = open(":memory:", OpenOptions{.configure = false, .subject = subject});
  if (!opened) return opened.error();
  auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() ? bytes.size() : 1));
  if (!image) return Error{"resource-exhausted", subject + " does not fit in memory."};
  std::memcpy(image, bytes.data(), bytes.size());
  const auto size = static_cast<sqlite3_int64>(bytes.size());
  const int rc = sqlite3_deserialize(opened.value()->handle(), "main", image, size, size,
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK) return opened.value()->error(rc, "opened");
  return opened;
}

void Connection::interrupt() { sqlite3_interrupt(db_); }

Connection::~Connection() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

Status Connection::exec(const std::string& sql, std::string_view doing) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) return error(rc, doing);
  return ok_status();
}

Result<Statement> Connection::prepare(const std::string& sql, std::string_view doing) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(statement);
      return error(rc, doing);
    }
    it = statements_.emplace(sql, statement).first;
  }
  return Statement(it->second);
}

Status Connection::run(const std::string& sql, std::initializer_list<std::string_view> values, std::string_view doing) {
  auto statement = prepare(sql, doing);
  if (!statement) return statement.error();
  int index = 1;
  for (const auto value : values) statement.value().bind(index++, value);
  const int rc = statement.value().step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return error(rc, doing);
  return ok_status();
}

Result<std::optional<std::string>> Connection::single_text(const std::string& sql) {
  auto statement = prepare(sql);
  if (!statement) return statement.error();
  const int rc = statement.value().step();
  if (rc == SQLITE_ROW && !statement.value().is_null(0)) return std::optional<std::string>(statement.value().text(0));
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return std::optional<std::string>();
  return error(rc, "read");
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

// ---------------------------------------------------------------- transactions

Result<Transaction> Transaction::begin(Connection& connection, Kind kind) {
  if (auto status = connection.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN",
                                    kind == Kind::Write ? "written" : "read");
      !status.ok())
    return status.error();
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction::~Transaction() {
  if (connection_) (void)connection_->exec("ROLLBACK");
}

Status Transaction::commit() {
  if (!connection_) return Error{"failed-precondition", "The transaction has ended."};
  Connection* connection = std::exchange(connection_, nullptr);
  auto status = connection->exec("COMMIT");
  if (!status.ok()) (void)connection->exec("ROLLBACK");
  return status;
}

}  // namespace lomaru::sqlite
