#include "core/accounts/auth.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/accounts/user_profile.h"
#include "core/base/log.h"
#include "core/base/sqlite.h"
#include "core/base/random.h"

namespace lomaru::accounts {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- checks

Result<std::string> normalize_email(const std::string& email) {
  const Error invalid{auth_errors::kInvalidEmail, "The e-mail address is not valid."};
  size_t begin = 0, end = email.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(email[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(email[end - 1]))) --end;
  const std::string address = email.substr(begin, end - begin);
  if (address.empty() || address.size() > kMaxEmailLength) return invalid;
  const size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos) return invalid;
  const std::string local = address.substr(0, at);
  const std::string domain = address.substr(at + 1);
  if (local.size() > 64 || local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos)
    return invalid;
  for (unsigned char c : local) {
    if (c <= 0x20 || c == 0x7F || std::strchr("\"(),:;<>[\\]", c)) return invalid;
  }
  // The domain: at least two labels of letters, digits and hyphens (or
  // non-ASCII letters), no label empty or starting or ending with a hyphen.
  if (domain.empty() || domain.size() > 253) return invalid;
  size_t labels = 0, start = 0;
  while (start <= domain.size()) {
    const size_t dot = std::min(domain.find('.', start), domain.size());
    const std::string label = domain.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return invalid;
    for (unsigned char c : label)
      if (!(std::isalnum(c) || c == '-' || c >= 0x80)) return invalid;
    ++labels;
    start = dot + 1;
    if (dot == domain.size()) break;
  }
  if (labels < 2) return invalid;
  return address;
}

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

Status check_new_password(const std::string& password) {
  if (password.size() < kMinPasswordLength || utf8_length(password) < kMinPasswordLength)
    return Error{auth_errors::kWeakPassword, "The password must be at least 6 characters."};
  if (password.size() > kMaxPasswordBytes)
    return Error{auth_errors::kWeakPassword, "The password is longer than 1024 bytes."};
  return ok_status();
}

}  // namespace

int64_t sign_in_delay_ms(int failures) {
  if (failures < 3) return 0;
  const int doublings = std::min(failures - 3, 9);
  return std::min<int64_t>(int64_t{1000} << doublings, 300000);
}

// ---------------------------------------------------------------- store

struct AuthService::Store {
  std::unique_ptr<sqlite::Connection> db;
  std::mutex mutex;  // one statement sequence at a time; never held while hashing a password

  Error failure(const Error& error) const {
    return Error{"unavailable", "The account store could not be used: " + error.message};
  }

  Status exec(const char* sql) {
    auto status = db->exec(sql);
    return status.ok() ? status : failure(status.error());
  }

  // Runs `sql` with text and integer parameters; `row` sees each result row.
  Status run(const char* sql, const std::vector<Json>& params, const std::function<void(sqlite3_stmt*)>& row = {}) {
    auto statement = db->prepare(sql);
    if (!statement) return failure(statement.error());
    sqlite::Statement& s = statement.value();
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      const Json& p = params[i];
      if (p.is_null()) s.bind_null(index);
      else if (p.is_number_integer()) s.bind(index, p.get<int64_t>());
      else s.bind(index, p.get_ref<const std::string&>());
    }
    int step;
    while ((step = s.step()) == SQLITE_ROW)
      if (row) row(s.get());
    if (step != SQLITE_DONE) return failure(db->error(step, "read"));
    return ok_status();
  }
};

namespace {

std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, sqlite3_column_bytes(stmt, column)) : std::string();
}

std::optional<std::string> column_optional(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
  return column_text(stmt, column);
}

struct AccountRow {
  AuthUser user;
  std::string password_hash;
  int failures = 0;
  int64_t last_failure_at = 0;
};

constexpr const char* kAccountColumns =
    "uid, email, display_name, photo_url, created_at, password_hash, failed_attempts, last_failed_at";

AccountRow read_account(sqlite3_stmt* stmt);

// The account of an e-mail address, if any; the caller holds the store's lock.
template <typename AccountStore>
Status select_account_by_email(AccountStore& store, const std::string& address, std::optional<AccountRow>& row) {
  static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email_key = ?";
  return store.run(sql.c_str(), {lower_ascii(address)}, [&](sqlite3_stmt* stmt) { row = read_account(stmt); });
}

AccountRow read_account(sqlite3_stmt* stmt) {
  AccountRow row;
  row.user.uid = column_text(stmt, 0);
  row.user.email = column_text(stmt, 1);
  row.user.display_name = column_optional(stmt, 2);
  row.user.photo_url = column_optional(stmt, 3);
  row.user.created_at = sqlite3_column_int64(stmt, 4);
  row.password_hash = column_text(stmt, 5);
  // Accounts made with Google or Apple have no password until one is set.
  if (!row.password_hash.empty()) row.user.providers = {"password"};
  row.failures = sqlite3_column_int(stmt, 6);
  row.last_failure_at = sqlite3_column_int64(stmt, 7);
  return row;
}

// Fills in the sign-in methods of an account: its password, if any, and its
// linked providers. The caller holds the store's lock.
template <typename AccountStore>
Status load_sign_in_methods(AccountStore& store, AuthUser& user) {
  std::vector<std::string> methods;
  auto status = store.run("SELECT 1 FROM accounts WHERE uid = ? AND password_hash != ''", {user.uid},
                          [&](sqlite3_stmt*) { methods.push_back("password"); });
  if (status.ok())
    status = store.run("SELECT provider FROM provider_links WHERE uid = ? ORDER BY created_at, provider", {user.uid},
                       [&](sqlite3_stmt* stmt) { methods.push_back(column_text(stmt, 0)); });
  if (status.ok()) user.providers = std::move(methods);
  return status;
}

std::string token_hash(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

Error user_not_found() {
  return Error{auth_errors::kUserNotFound, "There is no account with this e-mail address on this machine."};
}

constexpr int64_t kResetCodeLifetimeMs = 60 * 60 * 1000;
constexpr int kMaxResetAttempts = 5;

// A reset code a person can type: ten letters and digits without look-alikes.
std::string new_reset_code() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string code;
  for (int i = 0; i < 10; ++i) code += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return code;
}

std::string normalize_code(const std::string& code) {
  std::string out;
  for (char c : code) {
    if (c == ' ' || c == '-') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- service

AuthService::AuthService(AuthOptions options) : options_(std::move(options)) {
  if (sodium_init() < 0) init_error_ = Error{"internal", "The cryptography library could not be started."};
  if (options_.ops_limit == 0) options_.ops_limit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  if (options_.mem_limit == 0) options_.mem_limit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

AuthService::~AuthService() = default;

int64_t AuthService::now() const { return options_.clock ? options_.clock->now_ms() : system_clock().now_ms(); }

fs::path AuthService::session_file() const {
  return options_.data_dir.empty() ? fs::path() : options_.data_dir / "session";
}

Status AuthService::ensure_store() {
  std::lock_guard lock(mutex_);
  if (store_) return ok_status();
  auto store = std::make_unique<Store>();
  std::string file = ":memory:";
  if (!options_.data_dir.empty()) {
    std::error_code ec;
    fs::create_directories(options_.data_dir, ec);
    file = (options_.data_dir / "accounts.sqlite3").string();
  }
  auto opened = sqlite::Connection::open(
      file, sqlite::OpenOptions{.file_mode = 0600, .subject = "The account store"});
  if (!opened) return Error{"unavailable", "The account store could not be opened."};
  store->db = std::move(opened).value();
  auto created = store->exec(
      "PRAGMA foreign_keys=ON; PRAGMA secure_delete=ON;"
      "CREATE TABLE IF NOT EXISTS accounts ("
      "  uid TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE, display_name TEXT,"
      "  photo_url TEXT, created_at INTEGER NOT NULL, password_hash TEXT NOT NULL,"
      "  failed_attempts INTEGER NOT NULL DEFAULT 0, last_failed_at INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS sessions ("
      "  token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,"
      "  created_at INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS reset_codes ("
      "  uid TEXT PRIMARY KEY REFERENCES accounts(uid) ON DELETE CASCADE, code_hash TEXT NOT NULL,"
      "  expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0);"
      // Google and Apple accounts linked to an account; an account made with
      // one of them has an empty password hash until a password is set.
      "CREATE TABLE IF NOT EXISTS provider_links ("
      "  provider TEXT NOT NULL, subject TEXT NOT NULL, uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,"
      "  created_at INTEGER NOT NULL, PRIMARY KEY(provider, subject));"
      "CREATE INDEX IF NOT EXISTS provider_links_uid ON provider_links(uid);");
  if (!created.ok()) return created.error();
  store_ = std::move(store);
  return ok_status();
}

void AuthService::start() {
  if (auto status = ensure_store(); !status.ok()) {
    log::error("Failed to start the account service: " + status.error().message);
    std::lock_guard lock(mutex_);
    init_error_ = status.error();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    init_error_.reset();
  }
  const fs::path file = session_file();
  if (file.empty()) return;
  std::ifstream in(file);
  std::string token;
  if (!in || !std::getline(in, token) || token.empty()) return;
  std::optional<AuthUser> found;
  {
    std::lock_guard lock(store_->mutex);
    auto status = store_->run(
        "SELECT a.uid, a.email, a.display_name, a.photo_url, a.created_at, a.password_hash, a.failed_attempts,"
        " a.last_failed_at FROM sessions s JOIN accounts a ON a.uid = s.uid WHERE s.token_hash = ?",
        {token_hash(token)}, [&](sqlite3_stmt* stmt) { found = read_account(stmt).user; });
    if (status.ok() && found) status = load_sign_in_methods(*store_, *found);
    if (!status.ok()) log::warn("The kept session could not be read: " + status.error().message);
  }
  if (!found) {
    // A token without its record (account deleted, store replaced) is stale.
    std::error_code ec;
    fs::remove(file, ec);
    return;
  }
  set_current(std::move(found));
}

std::optional<Error> AuthService::init_error() const {
  std::lock_guard lock(mutex_);
  return init_error_;
}

std::optional<AuthUser> AuthService::current_user() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void AuthService::on_change(std::function<void(const std::optional<AuthUser>&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void AuthService::set_current(std::optional<AuthUser> user) {
  std::function<void(const std::optional<AuthUser>&)> listener;
  {
    std::lock_guard lock(mutex_);
    current_ = user;
    listener = listener_;
  }
  if (listener) listener(user);
}

Result<AuthUser> AuthService::begin_session(const AuthUser& account) {
  const std::string token = random_hex(32);
  AuthUser user = account;
  {
    std::lock_guard lock(store_->mutex);
    auto status = load_sign_in_methods(*store_, user);
    if (status.ok())
      status = store_->run("INSERT INTO sessions(token_hash, uid, created_at) VALUES(?, ?, ?)",
                           {token_hash(token), user.uid, now()});
    if (!status.ok()) return status.error();
  }
  const fs::path file = session_file();
  if (!file.empty()) {
    // Written beside and renamed, created with mode 0600 so the token is never readable by others.
    const fs::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    if (written) {
      ::fchmod(fd, 0600);
      const std::string line = token + "\n";
      written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
      ::close(fd);
    }
    std::error_code ec;
    if (written) fs::rename(temporary, file, ec);
    if (!written || ec) {
      fs::remove(temporary, ec);
      log::warn("The sign-in could not be kept for the next start of Lomaru.");
    }
  }
  set_current(user);
  return user;
}

Result<AuthUser> AuthService::create_account(const std::string& email, const std::string& password,
                                             const std::optional<std::string>& display_name) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  auto address = normalize_email(email);
  if (!address) return address.error();
  if (auto status = check_new_password(password); !status.ok()) return status.error();
  if (display_name && (display_name->size() > 200 || display_name->find_first_of("\r\n") != std::string::npos))
    return Error{"invalid-argument", "The display name is not valid."};

  AuthUser user;
  user.uid = random_hex(14);
  user.email = address.value();
  user.display_name = display_name;
  user.providers = {"password"};
  user.created_at = now();
  {
    std::lock_guard lock(store_->mutex);
    bool exists = false;
    auto status = store_->run("SELECT 1 FROM accounts WHERE email_key = ?", {lower_ascii(user.email)},
                              [&](sqlite3_stmt*) { exists = true; });
    if (!status.ok()) return status.error();
    if (exists) return Error{auth_errors::kEmailInUse, "An account with this e-mail address already exists."};
  }
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), options_.ops_limit, options_.mem_limit) != 0)
    return Error{"resource-exhausted", "There was not enough memory to protect the password."};
  {
    std::lock_guard lock(store_->mutex);
    auto status = store_->run(
        "INSERT INTO accounts(uid, email, email_key, display_name, photo_url, created_at, password_hash)"
        " VALUES(?, ?, ?, ?, NULL, ?, ?)",
        {user.uid, user.email, lower_ascii(user.email), display_name ? Json(*display_name) : Json(nullptr),
         user.created_at, std::string(hash)});
    if (!status.ok()) {
      // Two creations of one address at once: the second finds the first.
      if (sqlite3_extended_errcode(store_->db->handle()) == SQLITE_CONSTRAINT_UNIQUE)
        return Error{auth_errors::kEmailInUse, "An account with this e-mail address already exists."};
      return status.error();
    }
  }
  return begin_session(user);
}

Result<AuthUser> AuthService::sign_in(const std::string& email, const std::string& password) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  auto address = normalize_email(email);
  if (!address) return address.error();
  if (password.empty() || password.size() > kMaxPasswordBytes)
    return Error{auth_errors::kInvalidCredential, "The e-mail address or password is not right."};

  std::optional<AccountRow> row;
  {
    std::lock_guard lock(store_->mutex);
    auto status = select_account_by_email(*store_, address.value(), row);
    if (!status.ok()) return status.error();
  }
  if (!row) return user_not_found();
  if (row->password_hash.empty())
    return Error{auth_errors::kInvalidCredential, "This account signs in with Google or Apple. Use that button instead."};

  const int64_t wait_until = row->last_failure_at + sign_in_delay_ms(row->failures);
  if (now() < wait_until) {
    const int64_t seconds = (wait_until - now() + 999) / 1000;
    return Error{auth_errors::kTooManyRequests, "Too many wrong passwords for this account. Try again in " +
                                                    std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.")};
  }

  if (crypto_pwhash_str_verify(row->password_hash.c_str(), password.data(), password.size()) != 0) {
    std::lock_guard lock(store_->mutex);
    auto status = store_->run("UPDATE accounts SET failed_attempts = failed_attempts + 1, last_failed_at = ? WHERE uid = ?",
                              {now(), row->user.uid});
    if (!status.ok()) log::warn("A failed sign-in could not be counted: " + status.error().message);
    return Error{auth_errors::kWrongPassword, "The password is not right for this account."};
  }
  {
    std::vector<Json> params{int64_t{0}, row->user.uid};
    std::string sql = "UPDATE accounts SET failed_attempts = ?, last_failed_at = 0";
    // Hashes made with a lower cost than the current one are renewed at the
    // next sign-in; the hashing (slow on purpose) happens before the store is locked.
    if (crypto_pwhash_str_needs_rehash(row->password_hash.c_str(), options_.ops_limit, options_.mem_limit) != 0) {
      char hash[crypto_pwhash_STRBYTES];
      if (crypto_pwhash_str(hash, password.data(), password.size(), options_.ops_limit, options_.mem_limit) == 0) {
        sql += ", password_hash = ?";
        params.insert(params.begin() + 1, std::string(hash));
      }
    }
    sql += " WHERE uid = ?";
    std::lock_guard lock(store_->mutex);
    auto status = store_->run(sql.c_str(), params);
    if (!status.ok()) log::warn("The sign-in record could not be updated: " + status.error().message);
  }
  return begin_session(row->user);
}

Result<AuthUser> AuthService::sign_in_with_provider(const ProviderIdentity& identity) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  if (identity.subject.empty() || identity.subject.size() > 255 ||
      (identity.provider != "google.com" && identity.provider != "apple.com"))
    return Error{auth_errors::kInvalidCredential, "The sign-in did not name an account."};
  std::string address;
  if (!identity.email.empty())
    if (auto normalized = normalize_email(identity.email)) address = normalized.value();
  std::optional<std::string> display_name = identity.display_name;
  if (display_name && (display_name->empty() || display_name->size() > 200 ||
                       display_name->find_first_of("\r\n") != std::string::npos))
    display_name.reset();

  std::optional<AuthUser> user;
  {
    std::lock_guard lock(store_->mutex);
    auto status = store_->exec("BEGIN IMMEDIATE");
    auto link = [&](const std::string& uid) {
      return store_->run("INSERT INTO provider_links(provider, subject, uid, created_at) VALUES(?, ?, ?, ?)",
                         {identity.provider, identity.subject, uid, now()});
    };
    // 1. The account this provider account is linked to.
    if (status.ok()) {
      static const std::string sql = std::string("SELECT ") + kAccountColumns +
                                     " FROM accounts WHERE uid = (SELECT uid FROM provider_links"
                                     " WHERE provider = ? AND subject = ?)";
      status = store_->run(sql.c_str(), {identity.provider, identity.subject},
                           [&](sqlite3_stmt* stmt) { user = read_account(stmt).user; });
    }
    // 2. An account of the same address: linked only when the provider vouches for the address.
    std::optional<AccountRow> same_address;
    if (status.ok() && !user && !address.empty()) status = select_account_by_email(*store_, address, same_address);
    if (status.ok() && !user && same_address) {
      if (!identity.email_verified) {
        (void)store_->exec("ROLLBACK");
        return Error{auth_errors::kOtherSignInMethod,
                     "An account with this e-mail address already exists and signs in another way."};
      }
      status = link(same_address->user.uid);
      if (status.ok()) user = same_address->user;
    }
    // 3. A new account. An unverified address is shown but not reserved, so
    // it can never lead someone else's sign-in to this account.
    if (status.ok() && !user) {
      AuthUser created;
      created.uid = random_hex(14);
      created.email = address;
      created.display_name = display_name;
      created.photo_url = identity.photo_url;
      created.created_at = now();
      const std::string email_key = identity.email_verified && !address.empty()
                                        ? lower_ascii(address)
                                        : "#" + identity.provider + ":" + identity.subject;
      status = store_->run(
          "INSERT INTO accounts(uid, email, email_key, display_name, photo_url, created_at, password_hash)"
          " VALUES(?, ?, ?, ?, ?, ?, '')",
          {created.uid, created.email, email_key, display_name ? Json(*display_name) : Json(nullptr),
           identity.photo_url ? Json(*identity.photo_url) : Json(nullptr), created.created_at});
      if (status.ok()) status = link(created.uid);
      if (status.ok()) user = std::move(created);
    }
    if (status.ok()) status = store_->exec("COMMIT");
    if (!status.ok()) {
      (void)store_->exec("ROLLBACK");
      return status.error();
    }
  }
  return begin_session(*user);
}

void AuthService::sign_out() {
  const fs::path file = session_file();
  if (!file.empty() && store_) {
    std::ifstream in(file);
    std::string token;
    if (in && std::getline(in, token) && !token.empty()) {
      std::lock_guard lock(store_->mutex);
      auto status = store_->run("DELETE FROM sessions WHERE token_hash = ?", {token_hash(token)});
      if (!status.ok()) log::warn("The kept session could not be removed: " + status.error().message);
    }
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) log::warn("The session file could not be removed: " + ec.message());
  }
  set_current(std::nullopt);
}

bool AuthService::password_reset_available() const {
  if (!options_.mail) return false;
  return options_.mail() != nullptr;
}

Status AuthService::send_password_reset(const std::string& email) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  auto address = normalize_email(email);
  if (!address) return address.error();
  std::unique_ptr<MailTransport> transport = options_.mail ? options_.mail() : nullptr;
  if (!transport)
    return Error{auth_errors::kResetNotConfigured, "Password reset by e-mail is not set up on this machine."};

  std::optional<AccountRow> row;
  {
    std::lock_guard lock(store_->mutex);
    auto status = select_account_by_email(*store_, address.value(), row);
    if (!status.ok()) return status.error();
  }
  if (!row) return user_not_found();

  const std::string code = new_reset_code();
  {
    std::lock_guard lock(store_->mutex);
    auto status = store_->run(
        "INSERT INTO reset_codes(uid, code_hash, expires_at, attempts) VALUES(?, ?, ?, 0)"
        " ON CONFLICT(uid) DO UPDATE SET code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0",
        {row->user.uid, token_hash(code), now() + kResetCodeLifetimeMs});
    if (!status.ok()) return status.error();
  }
  MailMessage message;
  message.to = row->user.email;
  message.subject = "Your Lomaru password reset code";
  message.body = "Someone asked to reset the password of your Lomaru account on this computer.\n\n"
                 "Your reset code: " + code.substr(0, 5) + "-" + code.substr(5) +
                 "\n\nEnter it in Lomaru with your new password within one hour. "
                 "If you did not ask for this, ignore this message: your password stays as it is.\n";
  auto sent = transport->send(message);
  if (!sent.ok()) {
    std::lock_guard lock(store_->mutex);
    (void)store_->run("DELETE FROM reset_codes WHERE uid = ?", {row->user.uid});
    return sent.error();
  }
  return ok_status();
}

Result<AuthUser> AuthService::confirm_password_reset(const std::string& email, const std::string& code,
                                                     const std::string& new_password) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  auto address = normalize_email(email);
  if (!address) return address.error();
  if (auto status = check_new_password(new_password); !status.ok()) return status.error();
  const Error bad_code{"auth/invalid-action-code", "The reset code is not right or has expired. Ask for a new one."};

  std::optional<AccountRow> row;
  std::string code_hash;
  int64_t expires_at = 0;
  int attempts = 0;
  {
    std::lock_guard lock(store_->mutex);
    auto status = select_account_by_email(*store_, address.value(), row);
    if (!status.ok()) return status.error();
    if (!row) return user_not_found();
    status = store_->run("SELECT code_hash, expires_at, attempts FROM reset_codes WHERE uid = ?", {row->user.uid},
                         [&](sqlite3_stmt* stmt) {
                           code_hash = column_text(stmt, 0);
                           expires_at = sqlite3_column_int64(stmt, 1);
                           attempts = sqlite3_column_int(stmt, 2);
                         });
    if (!status.ok()) return status.error();
    if (code_hash.empty() || now() > expires_at || attempts >= kMaxResetAttempts) return bad_code;
    if (!constant_time_equal(code_hash, token_hash(normalize_code(code)))) {
      (void)store_->run("UPDATE reset_codes SET attempts = attempts + 1 WHERE uid = ?", {row->user.uid});
      return bad_code;
    }
  }
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, new_password.data(), new_password.size(), options_.ops_limit, options_.mem_limit) != 0)
    return Error{"resource-exhausted", "There was not enough memory to protect the password."};
  {
    std::lock_guard lock(store_->mutex);
    // A new password ends every other session of the account.
    auto status = store_->exec("BEGIN IMMEDIATE");
    if (status.ok())
      status = store_->run("UPDATE accounts SET password_hash = ?, failed_attempts = 0, last_failed_at = 0 WHERE uid = ?",
                           {std::string(hash), row->user.uid});
    if (status.ok()) status = store_->run("DELETE FROM reset_codes WHERE uid = ?", {row->user.uid});
    if (status.ok()) status = store_->run("DELETE FROM sessions WHERE uid = ?", {row->user.uid});
    if (status.ok()) status = store_->exec("COMMIT");
    if (!status.ok()) {
      (void)store_->exec("ROLLBACK");
      return status.error();
    }
  }
  return begin_session(row->user);
}

Status AuthService::delete_current_account() {
  auto user = current_user();
  if (!user) return Error{auth_errors::kNoAccount, "No account is signed in."};
  return delete_account(user->uid);
}

Status AuthService::delete_account(const std::string& uid) {
  if (auto status = ensure_store(); !status.ok()) return status.error();
  {
    std::lock_guard lock(store_->mutex);
    bool exists = false;
    auto status = store_->run("SELECT 1 FROM accounts WHERE uid = ?", {uid}, [&](sqlite3_stmt*) { exists = true; });
    if (!status.ok()) return status.error();
    if (!exists) return user_not_found();
    status = store_->run("DELETE FROM accounts WHERE uid = ?", {uid});
    if (!status.ok()) return status.error();
    // Nothing of the account may stay behind in the write-ahead log.
    (void)store_->exec("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  auto user = current_user();
  if (user && user->uid == uid) sign_out();
  return ok_status();
}

}  // namespace lomaru::accounts
