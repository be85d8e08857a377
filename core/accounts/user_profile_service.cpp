#include "core/accounts/user_profile_service.h"

#include <algorithm>
#include <set>

#include "core/accounts/avatar.h"
#include "core/accounts/public_profile.h"
#include "core/base/log.h"

namespace lomaru::accounts {

namespace fs = std::filesystem;

UserProfileService::UserProfileService(UserProfileServiceOptions options) : options_(std::move(options)) {}

int64_t UserProfileService::now() const {
  return options_.clock ? options_.clock->now_ms() : system_clock().now_ms();
}

void UserProfileService::wait_before_retry() const {
  if (options_.scheduler) options_.scheduler->after(kProfileReadRetryDelayMs).wait();
}

// ---------------------------------------------------------------- reads

Result<std::optional<Json>> UserProfileService::read_profile_document(const store::Caller& caller, const std::string& path,
                                                                      const std::string& scope) {
  store::CloudStore& cloud = *options_.cloud;
  return cloud.with_read_scope(scope, [&]() -> Result<std::optional<Json>> {
    auto snapshot = cloud.read_document_server_first(caller, path);
    if (!snapshot) {
      log::warn("Server profile read failed, retrying before cache fallback: " + snapshot.error().message);
      wait_before_retry();
      snapshot = cloud.read_document_server_first(caller, path);
    }
    if (!snapshot) {
      log::warn("Falling back to cached profile read: " + snapshot.error().message);
      snapshot = cloud.read_document(caller, path);
      if (!snapshot) return snapshot.error();
      if (snapshot.value().from_cache && cloud.server_reachable())
        log::warn("Profile fallback used cached data while online. Data may be stale until the next successful "
                  "server sync.");
    }
    if (!snapshot.value().exists) return std::optional<Json>();
    return std::optional<Json>(snapshot.value().data);
  });
}

Result<std::optional<Json>> UserProfileService::get_user_profile(const store::Caller& caller, const std::string& uid) {
  return read_profile_document(caller, std::string(kUsersCollection) + "/" + uid, "profile/load");
}

Result<std::optional<Json>> UserProfileService::get_public_user_profile(const store::Caller& caller, const std::string& uid) {
  auto data = read_profile_document(caller, std::string(kPublicProfilesCollection) + "/" + uid, "profile/public_load");
  if (!data) return data.error();
  if (!data.value()) return std::optional<Json>();
  return std::optional<Json>(public_profile_from_doc(uid, *data.value()));
}

// ---------------------------------------------------------------- writes

Result<Json> UserProfileService::create_user_profile(const store::Caller& caller, const AccountIdentity& account,
                                                     const Json& fields, const Json& module_fields,
                                                     const std::optional<Json>& device_info) {
  if (!fields.is_object()) return Error{"invalid-argument", "The profile fields must be a record of fields."};
  Json checked = fields;
  for (const char* fixed : {"uid", "email", "displayName", "photoURL"}) checked.erase(fixed);
  if (auto status = validate_profile_changes(checked); !status.ok()) return status.error();
  Json document = build_new_user_profile(account, fields, module_fields, device_info);
  store::WriteBatch batch;
  batch.set(std::string(kUsersCollection) + "/" + account.uid, document);
  batch.set(std::string(kPublicProfilesCollection) + "/" + account.uid, to_public_profile(document));
  if (auto status = options_.cloud->commit(caller, batch); !status.ok()) return status.error();
  return document;
}

Result<Json> UserProfileService::update_user_profile(const store::Caller& caller, const std::string& uid,
                                                     const Json& changes) {
  if (!changes.is_object()) return Error{"invalid-argument", "The profile changes must be a record of fields."};
  store::FieldUpdates updates;
  for (auto& [path, value] : profile_field_updates(changes)) {
    if (auto status = path.check(); !status.ok()) return status.error();
    updates.emplace_back(std::move(path), std::move(value));
  }
  const std::string user_path = std::string(kUsersCollection) + "/" + uid;
  const auto patch = public_profile_patch(uid, changes);
  // Compared with the stored document inside the transaction: an answer of
  // success always means the values are stored, whatever another writer did.
  return options_.cloud->run_transaction(caller, [&](store::Transaction& tx) -> Result<Json> {
    LOMARU_TRY_ASSIGN(const auto stored, tx.get(user_path));
    if (!stored.exists) return Error{"not-found", "There is no profile to change yet."};
    Json after = merge_profile_changes(stored.data, changes);
    if (after == stored.data) return after;
    tx.update(user_path, updates);
    if (patch) tx.set(std::string(kPublicProfilesCollection) + "/" + uid, *patch, store::SetOptions{true});
    return after;
  }, store::TransactionOptions{kProfileWriteAttempts});
}

// ---------------------------------------------------------------- photos

Result<std::string> UserProfileService::store_avatar(const std::string& uid, std::string_view bytes,
                                                     std::string_view file_name, std::string_view media_type) {
  if (!options_.blobs) return Error{"unavailable", "Photos cannot be stored without a data folder."};
  if (auto status = check_avatar_upload(bytes, media_type); !status.ok()) return status.error();
  const std::string path = avatar_object_path(uid, file_name, media_type);
  store::BlobMetadata metadata;
  metadata.content_type = std::string(media_type);
  if (auto status = options_.blobs->put(path, bytes, metadata); !status.ok()) return status.error();
  auto url = options_.blobs->download_url(path);
  if (!url) return url.error();
  // A new upload to the same object gets a new address, so no stale picture is shown.
  return url.value() + "?v=" + std::to_string(now());
}

Status UserProfileService::remove_avatar(const std::string& uid, const std::string& url) {
  auto path = avatar_object_of_url(url);
  if (!path) return path.error();
  if (!path.value().starts_with("profile-photos/" + uid + "/"))
    return Error{"permission-denied", "Only your own profile photo can be removed."};
  if (!options_.blobs) return Error{"unavailable", "Photos cannot be stored without a data folder."};
  auto status = options_.blobs->remove(path.value());
  // A photo that is already gone is what was asked for.
  if (!status.ok() && status.error().code != "not-found") return status;
  return ok_status();
}

}  // namespace lomaru::accounts
