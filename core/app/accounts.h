#pragma once
// The account service: who is signed in and the profile every screen sees.
// It signs in, out and up through AuthService, loads the profile through
// UserProfileService (showing the copy cached in local settings first, so a
// returning learner sees his profile before any load finishes), applies
// profile changes with their merges and public mirror, and deletes the
// account with everything it holds. Changes reach the pages as the events
// "auth-state" (the whole state) and "profile-changed".
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/auth.h"
#include "core/app/provider_tokens.h"
#include "core/app/server_functions.h"
#include "core/app/settings_store.h"
#include "core/app/user_profile_service.h"

namespace lomaru::app {

inline constexpr const char* kAuthStateEvent = "auth-state";
inline constexpr const char* kProfileChangedEvent = "profile-changed";

// The codes of a failed account deletion.
namespace delete_account_errors {
inline constexpr const char* kRequiresRecentLogin = "requires-recent-login";
inline constexpr const char* kPartialDeletion = "partial-account-deletion";
inline constexpr const char* kUnknown = "unknown";
}  // namespace delete_account_errors

// Classifies an error of the server function "deleteUserAccount".
Error classify_delete_account_error(const Error& error);

struct AccountServiceOptions {
  std::shared_ptr<AuthService> auth;
  std::shared_ptr<UserProfileService> profiles;  // null: no documents (nothing stored)
  std::shared_ptr<ServerFunctions> functions;    // holds "deleteUserAccount"
  SettingsStore* settings = nullptr;             // the cache, the auth hint and exported preferences
  const Clock* clock = nullptr;
  Sleeper sleep;
  std::function<void(const std::string& event, const Json& payload)> emit;
  std::string app_version;
  // Google and Apple sign-in: the configuration, read at each use (none: not
  // offered), and the verifier of the providers' tokens.
  std::function<ProviderConfig()> provider_config;
  std::shared_ptr<ProviderTokenVerifier> provider_tokens;
  // Profile loads run on their own thread (the page is answered at once);
  // tests run them on the calling thread.
  bool load_in_background = true;
};

class AccountService {
 public:
  explicit AccountService(AccountServiceOptions options);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // Reads the auth hint, starts authentication and restores a kept session.
  void start();
  // The state every screen observes: user, userProfile, loading,
  // profileLoadError, authHint, authInitError, what the machine offers
  // (password reset, other sign-in methods) and the profile as shown.
  Json state() const;
  std::optional<std::string> signed_in_uid() const;

  Result<Json> sign_in(const std::string& email, const std::string& password);
  Result<Json> create_account(const std::string& email, const std::string& password);
  // Verifies a Google or Apple ID token ("google" or "apple") and signs in
  // to the account it maps to; a token that fails any check signs no one in.
  Result<Json> sign_in_with_provider(const std::string& provider, const std::string& id_token,
                                     const std::optional<std::string>& nonce);
  void sign_out();
  Status send_password_reset(const std::string& email);
  Result<Json> confirm_password_reset(const std::string& email, const std::string& code, const std::string& password);
  void retry_initialization();
  // {firestoreTargets, storagePrefixes}; errors carry the codes of delete_account_errors.
  Result<Json> delete_account();

  // The held profile after the change (unchanged when nothing changed).
  Result<Json> update_user_profile(const Json& changes);
  Result<Json> reload_profile();
  Result<Json> create_onboarding_user_profile(const Json& fields);
  // {word, lessonId, streak, dueAt}: one entry of the review schedule.
  Status save_flashcard_review_result(const Json& result);
  // Another learner's public profile with what screens show of it, or null.
  Result<Json> public_profile(const std::string& uid);

  Result<Json> upload_avatar(const std::string& bytes, const std::string& file_name, const std::string& media_type);
  Result<Json> remove_custom_avatar();
  Result<Json> choose_avatar(const std::string& source);

  // {fileName, text}: the export as JSON text indented by two blanks.
  Result<Json> export_data();

  // What screens show of a profile (names, avatar, choices, statistics).
  Json profile_view(const Json& profile) const;

 private:
  struct Held {
    std::optional<AuthUser> user;
    std::optional<Json> profile;
    bool loading = true;
    bool profile_load_error = false;
    bool auth_hint = false;
    bool auth_init_error = false;
    uint64_t generation = 0;  // changes with every sign-in and sign-out
  };

  // The signed-in account, its held profile and the generation, read together.
  struct HeldAccount {
    std::optional<AuthUser> user;
    std::optional<Json> profile;
    uint64_t generation = 0;
  };
  HeldAccount held_account() const;

  void signed_in(const AuthUser& user);
  void clear_signed_in_state(const std::optional<std::string>& uid);
  void load_profile_of(const AuthUser& user, uint64_t generation, std::optional<Json> cached);
  Result<std::optional<Json>> load_profile(const std::string& uid, const std::optional<Json>& cached, bool& fell_back);
  std::optional<Json> cached_profile(const std::string& uid);
  // Holds and caches `profile` when the generation still matches; false otherwise.
  bool publish_profile(uint64_t generation, std::optional<Json> profile, bool load_error);
  void write_cache(const std::string& uid, const Json& profile);
  void emit_state();
  Json state_locked() const;
  Result<Json> change_profile_directly(const Json& changes);
  std::optional<Json> device_info() const;
  int64_t now() const;
  bool seasonal() const;

  AccountServiceOptions options_;
  mutable std::mutex mutex_;
  Held held_;
  std::mutex loaders_mutex_;
  std::vector<std::thread> loaders_;
  std::atomic<bool> stopping_{false};
};

// The server function "deleteUserAccount": removes every document and stored
// object of the calling account, then its sign-in record.
Status define_delete_user_account(ServerFunctions& functions, std::shared_ptr<CloudStore> cloud,
                                  std::shared_ptr<BlobStore> blobs, std::shared_ptr<AuthService> auth);

}  // namespace lomaru::app
