#pragma once
// The account service: who is signed in and the profile every screen sees.
// It signs in, out and up through AuthService, loads the profile through
// UserProfileService (showing the copy cached in local settings first, so a
// returning learner sees his profile before any load finishes), applies the
// profile editor's changes with their public mirror, completes onboarding,
// and exports and deletes the account through the modules. Changes reach the
// pages as the events "auth-state" (the whole state) and "profile-changed".
//
// Safe to use from any thread. Profile loads run on the task runner; the
// retry of a missing profile waits through the scheduler; the stored profile
// is followed live, so memory, the cached copy and the document agree after
// every write, whichever module made it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/accounts/account_records.h"
#include "core/accounts/auth.h"
#include "core/accounts/provider_tokens.h"
#include "core/accounts/user_profile_service.h"
#include "core/app/settings_store.h"
#include "core/base/scheduler.h"
#include "core/base/task_runner.h"
#include "core/planning/learner_plan.h"
#include "core/store/modules.h"
#include "core/store/server_functions.h"

namespace lomaru::accounts {

// The codes of a failed account deletion.
namespace delete_account_errors {
inline constexpr const char* kRequiresRecentLogin = "requires-recent-login";
inline constexpr const char* kPartialDeletion = "partial-account-deletion";
inline constexpr const char* kUnknown = "unknown";
}  // namespace delete_account_errors

// Classifies an error of the server function "deleteUserAccount".
Error classify_delete_account_error(const Error& error);

inline constexpr int64_t kProfileRetryDelayMs = 350;

struct AccountServiceOptions {
  std::shared_ptr<AuthService> auth;
  std::shared_ptr<UserProfileService> profiles;      // null: no documents (nothing stored)
  // Why the documents could not be opened, when they exist but could not be
  // (a damaged or locked file): the cached profile is then shown read-only.
  std::optional<Error> store_error;
  std::shared_ptr<store::ServerFunctions> functions;  // holds "deleteUserAccount"
  const store::Modules* modules = nullptr;            // the data export asks them
  app::SettingsStore* settings = nullptr;             // the cache, the auth hint and exported preferences
  const Clock* clock = nullptr;
  // Where profile loads run (null: on the calling thread) and how the retry
  // of a missing profile waits (null: at once).
  TaskRunner* tasks = nullptr;
  Scheduler* scheduler = nullptr;
  EventHub* events = nullptr;
  // Told whenever the signed-in learner with a profile changes (none: nobody).
  std::function<void(const std::optional<std::string>& uid)> on_learner;
  std::string app_version;
  // Google and Apple sign-in: the configuration, read at each use (none: not
  // offered), and the verifier of the providers' tokens.
  std::function<ProviderConfig()> provider_config;
  std::shared_ptr<ProviderTokenVerifier> provider_tokens;
};

class AccountService {
 public:
  explicit AccountService(AccountServiceOptions options);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // Reads the auth hint, starts authentication and restores a kept session.
  void start();
  AccountSnapshot snapshot() const;
  Json state() const { return encode(snapshot()); }
  std::optional<std::string> signed_in_uid() const;

  Result<AuthUser> sign_in(const std::string& email, const std::string& password);
  Result<AuthUser> create_account(const std::string& email, const std::string& password);
  // Verifies a Google or Apple ID token ("google" or "apple") and signs in
  // to the account it maps to; a token that fails any check signs no one in.
  Result<AuthUser> sign_in_with_provider(const std::string& provider, const std::string& id_token,
                                         const std::optional<std::string>& nonce);
  void sign_out();
  Status send_password_reset(const std::string& email);
  Result<AuthUser> confirm_password_reset(const std::string& email, const std::string& code, const std::string& password);
  void retry_initialization();
  // Errors carry the codes of delete_account_errors.
  Result<DeletedAccount> delete_account();

  // Applies the profile editor's changes; equal values write nothing.
  // Returns the held profile after the change.
  Result<Json> update_user_profile(const ProfileEdit& edit);
  Result<AccountSnapshot> reload_profile();
  // Creates the learner's profile from the onboarding answers, with the
  // learner plan, in one write. An existing profile is kept: the answers only
  // fill what it lacks, and it is marked as onboarded.
  Result<Json> complete_onboarding(const planning::OnboardingAnswers& answers);
  // Another learner's public profile with what screens show of it, or nothing.
  Result<std::optional<PublicProfileView>> public_profile(const std::string& uid);

  Result<Json> upload_avatar(const std::string& bytes, const std::string& file_name, const std::string& media_type);
  Result<Json> remove_custom_avatar();
  Result<Json> choose_avatar(const std::string& source);

  Result<DataExport> export_data();

  // What screens show of a profile (names, avatar, choices, statistics).
  ProfileView profile_view(const Json& profile) const;

 private:
  struct Held {
    std::optional<AuthUser> user;
    std::optional<Json> profile;
    bool loading = true;
    bool profile_load_error = false;
    bool auth_hint = false;
    bool auth_init_error = false;
    uint64_t generation = 0;  // changes with every sign-in and sign-out
    uint64_t writes = 0;      // changes with every profile write
    uint64_t revision = 0;    // changes with every change of anything held
  };

  // The signed-in account, its held profile and the generation, read together.
  struct HeldAccount {
    std::optional<AuthUser> user;
    std::optional<Json> profile;
    uint64_t generation = 0;
  };
  HeldAccount held_account() const;

  void signed_in(const AuthUser& user);
  // Follows the stored profile document, so that a change any module writes
  // (and the profile's first appearance) reaches the held profile, its cached
  // copy and the pages.
  void follow_profile(const std::string& uid, uint64_t generation);
  void stop_following_profile();
  void clear_signed_in_state(const std::optional<std::string>& uid);
  void load_profile(const AuthUser& user, uint64_t generation, uint64_t writes, std::optional<Json> cached, int attempt);
  std::optional<Json> cached_profile(const std::string& uid);
  // Holds and caches `profile` when the generation still matches (and, for a
  // load, no write came in between); false otherwise.
  bool publish_profile(uint64_t generation, std::optional<Json> profile, bool load_error,
                       std::optional<uint64_t> loaded_after_writes = std::nullopt);
  void write_cache(const std::string& uid, const Json& profile);
  void emit_state();
  AccountSnapshot snapshot_locked() const;
  Result<Json> change_profile(const Json& changes);
  std::optional<Json> device_info() const;
  int64_t now() const;
  bool seasonal() const;

  AccountServiceOptions options_;
  std::optional<Error> store_error_;  // set once at construction
  mutable std::mutex mutex_;
  Held held_;
  std::shared_ptr<TaskRunner::Sequence> loads_;
  std::mutex follow_mutex_;  // guards following_; never held while cancelling
  store::Subscription following_;
  std::atomic<bool> stopping_{false};
};

// The server function "deleteUserAccount": asks every module to remove what it
// holds of the calling account, then removes its sign-in record.
Status define_delete_user_account(store::ServerFunctions& functions, std::shared_ptr<store::CloudStore> cloud,
                                  std::shared_ptr<store::BlobStore> blobs, std::shared_ptr<AuthService> auth,
                                  const store::Modules& modules);

}  // namespace lomaru::accounts
