#include "core/app/accounts.h"

#include <sys/utsname.h>

#include "core/app/avatar.h"
#include "core/app/export.h"
#include "core/app/public_profile.h"
#include "core/app/settings_keys.h"
#include "core/base/log.h"

namespace lomaru::app {

namespace {

Json optional_json(const std::optional<Json>& value) { return value ? *value : Json(nullptr); }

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

AccountService::AccountService(AccountServiceOptions options) : options_(std::move(options)) {}

AccountService::~AccountService() {
  stopping_ = true;
  std::vector<std::thread> loaders;
  {
    std::lock_guard lock(loaders_mutex_);
    loaders.swap(loaders_);
  }
  for (auto& loader : loaders)
    if (loader.joinable()) loader.join();
}

int64_t AccountService::now() const { return options_.clock ? options_.clock->now_ms() : system_clock().now_ms(); }

bool AccountService::seasonal() const { return seasonal_avatars_active(local_date_of(now())); }

// ---------------------------------------------------------------- state

Json AccountService::profile_view(const Json& profile) const {
  const bool december = seasonal();
  const std::string current = profile_avatar_source(profile).value_or("");
  Json choices = Json::array();
  bool marked = false;
  for (const auto& choice : avatar_choices(profile, december)) {
    const bool is_current = !marked && (choice.source == current || resolved_avatar_url(current, december) == choice.url);
    marked = marked || is_current;
    choices.push_back({{"source", choice.source}, {"url", choice.url}, {"kind", choice.kind}, {"current", is_current}});
  }
  // Without a current picture among them, the first default avatar is marked.
  if (!marked)
    for (auto& choice : choices)
      if (choice["kind"] == "default") {
        choice["current"] = true;
        break;
      }
  const std::string week = week_key(local_date_of(now()));
  Json weekly = 0;
  if (profile.contains("weeklyPoints") && profile["weeklyPoints"].is_object() &&
      profile["weeklyPoints"].contains(week) && profile["weeklyPoints"][week].is_number())
    weekly = profile["weeklyPoints"][week];
  auto number = [&](const char* field) {
    return profile.contains(field) && profile[field].is_number() ? profile[field] : Json(0);
  };
  const auto thai = profile_thai_name(profile);
  return Json{{"displayName", profile_display_name(profile, false, "")},
              {"firstName", profile_display_name(profile, true, "")},
              {"thaiName", thai ? Json(*thai) : Json(nullptr)},
              {"avatarUrl", profile_avatar_url(profile, december)},
              {"fallbackAvatarUrl", *resolved_avatar_url(default_avatars(december).front(), december)},
              {"avatarChoices", choices},
              {"hasCustomPhoto", profile.contains("customPhotoURL") && profile["customPhotoURL"].is_string() &&
                                     !profile["customPhotoURL"].get<std::string>().empty()},
              {"weekKey", week},
              {"weeklyPoints", weekly},
              {"currentStreak", number("currentStreak")},
              {"totalPoints", number("totalPoints")}};
}

Json AccountService::state_locked() const {
  Json state;
  state["user"] = held_.user ? auth_user_json(*held_.user) : Json(nullptr);
  state["userProfile"] = optional_json(held_.profile);
  state["profileView"] = held_.profile ? profile_view(*held_.profile) : Json(nullptr);
  state["loading"] = held_.loading;
  state["profileLoadError"] = held_.profile_load_error;
  state["authHint"] = held_.auth_hint;
  state["authInitError"] = held_.auth_init_error;
  return state;
}

Json AccountService::state() const {
  Json state;
  {
    std::lock_guard lock(mutex_);
    state = state_locked();
  }
  state["passwordResetAvailable"] = options_.auth && options_.auth->password_reset_available();
  const ProviderConfig providers = options_.provider_config ? options_.provider_config() : ProviderConfig{};
  const bool verifiable = options_.provider_tokens != nullptr;
  state["providers"] = {{"password", true},
                        {"google", verifiable && providers.google()},
                        {"apple", verifiable && providers.apple()}};
  state["signInPage"] = verifiable && (providers.google() || providers.apple()) ? Json(providers.sign_in_page) : Json(nullptr);
  return state;
}

std::optional<std::string> AccountService::signed_in_uid() const {
  std::lock_guard lock(mutex_);
  if (!held_.user) return std::nullopt;
  return held_.user->uid;
}

void AccountService::emit_state() {
  if (options_.emit) options_.emit(kAuthStateEvent, state());
}

// ---------------------------------------------------------------- start and sign-in

void AccountService::start() {
  const bool hint = options_.settings && options_.settings->read_flag(settings_keys::kAuthHint);
  {
    std::lock_guard lock(mutex_);
    held_.auth_hint = hint;
    held_.loading = true;
  }
  options_.auth->start();
  if (auto error = options_.auth->init_error()) {
    log::error("Failed to initialize authentication: " + error->message);
    std::lock_guard lock(mutex_);
    held_.auth_init_error = true;
    held_.loading = false;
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
    options_.settings->set_flag(settings_keys::kAuthHint);
    options_.settings->set_flag(settings_keys::kHasOpenedApp);
  }
  std::optional<Json> cached = cached_profile(user.uid);
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    generation = ++held_.generation;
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
  }
  emit_state();
  if (cached && options_.emit) options_.emit(kProfileChangedEvent, Json{{"uid", user.uid}, {"profile", *cached}});

  if (!options_.profiles) {
    std::lock_guard lock(mutex_);
    held_.loading = false;
    return;
  }
  if (!options_.load_in_background) {
    load_profile_of(user, generation, std::move(cached));
    return;
  }
  std::lock_guard lock(loaders_mutex_);
  if (stopping_) return;
  loaders_.emplace_back([this, user, generation, cached = std::move(cached)]() mutable {
    load_profile_of(user, generation, std::move(cached));
  });
}

void AccountService::load_profile_of(const AuthUser& user, uint64_t generation, std::optional<Json> cached) {
  bool fell_back = false;
  auto loaded = load_profile(user.uid, cached, fell_back);
  if (stopping_) return;
  if (loaded) {
    // Working from the cached copy because the documents could not be read is still a load error.
    publish_profile(generation, loaded.value(), fell_back);
    return;
  }
  log::error("Failed to load user profile: " + loaded.error().message);
  if (!cached && CloudStore::is_offline_like(loaded.error()))
    log::warn("User appears to be offline. Profile will load when connection is restored.");
  publish_profile(generation, cached, true);
}

Result<std::optional<Json>> AccountService::load_profile(const std::string& uid, const std::optional<Json>& cached,
                                                         bool& fell_back) {
  const Caller caller = Caller::learner(uid);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      if (options_.sleep) options_.sleep(kProfileRetryDelay);
      else std::this_thread::sleep_for(kProfileRetryDelay);
    }
    auto result = options_.profiles->get_user_profile(caller, uid);
    if (!result) {
      if (cached && CloudStore::is_offline_like(result.error())) {
        fell_back = true;
        return std::optional<Json>(cached);
      }
      return result.error();
    }
    if (result.value()) return result;
    if (!options_.profiles->cloud().server_reachable()) {
      fell_back = true;
      if (cached) return std::optional<Json>(cached);
      return Error{"unavailable", "User profile is not available offline yet."};
    }
  }
  // Still missing while online: the learner has no profile yet.
  return std::optional<Json>();
}

bool AccountService::publish_profile(uint64_t generation, std::optional<Json> profile, bool load_error) {
  std::string uid;
  {
    std::lock_guard lock(mutex_);
    if (generation != held_.generation || !held_.user) return false;
    uid = held_.user->uid;
    held_.profile = profile;
    held_.profile_load_error = load_error;
    held_.loading = false;
  }
  if (profile) write_cache(uid, *profile);
  emit_state();
  if (options_.emit) options_.emit(kProfileChangedEvent, Json{{"uid", uid}, {"profile", optional_json(profile)}});
  return true;
}

void AccountService::clear_signed_in_state(const std::optional<std::string>& uid) {
  if (options_.settings) {
    if (uid) options_.settings->remove(profile_cache_key(*uid));
    options_.settings->write_text(settings_keys::kAuthHint, "false");
  }
  {
    std::lock_guard lock(mutex_);
    ++held_.generation;
    held_.user.reset();
    held_.profile.reset();
    held_.profile_load_error = false;
    held_.auth_hint = false;
    held_.loading = false;
  }
  emit_state();
}

Result<Json> AccountService::sign_in(const std::string& email, const std::string& password) {
  auto user = options_.auth->sign_in(email, password);
  if (!user) {
    log::warn("Error signing in with email: " + user.error().code);
    return user.error();
  }
  signed_in(user.value());
  return auth_user_json(user.value());
}

Result<Json> AccountService::create_account(const std::string& email, const std::string& password) {
  auto user = options_.auth->create_account(email, password);
  if (!user) {
    log::warn("Error signing up with email: " + user.error().code);
    return user.error();
  }
  signed_in(user.value());
  return auth_user_json(user.value());
}

Result<Json> AccountService::sign_in_with_provider(const std::string& provider, const std::string& id_token,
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
  return auth_user_json(user.value());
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

Result<Json> AccountService::confirm_password_reset(const std::string& email, const std::string& code,
                                                    const std::string& password) {
  auto user = options_.auth->confirm_password_reset(email, code, password);
  if (!user) return user.error();
  signed_in(user.value());
  return auth_user_json(user.value());
}

Result<Json> AccountService::delete_account() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.functions) return classify_delete_account_error(Error{"unavailable", ""});
  auto answer = options_.functions->call(Caller::learner(*uid), "deleteUserAccount", Json::object());
  if (!answer) return classify_delete_account_error(answer.error());
  // The sign-in record is gone with the account; what remains is this machine's state.
  options_.auth->sign_out();
  clear_signed_in_state(uid);
  Json summary = answer.value().value("summary", Json::object());
  return Json{{"firestoreTargets", summary.value("firestoreTargets", Json::array())},
              {"storagePrefixes", summary.value("storagePrefixes", Json::array())}};
}

// ---------------------------------------------------------------- profile

AccountService::HeldAccount AccountService::held_account() const {
  std::lock_guard lock(mutex_);
  return {held_.user, held_.profile, held_.generation};
}

Result<Json> AccountService::update_user_profile(const Json& changes) {
  if (auto status = validate_profile_changes(changes); !status.ok()) return status.error();
  auto [user, base, generation] = held_account();
  if (!user) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  if (!base) {
    auto read = options_.profiles->get_user_profile(Caller::learner(user->uid), user->uid);
    if (!read) return read.error();
    base = read.value();
  }
  if (!base) return Error{"not-found", "There is no profile to change yet."};
  Json merged = merge_profile_changes(*base, changes);
  if (merged == *base) {
    publish_profile(generation, base, false);
    return *base;
  }
  if (auto status = options_.profiles->update_user_profile(Caller::learner(user->uid), user->uid, changes);
      !status.ok()) {
    log::error("Error updating profile: " + status.error().message);
    return status.error();
  }
  publish_profile(generation, merged, false);
  return merged;
}

Result<Json> AccountService::reload_profile() {
  std::optional<AuthUser> user;
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    user = held_.user;
    generation = held_.generation;
    held_.profile_load_error = false;
  }
  if (!user) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  const auto cached = cached_profile(user->uid);
  auto read = options_.profiles->get_user_profile(Caller::learner(user->uid), user->uid);
  if (!read) {
    if (CloudStore::is_offline_like(read.error()) && cached) {
      publish_profile(generation, cached, true);
      return state();
    }
    log::error("Failed to reload user profile: " + read.error().message);
    {
      std::lock_guard lock(mutex_);
      if (generation == held_.generation) held_.profile_load_error = true;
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
  return state();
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
    if (auto code = options_.settings->read_text(settings_keys::kLanguageCode); code && !code->empty()) language = *code;
  info["appLanguage"] = language;
  return info;
}

Result<Json> AccountService::create_onboarding_user_profile(const Json& fields) {
  if (!fields.is_object()) return Error{"invalid-argument", "The profile fields must be a record of fields."};
  Json checked = fields;
  for (const char* fixed : {"uid", "email", "displayName", "photoURL"}) checked.erase(fixed);
  if (auto status = validate_profile_changes(checked); !status.ok()) return status.error();
  auto [user, held_profile, generation] = held_account();
  if (!user) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Profiles cannot be stored without a data folder."};
  const Caller caller = Caller::learner(user->uid);
  auto existing = options_.profiles->get_user_profile(caller, user->uid);
  if (!existing) return existing.error();
  Json profile;
  if (existing.value()) {
    if (auto status = options_.profiles->update_user_profile(caller, user->uid, checked); !status.ok())
      return status.error();
    profile = *existing.value();
    for (const auto& [key, value] : checked.items()) profile[key] = value;
  } else {
    auto created = options_.profiles->create_user_profile(
        caller, AccountIdentity{user->uid, user->email, user->display_name, user->photo_url}, checked, device_info());
    if (!created) return created.error();
    profile = created.value();
  }
  publish_profile(generation, profile, false);
  return profile;
}

Status AccountService::save_flashcard_review_result(const Json& result) {
  const std::string word = result.value("word", std::string());
  const std::string lesson = result.value("lessonId", std::string());
  auto [user, base, generation] = held_account();
  if (!user || word.empty() || lesson.empty() || !options_.profiles) return ok_status();
  const Json entry = {{"lessonId", lesson}, {"streak", result.value("streak", Json(0))}, {"dueAt", result.value("dueAt", Json(nullptr))}};
  if (auto status = options_.profiles->save_review_entry(Caller::learner(user->uid), user->uid, word, entry);
      !status.ok())
    return status;
  if (base) {
    Json updated = *base;
    if (!updated["reviewSchedule"].is_object()) updated["reviewSchedule"] = Json::object();
    updated["reviewSchedule"][word] = entry;
    publish_profile(generation, updated, false);
  }
  return ok_status();
}

Result<Json> AccountService::public_profile(const std::string& uid) {
  const auto me = signed_in_uid();
  if (!me) return no_account();
  if (!options_.profiles) return Json(nullptr);
  auto read = options_.profiles->get_public_user_profile(Caller::learner(*me), uid);
  if (!read) return read.error();
  if (!read.value()) return Json(nullptr);
  return Json{{"profile", *read.value()}, {"view", profile_view(*read.value())}};
}

// Changes written straight to the documents (photo upload, removal and
// choice), then held and cached like any other change.
Result<Json> AccountService::change_profile_directly(const Json& changes) {
  auto [user, base, generation] = held_account();
  if (!user) return no_account();
  if (!base) return Error{"not-found", "There is no profile to change yet."};
  if (auto status = options_.profiles->update_user_profile(Caller::learner(user->uid), user->uid, changes);
      !status.ok())
    return status.error();
  Json merged = merge_profile_changes(*base, changes);
  publish_profile(generation, merged, false);
  return merged;
}

Result<Json> AccountService::upload_avatar(const std::string& bytes, const std::string& file_name,
                                           const std::string& media_type) {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Photos cannot be stored without a data folder."};
  auto url = options_.profiles->store_avatar(*uid, bytes, file_name, media_type);
  if (!url) return url.error();
  return change_profile_directly({{"customPhotoURL", url.value()}, {"fallbackAvatar", url.value()}});
}

Result<Json> AccountService::remove_custom_avatar() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  std::optional<Json> base;
  {
    std::lock_guard lock(mutex_);
    base = held_.profile;
  }
  const std::string photo = base ? base->value("customPhotoURL", Json("")).is_string()
                                       ? base->value("customPhotoURL", std::string())
                                       : std::string()
                                 : std::string();
  if (photo.empty()) return Error{"not-found", "There is no uploaded photo to remove."};
  if (auto status = options_.profiles->remove_avatar(*uid, photo); !status.ok()) return status.error();
  Json changes = {{"customPhotoURL", nullptr}};
  if (base->value("fallbackAvatar", Json()) == Json(photo)) changes["fallbackAvatar"] = nullptr;
  return change_profile_directly(changes);
}

Result<Json> AccountService::choose_avatar(const std::string& source) {
  std::optional<Json> base;
  {
    std::lock_guard lock(mutex_);
    base = held_.profile;
  }
  if (!base) return signed_in_uid() ? Error{"not-found", "There is no profile to change yet."} : no_account();
  for (const auto& choice : avatar_choices(*base, seasonal()))
    if (choice.source == source) return change_profile_directly({{"fallbackAvatar", source}});
  return Error{"invalid-argument", "That picture is not one of the avatars you can choose."};
}

Result<Json> AccountService::export_data() {
  const auto uid = signed_in_uid();
  if (!uid) return no_account();
  if (!options_.profiles) return Error{"unavailable", "Nothing is stored without a data folder."};
  std::map<std::string, std::optional<std::string>> preferences;
  for (const char* key : kExportedSettings)
    preferences[key] = options_.settings ? options_.settings->read_text(key) : std::nullopt;
  auto record = options_.profiles->export_user_data(Caller::learner(*uid), *uid, preferences);
  if (!record) {
    log::error("Failed to download user data: " + record.error().message);
    return record.error();
  }
  if (!record.value()) return Error{"not-found", "There is no profile to export yet."};
  const Json& profile = (*record.value())["accountData"];
  return Json{{"fileName", export_file_name(export_name_of(profile), now())}, {"text", record.value()->dump(2)}};
}

// ---------------------------------------------------------------- server function

Status define_delete_user_account(ServerFunctions& functions, std::shared_ptr<CloudStore> cloud,
                                  std::shared_ptr<BlobStore> blobs, std::shared_ptr<AuthService> auth) {
  return functions.define("deleteUserAccount", [cloud, blobs, auth](const Caller& caller, const Json&) -> Result<Json> {
    if (!caller.signed_in()) return Error{"unauthenticated", "You must be signed in to delete your account."};
    auto result = delete_user_account_data(*cloud, blobs.get(), caller.uid);
    if (!result) {
      log::error("deleteUserAccount failed: " + result.error().message);
      return result.error();
    }
    if (auto status = auth->delete_account(caller.uid); !status.ok()) {
      log::error("deleteUserAccount could not remove the sign-in record: " + status.error().message);
      return Error{delete_account_errors::kPartialDeletion,
                   "Account deletion only partially completed. Please try again or contact support."};
    }
    return result;
  });
}

}  // namespace lomaru::app
