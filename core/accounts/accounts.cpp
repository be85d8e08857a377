#include "core/accounts/accounts.h"

#include <sys/utsname.h>

#include "core/accounts/avatar.h"
#include "core/accounts/export.h"
#include "core/accounts/public_profile.h"
#include "core/app/settings_keys.h"
#include "core/base/log.h"
#include "core/planning/planning_module.h"

namespace lomaru::accounts {

namespace {

std::optional<JsonObject> optional_object(const std::optional<Json>& value) {
  if (!value) return std::nullopt;
  return JsonObject{*value};
}

Error no_account() { return Error{"unauthenticated", "No account is signed in."}; }

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Error classify_delete_account_error(const Error& error) {
  using namespace delete_account_errors;
  if (error.code == kRequiresRecentLogin || ends_with(error.code, "failed-precondition"))
    return Error{kRequiresRecentLogin,
                 error.message.empty() ? "For security, please sign out and sign back in before deleting your account."
                                       : error.message};
  if (error.code == kPartialDeletion)
    return Error{kPartialDeletion, error.message.empty()
                                       ? "Account deletion only partially completed. Please try again or contact support."
                                       : error.message};
  return Error{kUnknown, error.message.empty() ? "Failed to delete account. Please try again." : error.message};
}

AccountService::AccountService(AccountServiceOptions options) : options_(std::move(options)) {
  if (options_.store_error)
    store_error_ = Error{"failed-precondition",
                         "Your saved learning data could not be opened, so changes cannot be saved now. Nothing was "
                         "changed, and a copy of the file was kept for recovery. (" +
                             options_.store_error->message + ")"};
  if (options_.tasks) loads_ = options_.tasks->make_sequence();
}

// Loads still queued find the service stopping and do nothing; the owner
// shuts the task runner down before the service goes.
AccountService::~AccountService() {
  stopping_ = true;
  stop_following_profile();
}

void AccountService::follow_profile(const std::string& uid, uint64_t generation) {
  stop_following_profile();
  if (!options_.profiles) return;
  auto subscription = options_.profiles->cloud().subscribe(
      store::Caller::learner(uid), std::string(kUsersCollection) + "/" + uid,
      [this, generation](const Result<store::DocumentSnapshot>& snapshot) {
        // A missing document is the load's to judge (the retry, the offline case).
        if (stopping_ || !snapshot || !snapshot.value().exists) return;
        std::optional<Json> held;
        {
          std::lock_guard lock(mutex_);
          if (generation != held_.generation) return;
          held = held_.profile;
        }
        if (held != snapshot.value().data) publish_profile(generation, snapshot.value().data, false);
      });
  if (!subscription) {
    log::warn("The profile cannot be followed: " + subscription.error().message);
    return;
  }
  std::lock_guard lock(follow_mutex_);
  following_ = std::move(subscription.value());
}

void AccountService::stop_following_profile() {
  store::Subscription ending;
  {
    std::lock_guard lock(follow_mutex_);
    ending = std::move(following_);
  }
  ending.cancel();  // outside the lock: it waits for a delivery in progress
}

int64_t AccountService::now() const { return options_.clock ? options_.clock->now_ms() : system_clock().now_ms(); }

bool AccountService::seasonal() const { return seasonal_avatars_active(local_date_of(now())); }

// ---------------------------------------------------------------- state

ProfileView AccountService::profile_view(const Json& profile) const {
  const bool december = seasonal();
  const std::string current = profile_avatar_source(profile).value_or("");
  ProfileView view;
  bool marked = false;
  for (const auto& choice : avatar_choices(profile, december)) {
    const bool is_current = !marked && (choice.source == current || resolved_avatar_url(current, december) == choice.url);
    marked = marked || is_current;
    view.avatar_choices.push_back({choice.source, choice.url, choice.kind, is_current});
  }
  // Without a current picture among them, the first default avatar is marked.
  if (!marked)
    for (auto& choice : view.avatar_choices)
      if (choice.kind == "default") {
        choice.current = true;
        break;
      }
  const auto number = [&](const Json& value) { return value.is_number() ? value.get<double>() : 0.0; };
  const auto field = [&](const char* name) { return profile.contains(name) ? profile[name] : Json(); };
  view.week_key = week_key(local_date_of(now()));
  const Json weekly = field("weeklyPoints");
  if (weekly.is_object() && weekly.contains(view.week_key)) view.weekly_points = number(weekly[view.week_key]);
  view.display_name = profile_display_name(profile, false, "");
  view.first_name = profile_display_name(profile, true, "");
  view.thai_name = profile_thai_name(profile);
  view.avatar_url = profile_avatar_url(profile, december);
  view.fallback_avatar_url = *resolved_avatar_url(default_avatars(december).front(), december);
  view.has_custom_photo = field("customPhotoURL").is_string() && !field("customPhotoURL").get<std::string>().empty();
  view.current_streak = number(field("currentStreak"));
  view.total_points = number(field("totalPoints"));
  return view;
}

AccountSnapshot AccountService::snapshot_locked() const {
  AccountSnapshot snapshot;
  snapshot.user = held_.user;
  snapshot.user_profile = optional_object(held_.profile);
  if (held_.profile) snapshot.profile_view = profile_view(*held_.profile);
  snapshot.loading = held_.loading;
  snapshot.profile_load_error = held_.profile_load_error;
  snapshot.auth_hint = held_.auth_hint;
  snapshot.auth_init_error = held_.auth_init_error;
  snapshot.data_unavailable = store_error_.has_value();
  snapshot.revision = held_.revision;
  return snapshot;
}

AccountSnapshot AccountService::snapshot() const {
  AccountSnapshot snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot = snapshot_locked();
  }
  snapshot.password_reset_available = options_.auth && options_.auth->password_reset_available();
  const ProviderConfig providers = options_.provider_config ? options_.provider_config() : ProviderConfig{};
  const bool verifiable = options_.provider_tokens != nullptr;
  snapshot.providers = {true, verifiable && providers.google(), verifiable && providers.apple()};
  if (verifiable && (providers.google() || providers.apple())) snapshot.sign_in_page = providers.sign_in_page;
  return snapshot;
}

std::optional<std::string> AccountService::signed_in_uid() const {
  std::lock_guard lock(mutex_);
  if (!held_.user) return std::nullopt;
  return held_.user->uid;
}

void AccountService::emit_state() {
  AccountSnapshot current = snapshot();
  if (options_.events) options_.events->emit(kAuthStateEvent, current);
  if (options_.on_learner) {
    const bool learner = current.user && current.user_profile;
    options_.on_learner(learner ? std::optional<std::string>(current.user->uid) : std::nullopt);
  }
}

// ---------------------------------------------------------------- start and sign-in

void AccountService::start() {
  const bool hint = options_.settings && options_.settings->read_flag(app::settings_keys::kAuthHint);
  {
    std::lock_guard lock(mutex_);
    held_.auth_hint = hint;
    held_.loading = true;
    ++held_.revision;
  }
  options_.auth->start();
  if (auto error = options_.auth->init_error()) {
    log::error("Failed to initialize authentication: " + error->message);
    std::lock_guard lock(mutex_);
    held_.auth_init_error = true;
    held_.loading = false;
    ++held_.revision;
  } else if (auto user = options_.auth->current_user()) {
    signed_in(*user);
    return;
  } else {
    clear_signed_in_state(std::nullopt);
    return;
  }
  emit_state();
}

void AccountService::retry_initialization() {
  {
    std::lock_guard lock(mutex_);
    held_.auth_init_error = false;
    ++held_.revision;
  }
  start();
}

std::optional<Json> AccountService::cached_profile(const std::string& uid) {
  if (!options_.settings) return std::nullopt;
  const CachedProfile cached = read_cached_profile(options_.settings->read_text(profile_cache_key(uid)), uid);
  if (cached.rejected) log::warn("The cached profile on this machine could not be used; it is ignored.");
  return cached.profile;
}

void AccountService::write_cache(const std::string& uid, const Json& profile) {
  if (options_.settings) options_.settings->write_record(profile_cache_key(uid), profile_cache_record(uid, profile, now()));
}

void AccountService::signed_in(const AuthUser& user) {
  if (options_.settings) {
    options_.settings->set_flag(app::settings_keys::kAuthHint);
    options_.settings->set_flag(app::settings_keys::kHasOpenedApp);
  }
  std::optional<Json> cached = cached_profile(user.uid);
  uint64_t generation, writes, revision;
  {
    std::lock_guard lock(mutex_);
    generation = ++held_.generation;
    writes = held_.writes;
    held_.user = user;
    held_.auth_hint = true;
    held_.loading = true;
    held_.profile.reset();
    if (cached) {
      // Screens can draw the learner's profile before the documents answer.
      held_.profile = cached;
      held_.profile_load_error = false;
      held_.loading = false;
    }
    revision = ++held_.revision;
  }
  emit_state();
  if (cached && options_.events)
    options_.events->emit(kProfileChangedEvent, ProfileChanged{user.uid, JsonObject{*cached}, revision});

  if (!options_.profiles) {
    if (store_error_) {
      // The documents exist but cannot be read: the cached copy (if any) is
      // shown, marked as not loaded, and the learner is never sent to onboarding.
      log::error("Failed to load user profile: " + store_error_->message);
      std::lock_guard lock(mutex_);
      held_.profile_load_error = true;
    }
    std::lock_guard lock(mutex_);
    held_.loading = false;
    ++held_.revision;
    return;
  }
  follow_profile(user.uid, generation);
  if (!loads_) {
    load_profile(user, generation, writes, std::move(cached), 0);
    return;
  }
  loads_->post([this, user, generation, writes, cached = std::move(cached)] {
    load_profile(user, generation, writes, cached, 0);
  });
}

// One attempt at the learner's profile. A document that is missing while the
// machine is online is read once more, kProfileRetryDelayMs later, before the
// learner is taken to have no profile yet.
void AccountService::load_profile(const AuthUser& user, uint64_t generation, uint64_t writes,
                                  std::optional<Json> cached, int attempt) {
  if (stopping_) return;
  {
    std::lock_guard lock(mutex_);
    if (generation != held_.generation) return;
  }
  auto result = options_.profiles->get_user_profile(store::Caller::learner(user.uid), user.uid);
  if (stopping_) return;
  if (!result) {
    if (cached && store::CloudStore::is_offline_like(result.error())) {
      // Working from the cached copy because the documents could not be read is still a load error.
      publish_profile(generation, cached, true, writes);
      return;
    }
    log::error("Failed to load user profile: " + result.error().message);
    if (!cached && store::CloudStore::is_offline_like(result.error()))
      log::warn("User appears to be offline. Profile will load when connection is restored.");
    publish_profile(generation, cached, true, writes);
    return;
  }
  if (result.value()) {
    publish_profile(generation, result.value(), false, writes);
    return;
  }
  if (!options_.profiles->cloud().server_reachable()) {
    if (!cached) log::error("Failed to load user profile: User profile is not available offline yet.");
    publish_profile(generation, cached, true, writes);
    return;
  }
  if (attempt > 0) {
    // Still missing while online: the learner has no profile yet.
    publish_profile(generation, std::nullopt, false, writes);
    return;
  }
  auto again = [this, user, generation, writes, cached] { load_profile(user, generation, writes, cached, 1); };
  if (!options_.scheduler) {
    again();
    return;
  }
  options_.scheduler->schedule_after(kProfileRetryDelayMs, [this, again] {
    if (stopping_) return;
    if (loads_) loads_->post(again);
    else again();
  });
}

bool AccountService::publish_profile(uint64_t generation, std::optional<Json> profile, bool load_error,
                                     std::optional<uint64_t> loaded_after_writes) {
  std::string uid;
  uint64_t revision;
  {
    std::lock_guard lock(mutex_);
    if (generation != held_.generation || !held_.user) return false;
    // A load that began before a write finished would put back the older profile.
    if (loaded_after_writes && *loaded_after_writes != held_.writes) {
      held_.loading = false;
      ++held_.revision;
      return false;
    }
    uid = held_.user->uid;
    held_.profile = profile;
    held_.profile_load_error = load_error;
    held_.loading = false;
    revision = ++held_.revision;
  }
  if (profile) write_cache(uid, *profile);
  emit_state();
  if (options_.events) options_.events->emit(kProfileChangedEvent, ProfileChanged{uid, optional_object(profile), revision});
  return true;
}

void AccountService::clear_signed_in_state(const std::optional<std::string>& uid) {
  stop_following_profile();
  if (options_.settings) {
    if (uid) options_.settings->remove(profile_cache_key(*uid));
    options_.settings->write_text(app::settings_keys::kAuthHint, "false");
  }
  {
    std::lock_guard lock(mutex_);
    ++held_.generation;
    held_.user.reset();
    held_.profile.reset();
    held_.profile_load_error = false;
    held_.auth_hint = false;
    held_.loading = false;
    ++held_.revision;
  }
  emit_state();
}

Result<AuthUser> AccountService::sign_in(const std::string& email, const std::string& password) {
  auto user = options_.auth->sign_in(email, password);
  if (!user) {
    log::warn("Error signing in with email: " + user.error().code);
    return user.error();
  }
  signed_in(user.value());
  return user;
}

Result<AuthUser> AccountService::create_account(const std::string& email, const std::string& password) {
  auto user = options_.auth->create_account(email, password);
  if (!user) {
    log::warn("Error signing up with email: " + user.error().code);
    return user.error();
  }
  signed_in(user.value());
  return user;
}

Result<AuthUser> AccountService::sign_in_with_provider(const std::string& provider, const std::string& id_token,
                                                       const std::optional<std::string>& nonce) {
  const char* failure = provider == "apple" ? "Error signing in with Apple: " : "Error signing in with Google: ";
  if (!options_.provider_tokens)
    return Error{"auth/operation-not-allowed", "Sign-in with Google or Apple is not set up on this machine."};
  const ProviderConfig config = options_.provider_config ? options_.provider_config() : ProviderConfig{};
  auto identity = options_.provider_tokens->identity(provider, id_token, config, nonce);
  if (!identity) {
    log::warn(failure + identity.error().message);
    return identity.error();
  }
  auto user = options_.auth->sign_in_with_provider(identity.value());
  if (!user) {
    log::warn(failure + user.error().code);
    return user.error();
  }
  signed_in(user.value());
  return user;
}

void AccountService::sign_out() {
  const auto uid = signed_in_uid();
  options_.auth->sign_out();
  clear_signed_in_state(uid);
}

Status AccountService::send_password_reset(const std::string& email) {
  auto status = options_.auth->send_password_reset(email);
  if (!status.ok()) log::warn("Error sending password reset: " + status.error().code);
  return status;
}

Result<AuthUser> AccountService::confirm_password_reset(const std::string& email, const std::string& code,
                                                        const std::string& password) {
  auto user = options_.auth->confirm_password_reset(email, code, password);
  if (!user) return user.error();
  signed_in(user.value());
  return user;
}

Result<DeletedAccount> AccountService::delete_account() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.functions) return classify_delete_account_error(Error{"unavailable", ""});
  auto answer = options_.functions->call(store::Caller::learner(*uid), "deleteUserAccount", Json::object());
  if (!answer) return classify_delete_account_error(answer.error());
  // The sign-in record is gone with the account; what remains is this machine's state.
  options_.auth->sign_out();
  clear_signed_in_state(uid);
  const Json summary = answer.value().value("summary", Json::object());
  DeletedAccount deleted;
  for (const auto& path : summary.value("firestoreTargets", Json::array())) deleted.firestore_targets.push_back(path);
  for (const auto& prefix : summary.value("storagePrefixes", Json::array())) deleted.storage_prefixes.push_back(prefix);
  return deleted;
}

// ---------------------------------------------------------------- profile

AccountService::HeldAccount AccountService::held_account() const {
  std::lock_guard lock(mutex_);
  return {held_.user, held_.profile, held_.generation};
}

Result<Json> AccountService::update_user_profile(const ProfileEdit& edit) {
  const Json changes = encode(edit);
  LOMARU_TRY(validate_profile_changes(changes));
  return change_profile(changes);
}

Result<AccountSnapshot> AccountService::reload_profile() {
  std::optional<AuthUser> user;
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    user = held_.user;
    generation = held_.generation;
    held_.profile_load_error = false;
    ++held_.revision;
  }
  if (!user) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  const auto cached = cached_profile(user->uid);
  auto read = options_.profiles->get_user_profile(store::Caller::learner(user->uid), user->uid);
  if (!read) {
    if (store::CloudStore::is_offline_like(read.error()) && cached) {
      publish_profile(generation, cached, true);
      return snapshot();
    }
    log::error("Failed to reload user profile: " + read.error().message);
    {
      std::lock_guard lock(mutex_);
      if (generation == held_.generation) {
        held_.profile_load_error = true;
        ++held_.revision;
      }
    }
    emit_state();
    return read.error();
  }
  if (read.value()) {
    publish_profile(generation, read.value(), false);
  } else if (cached) {
    publish_profile(generation, cached, !options_.profiles->cloud().server_reachable());
  } else if (!options_.profiles->cloud().server_reachable()) {
    return Error{"unavailable", "User profile is not available offline yet."};
  } else {
    publish_profile(generation, std::nullopt, false);
  }
  return snapshot();
}

std::optional<Json> AccountService::device_info() const {
  Json info = Json::object();
  info["platform"] = "desktop";
  utsname name{};
  if (::uname(&name) == 0) {
    info["operatingSystem"] = name.sysname;
    info["osVersion"] = name.release;
    info["model"] = name.machine;
  }
  info["isVirtual"] = false;
  if (!options_.app_version.empty()) info["appVersion"] = options_.app_version;
  std::string language = "en";
  if (options_.settings)
    if (auto code = options_.settings->read_text(app::settings_keys::kLanguageCode); code && !code->empty())
      language = *code;
  info["appLanguage"] = language;
  return info;
}

Result<Json> AccountService::complete_onboarding(const planning::OnboardingAnswers& answers) {
  auto [user, held_profile, generation] = held_account();
  if (!user) return no_account();
  if (store_error_) return *store_error_;
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  const planning::PlanSource source = planning::plan_source_of(answers);
  const planning::OnboardingPlan plan =
      planning::onboarding_plan_summary(source, planning::local_weekday(now()));
  const Json fields = onboarding_profile_fields(answers, user->display_name, plan);
  LOMARU_TRY(validate_profile_changes(fields));
  const store::Caller caller = store::Caller::learner(user->uid);
  LOMARU_TRY_ASSIGN(auto existing, options_.profiles->get_user_profile(caller, user->uid));
  {
    std::lock_guard lock(mutex_);
    ++held_.writes;
  }
  Json profile;
  if (existing) {
    // A returning learner keeps what his profile holds; the answers fill only the gaps.
    LOMARU_TRY_ASSIGN(profile, options_.profiles->update_user_profile(caller, user->uid,
                                                                      missing_onboarding_fields(*existing, fields)));
  } else {
    const Json module_fields = options_.modules ? options_.modules->new_profile_fields(now()) : Json::object();
    LOMARU_TRY_ASSIGN(profile, options_.profiles->create_user_profile(
                                   caller, AccountIdentity{user->uid, user->email, user->display_name, user->photo_url},
                                   fields, module_fields, device_info()));
  }
  publish_profile(generation, profile, false);
  return profile;
}

Result<std::optional<PublicProfileView>> AccountService::public_profile(const std::string& uid) {
  const auto me = signed_in_uid();
  if (!me) return no_account();
  if (!options_.profiles) return std::optional<PublicProfileView>();
  LOMARU_TRY_ASSIGN(auto read, options_.profiles->get_public_user_profile(store::Caller::learner(*me), uid));
  if (!read) return std::optional<PublicProfileView>();
  return std::optional<PublicProfileView>(PublicProfileView{JsonObject{*read}, profile_view(*read)});
}

// Writes a change set and holds the stored result; the write compares with
// the stored document, so equal values write nothing and a success is stored.
Result<Json> AccountService::change_profile(const Json& changes) {
  auto [user, base, generation] = held_account();
  if (!user) return no_account();
  if (store_error_) return *store_error_;
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  {
    std::lock_guard lock(mutex_);
    ++held_.writes;
  }
  auto stored = options_.profiles->update_user_profile(store::Caller::learner(user->uid), user->uid, changes);
  if (!stored) {
    log::error("Error updating profile: " + stored.error().message);
    return stored.error();
  }
  publish_profile(generation, stored.value(), false);
  return stored;
}

Result<Json> AccountService::upload_avatar(const std::string& bytes, const std::string& file_name,
                                           const std::string& media_type) {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Photos cannot be stored without a data folder."};
  LOMARU_TRY_ASSIGN(const std::string url, options_.profiles->store_avatar(*uid, bytes, file_name, media_type));
  return change_profile({{"customPhotoURL", url}, {"fallbackAvatar", url}});
}

Result<Json> AccountService::remove_custom_avatar() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  std::optional<Json> base;
  {
    std::lock_guard lock(mutex_);
    base = held_.profile;
  }
  const std::string photo =
      base && base->contains("customPhotoURL") && (*base)["customPhotoURL"].is_string() ? (*base)["customPhotoURL"].get<std::string>() : "";
  if (photo.empty()) return Error{"not-found", "There is no uploaded photo to remove."};
  LOMARU_TRY(options_.profiles->remove_avatar(*uid, photo));
  Json changes = {{"customPhotoURL", nullptr}};
  if (base->value("fallbackAvatar", Json()) == Json(photo)) changes["fallbackAvatar"] = nullptr;
  return change_profile(changes);
}

Result<Json> AccountService::choose_avatar(const std::string& source) {
  std::optional<Json> base;
  {
    std::lock_guard lock(mutex_);
    base = held_.profile;
  }
  if (!base) return signed_in_uid() ? Error{"not-found", "There is no profile to change yet."} : no_account();
  for (const auto& choice : avatar_choices(*base, seasonal()))
    if (choice.source == source) return change_profile({{"fallbackAvatar", source}});
  return Error{"invalid-argument", "That picture is not one of the avatars you can choose."};
}

Result<DataExport> AccountService::export_data() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Nothing is stored without a data folder."};
  auto profile = options_.profiles->get_user_profile(store::Caller::learner(*uid), *uid);
  if (!profile) {
    log::error("Failed to download user data: " + profile.error().message);
    return profile.error();
  }
  if (!profile.value()) return Error{"not-found", "There is no profile to export yet."};
  Json parts = Json::object();
  if (options_.modules) {
    auto exported =
        options_.modules->export_data({options_.profiles->cloud(), nullptr, *uid, *profile.value()});
    if (!exported) {
      log::error("Failed to download user data: " + exported.error().message);
      return exported.error();
    }
    parts = std::move(exported).value();
  }
  std::map<std::string, std::optional<std::string>> preferences;
  for (const char* key : kExportedSettings)
    preferences[key] = options_.settings ? options_.settings->read_text(key) : std::nullopt;
  const Json record = build_export_record(*profile.value(), parts, preferences, now());
  return DataExport{export_file_name(export_name_of(*profile.value()), now()), record.dump(2)};
}

// ---------------------------------------------------------------- server function

Status define_delete_user_account(store::ServerFunctions& functions, std::shared_ptr<store::CloudStore> cloud,
                                  std::shared_ptr<store::BlobStore> blobs, std::shared_ptr<AuthService> auth,
                                  const store::Modules& modules) {
  return functions.define("deleteUserAccount", [cloud, blobs, auth, &modules](const store::Caller& caller,
                                                                              const Json&) -> Result<Json> {
    if (!caller.signed_in()) return Error{"unauthenticated", "You must be signed in to delete your account."};
    if (!store::validate_document_path("users/" + caller.uid).ok())
      return Error{"invalid-argument", "The account id is not valid."};
    auto erased = modules.erase({*cloud, blobs.get(), caller.uid, Json(nullptr)});
    if (!erased) {
      log::error("deleteUserAccount failed: " + erased.error().message);
      return erased.error();
    }
    if (auto status = auth->delete_account(caller.uid); !status.ok()) {
      log::error("deleteUserAccount could not remove the sign-in record: " + status.error().message);
      return Error{delete_account_errors::kPartialDeletion,
                   "Account deletion only partially completed. Please try again or contact support."};
    }
    return Json{{"summary",
                 {{"firestoreTargets", erased.value().documents}, {"storagePrefixes", erased.value().blob_prefixes}}}};
  });
}

}  // namespace lomaru::accounts
