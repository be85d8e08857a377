#pragma once
// The accounts module: sign-in, sign-out and account deletion (auth.*), the
// learner's profile (profile.*), the events "auth-state" and
// "profile-changed", the profile documents users/{uid} and
// public_profiles/{uid} with the identity fields it owns, and the uploaded
// profile photos. It opens what accounts stand on: the account records in the
// data folder, the password-reset mail transport and the Google and Apple
// token verifier. Without a data folder (catalogue printing) nothing is opened
// or written: the commands exist and report that nothing is stored.
//
// Safe to use from any thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/accounts/accounts.h"
#include "core/store/module.h"

namespace lomaru::accounts {

// The local setting that configures the password-reset mail transport:
// {"url": "smtps://host:465", "from": "address", "username": "name"}; the
// password comes from LOMARU_SMTP_PASSWORD only.
inline constexpr const char* kSmtpTransportKey = "lomaru-smtp-transport";

struct AccountsModuleOptions {
  std::filesystem::path data_dir;  // empty: nothing is opened or written
  app::SettingsStore* settings = nullptr;
  EventHub* events = nullptr;
  const store::Modules* modules = nullptr;
  std::shared_ptr<store::CloudStore> cloud;  // null without a data folder
  std::shared_ptr<store::BlobStore> blobs;   // null without a data folder
  std::optional<Error> store_error;          // the documents exist but could not be opened
  std::shared_ptr<store::ServerFunctions> functions;
  TaskRunner* tasks = nullptr;
  Scheduler* scheduler = nullptr;
  std::function<void(const std::optional<std::string>& uid)> on_learner;
  std::string app_version;
};

class AccountsModule final : public store::Module {
 public:
  explicit AccountsModule(AccountsModuleOptions options);

  std::string_view name() const override { return "accounts"; }
  void register_commands(CommandRegistry& commands) override;
  std::vector<store::OwnedCollection> collections() const override;
  std::vector<std::string> blob_prefixes() const override { return {"profile-photos"}; }
  std::vector<store::ProfileField> profile_fields() const override;

  // Restores a kept session and loads its profile (nothing without a data folder).
  void start();
  AccountService& service() { return *accounts_; }

 private:
  bool stores_data_ = false;
  std::shared_ptr<AuthService> auth_;
  std::unique_ptr<AccountService> accounts_;
};

}  // namespace lomaru::accounts
