#pragma once
// E-mail and password accounts of this machine. Passwords are kept only as
// argon2id hashes; the account id is a random uid. The signed-in session
// outlives restarts through a token file (mode 0600) in the data folder whose
// hash is recorded beside the accounts; the password itself is never kept,
// logged or sent anywhere. Safe to use from any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/accounts/auth_mail.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/base/record.h"
#include "core/base/result.h"

namespace lomaru::accounts {

// The error codes of failed account operations.
namespace auth_errors {
inline constexpr const char* kUserNotFound = "auth/user-not-found";
inline constexpr const char* kWrongPassword = "auth/wrong-password";
inline constexpr const char* kInvalidCredential = "auth/invalid-credential";
inline constexpr const char* kEmailInUse = "auth/email-already-in-use";
inline constexpr const char* kWeakPassword = "auth/weak-password";
inline constexpr const char* kInvalidEmail = "auth/invalid-email";
inline constexpr const char* kTooManyRequests = "auth/too-many-requests";
inline constexpr const char* kResetNotConfigured = "auth/reset-not-configured";
inline constexpr const char* kNoAccount = "auth/no-current-user";
inline constexpr const char* kOtherSignInMethod = "auth/account-exists-with-different-credential";
}  // namespace auth_errors

inline constexpr size_t kMinPasswordLength = 6;
inline constexpr size_t kMaxPasswordBytes = 1024;
inline constexpr size_t kMaxEmailLength = 254;

struct AuthUser {
  std::string uid;
  std::string email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
  std::vector<std::string> providers;  // linked sign-in methods: "password", "google.com", "apple.com"
  int64_t created_at = 0;              // ms since the epoch
  LOMARU_RECORD(AuthUser, field("uid", &AuthUser::uid), field("email", &AuthUser::email),
                field("displayName", &AuthUser::display_name).or_null(), field("photoURL", &AuthUser::photo_url).or_null(),
                field("providers", &AuthUser::providers), field("createdAt", &AuthUser::created_at))
};

// Who a verified Google or Apple token vouches for.
struct ProviderIdentity {
  std::string provider;  // the sign-in method: "google.com" or "apple.com"
  std::string subject;   // the provider's own id of the account
  std::string email;     // may be empty
  bool email_verified = false;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
};

// The trimmed address when it is well formed, else "auth/invalid-email".
Result<std::string> normalize_email(const std::string& email);

// How long sign-in to an account is held back after `failures` wrong
// passwords in a row: nothing for the first three, then 1 s doubling up to 5 min.
int64_t sign_in_delay_ms(int failures);

struct AuthOptions {
  std::filesystem::path data_dir;  // empty: accounts live in memory for this run only
  Clock* clock = nullptr;          // the system clock when null
  // The argon2id cost; tests lower it. Defaults are libsodium's interactive limits.
  unsigned long long ops_limit = 0;
  size_t mem_limit = 0;
  // The mail transport for password resets, asked at each reset (its settings
  // may change while the program runs); null or returning null: not set up.
  std::function<std::unique_ptr<MailTransport>()> mail;
};

class AuthService {
 public:
  explicit AuthService(AuthOptions options);
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  // Restores the session kept on this machine, if any. Failures leave the
  // service signed out and are reported by init_error().
  void start();
  std::optional<Error> init_error() const;

  std::optional<AuthUser> current_user() const;

  Result<AuthUser> create_account(const std::string& email, const std::string& password,
                                  const std::optional<std::string>& display_name = std::nullopt);
  Result<AuthUser> sign_in(const std::string& email, const std::string& password);
  // Signs in with an identity whose token has been verified: the account
  // linked to (provider, subject); else the account of the same address when
  // the provider has verified that address (the identity is linked to it);
  // else a new account. An address that the provider has not verified never
  // reaches an existing account ("auth/account-exists-with-different-credential")
  // and is not reserved for a new one.
  Result<AuthUser> sign_in_with_provider(const ProviderIdentity& identity);
  // Never fails; a session that cannot be removed from disk is logged.
  void sign_out();

  bool password_reset_available() const;
  // Mails a reset code to the address; the code is valid for one hour.
  Status send_password_reset(const std::string& email);
  // Sets a new password with a mailed code and signs in.
  Result<AuthUser> confirm_password_reset(const std::string& email, const std::string& code,
                                          const std::string& new_password);

  // Removes the signed-in account, its sessions and reset codes, and signs out.
  Status delete_current_account();
  // Removes an account's sign-in record, sessions and reset codes; signs out
  // when it is the signed-in one. A missing account is "auth/user-not-found".
  Status delete_account(const std::string& uid);

  // Called after every change of the signed-in account (null: signed out).
  void on_change(std::function<void(const std::optional<AuthUser>&)> listener);

 private:
  struct Store;
  Status ensure_store();
  Result<AuthUser> begin_session(const AuthUser& user);
  void set_current(std::optional<AuthUser> user);
  std::filesystem::path session_file() const;
  int64_t now() const;

  AuthOptions options_;
  mutable std::mutex mutex_;  // guards store_, current_, init_error_
  std::unique_ptr<Store> store_;
  std::optional<AuthUser> current_;
  std::optional<Error> init_error_;
  std::function<void(const std::optional<AuthUser>&)> listener_;
};

}  // namespace lomaru::accounts
