#include "core/accounts/accounts_module.h"

#include <sodium.h>

#include "core/accounts/avatar.h"
#include "core/app/settings_keys.h"
#include "core/base/log.h"

namespace lomaru::accounts {

namespace {

// Room for any well-formed address; longer ones are refused with the auth
// error code by the service rather than by the argument check.
constexpr size_t kEmailBytes = 1024;
constexpr size_t kPasswordBytes = 4096;

struct Credentials {
  std::string email;
  std::string password;
  LOMARU_RECORD(Credentials, field("email", &Credentials::email).max_length(kEmailBytes),
                field("password", &Credentials::password).max_length(kPasswordBytes))
};

struct ProviderSignIn {
  std::string provider;
  std::string id_token;
  std::optional<std::string> nonce;
  LOMARU_RECORD(ProviderSignIn, field("provider", &ProviderSignIn::provider).one_of({"google", "apple"}),
                field("idToken", &ProviderSignIn::id_token).max_length(kMaxIdTokenLength),
                field("nonce", &ProviderSignIn::nonce).max_length(512))
};

struct EmailArgs {
  std::string email;
  LOMARU_RECORD(PasswordResetArgs, field("email", &EmailArgs::email).max_length(kEmailBytes))
};

struct ResetConfirmation {
  std::string email;
  std::string code;
  std::string new_password;
  LOMARU_RECORD(PasswordResetConfirmation, field("email", &ResetConfirmation::email).max_length(kEmailBytes),
                field("code", &ResetConfirmation::code).max_length(64),
                field("newPassword", &ResetConfirmation::new_password).max_length(kPasswordBytes))
};

struct ProfileEditArgs {
  ProfileEdit changes;
  LOMARU_RECORD(ProfileUpdateArgs, field("changes", &ProfileEditArgs::changes))
};

struct OnboardingArgs {
  planning::OnboardingAnswers answers;
  LOMARU_RECORD(CompleteOnboardingArgs, field("answers", &OnboardingArgs::answers))
};

struct UidArgs {
  std::string uid;
  LOMARU_RECORD(PublicProfileArgs, field("uid", &UidArgs::uid).max_length(128))
};

struct AvatarUpload {
  std::string file_name;
  std::string media_type;
  std::string data_base64;
  LOMARU_RECORD(AvatarUpload, field("fileName", &AvatarUpload::file_name).max_length(512),
                field("mediaType", &AvatarUpload::media_type).max_length(128),
                field("dataBase64", &AvatarUpload::data_base64).max_length(kMaxAvatarBytes / 3 * 4 + 16))
};

struct AvatarSource {
  std::string source;
  LOMARU_RECORD(AvatarSource, field("source", &AvatarSource::source).max_length(4096))
};

Result<std::string> decode_base64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        " \n\r", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return Error{"invalid-argument", "The picture's data could not be read."};
  bytes.resize(length);
  return bytes;
}

Result<JsonObject> as_object(Result<Json> profile) {
  if (!profile) return profile.error();
  return JsonObject{std::move(profile).value()};
}

}  // namespace

AccountsModule::AccountsModule(AccountsModuleOptions options) : stores_data_(!options.data_dir.empty()) {
  app::SettingsStore* settings = options.settings;
  AuthOptions auth;
  auth.data_dir = options.data_dir;
  auth.mail = [settings]() -> std::unique_ptr<MailTransport> {
    auto smtp = smtp_settings_from(settings->read_record(kSmtpTransportKey));
    if (!smtp) return nullptr;
    return make_smtp_transport(std::move(*smtp));
  };
  auth_ = std::make_shared<AuthService>(std::move(auth));

  AccountServiceOptions service;
  service.auth = auth_;
  if (options.cloud)
    service.profiles = std::make_shared<UserProfileService>(
        UserProfileServiceOptions{options.cloud, options.blobs, nullptr, options.scheduler});
  service.functions = options.functions;
  service.store_error = options.store_error;
  service.modules = options.modules;
  service.settings = settings;
  service.tasks = options.tasks;
  service.scheduler = options.scheduler;
  service.events = options.events;
  service.on_learner = std::move(options.on_learner);
  service.app_version = options.app_version;
  service.provider_config = [settings]() {
    return provider_config_from(settings->read_record(app::settings_keys::kSignInProviders));
  };
  service.provider_tokens =
      std::make_shared<ProviderTokenVerifier>(std::make_shared<ProviderKeys>(make_curl_http_transport()));
  if (options.cloud && options.functions && options.modules) {
    if (auto status = define_delete_user_account(*options.functions, options.cloud, options.blobs, auth_, *options.modules);
        !status.ok())
      log::error("The account deletion function could not be defined: " + status.error().message);
  }
  accounts_ = std::make_unique<AccountService>(std::move(service));
}

void AccountsModule::start() {
  // Catalogue printing opens nothing, not even the in-memory account store.
  if (stores_data_) accounts_->start();
}

std::vector<store::OwnedCollection> AccountsModule::collections() const {
  using store::Audience;
  // The profile itself is listed last: account deletion removes it last.
  return {{"public_profiles", store::OwnedBy::DocumentId, "", {Audience::SignedIn, Audience::Owner}, ""},
          {"users", store::OwnedBy::DocumentId, "", {Audience::Owner, Audience::Owner}, ""}};
}

std::vector<store::ProfileField> AccountsModule::profile_fields() const {
  std::vector<store::ProfileField> fields;
  for (const char* name : {"uid", "email", "displayName", "firstName", "lastName", "thaiFirstName", "thaiLastName",
                           "thaiName", "customPhotoURL", "speakingLevel", "readingLevel", "learningGoal",
                           "hasCompletedOnboardingV2"})
    fields.push_back({name, "profile"});
  for (const char* name : {"photoURL", "fallbackAvatar", "deviceInfo", "onboardingChoices", "onboardingPlan",
                           "learnerPersonalContext", "notificationsEnabled", "notificationPermissionStatus",
                           "notificationLastPromptedAt", "notificationLastRegisteredAt"})
    fields.push_back({name, ""});
  return fields;
}

void AccountsModule::register_commands(CommandRegistry& commands) {
  commands.declare(kAuthStateEvent);
  commands.declare(kProfileChangedEvent);
  AccountService& accounts = *accounts_;

  commands.define<Empty, AccountSnapshot>("auth.state", "Who is signed in, the learner's profile and what this machine offers.",
                                          [&](const Empty&) -> Result<AccountSnapshot> { return accounts.snapshot(); });

  commands.define<Credentials, AuthUser>("auth.createAccount", "Creates an e-mail and password account and signs in to it.",
                                         [&](const Credentials& args) { return accounts.create_account(args.email, args.password); });

  commands.define<Credentials, AuthUser>("auth.signIn", "Signs in to an e-mail and password account.",
                                         [&](const Credentials& args) { return accounts.sign_in(args.email, args.password); });

  commands.define<ProviderSignIn, AuthUser>(
      "auth.signInWithProvider",
      "Verifies the ID token that Google or Apple returned to the browser sign-in and signs in to its "
      "account: the linked one, the one of the same verified address (then linked), or a new one.",
      [&](const ProviderSignIn& args) { return accounts.sign_in_with_provider(args.provider, args.id_token, args.nonce); });

  commands.define<Empty, Empty>("auth.signOut", "Signs out; never fails.", [&](const Empty&) -> Result<Empty> {
    accounts.sign_out();
    return Empty{};
  });

  commands.define<EmailArgs, Empty>("auth.sendPasswordReset", "Mails a password reset code to the account's address.",
                                    [&](const EmailArgs& args) -> Result<Empty> {
                                      LOMARU_TRY(accounts.send_password_reset(args.email));
                                      return Empty{};
                                    });

  commands.define<ResetConfirmation, AuthUser>(
      "auth.confirmPasswordReset", "Sets a new password with a mailed reset code and signs in.",
      [&](const ResetConfirmation& args) {
        return accounts.confirm_password_reset(args.email, args.code, args.new_password);
      });

  commands.define<Empty, DeletedAccount>("auth.deleteAccount",
                                         "Deletes the signed-in account and everything it holds, then signs out.",
                                         [&](const Empty&) { return accounts.delete_account(); });

  commands.define<Empty, AccountSnapshot>("auth.retryInitialization", "Starts authentication again after it failed to start.",
                                          [&](const Empty&) -> Result<AccountSnapshot> {
                                            accounts.retry_initialization();
                                            return accounts.snapshot();
                                          });

  commands.define<ProfileEditArgs, JsonObject>(
      "profile.update",
      "Changes the profile editor's fields of the signed-in learner's profile (names, Thai names, story); equal "
      "values write nothing. Returns the profile.",
      [&](const ProfileEditArgs& args) { return as_object(accounts.update_user_profile(args.changes)); });

  commands.define<Empty, AccountSnapshot>("profile.reload", "Reads the profile again.",
                                          [&](const Empty&) { return accounts.reload_profile(); });

  commands.define<OnboardingArgs, JsonObject>(
      "profile.completeOnboarding",
      "Creates the learner's profile from the onboarding answers, with the learner plan, in one write; an existing "
      "profile keeps what it holds and gains only what it lacks. Returns the profile.",
      [&](const OnboardingArgs& args) { return as_object(accounts.complete_onboarding(args.answers)); });

  commands.define<UidArgs, std::optional<PublicProfileView>>(
      "profile.getPublic", "Another learner's public profile and what screens show of it, or null.",
      [&](const UidArgs& args) { return accounts.public_profile(args.uid); });

  commands.define<AvatarUpload, JsonObject>(
      "profile.uploadAvatar",
      "Stores a profile photo (PNG, JPEG, WebP or GIF, at most 5242880 bytes) and shows it. Returns the profile.",
      [&](const AvatarUpload& args) -> Result<JsonObject> {
        LOMARU_TRY_ASSIGN(const std::string bytes, decode_base64(args.data_base64));
        return as_object(accounts.upload_avatar(bytes, args.file_name, args.media_type));
      });

  commands.define<Empty, JsonObject>("profile.removeCustomAvatar", "Deletes the uploaded profile photo. Returns the profile.",
                                     [&](const Empty&) { return as_object(accounts.remove_custom_avatar()); });

  commands.define<AvatarSource, JsonObject>("profile.chooseAvatar", "Shows one of the offered avatars. Returns the profile.",
                                            [&](const AvatarSource& args) { return as_object(accounts.choose_avatar(args.source)); });

  commands.define<Empty, DataExport>("profile.exportData", "The learner's data as the text of a JSON file and the file's name.",
                                     [&](const Empty&) { return accounts.export_data(); });
}

}  // namespace lomaru::accounts
