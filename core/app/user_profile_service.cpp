#include "core/app/user_profile_service.h"

#include <algorithm>
#include <set>
#include <thread>

#include "core/app/avatar.h"
#include "core/app/export.h"
#include "core/app/public_profile.h"
#include "core/base/log.h"

namespace lomaru::app {

namespace fs = std::filesystem;

UserProfileService::UserProfileService(UserProfileServiceOptions options) : options_(std::move(options)) {}

int64_t UserProfileService::now() const {
  return options_.clock ? options_.clock->now_ms() : system_clock().now_ms();
}

void UserProfileService::wait(std::chrono::milliseconds delay) const {
  if (options_.sleep) options_.sleep(delay);
  else std::this_thread::sleep_for(delay);
}

// ---------------------------------------------------------------- reads

Result<std::optional<Json>> UserProfileService::read_profile_document(const Caller& caller, const std::string& path,
                                                                      const std::string& scope) {
  CloudStore& cloud = *options_.cloud;
  return cloud.with_read_scope(scope, [&]() -> Result<std::optional<Json>> {
    auto snapshot = cloud.read_document_server_first(caller, path);
    if (!snapshot) {
      log::warn("Server profile read failed, retrying before cache fallback: " + snapshot.error().message);
      wait(kProfileRetryDelay);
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

Result<std::optional<Json>> UserProfileService::get_user_profile(const Caller& caller, const std::string& uid) {
  return read_profile_document(caller, std::string(kUsersCollection) + "/" + uid, "profile/load");
}

Result<std::optional<Json>> UserProfileService::get_public_user_profile(const Caller& caller, const std::string& uid) {
  auto data = read_profile_document(caller, std::string(kPublicProfilesCollection) + "/" + uid, "profile/public_load");
  if (!data) return data.error();
  if (!data.value()) return std::optional<Json>();
  return std::optional<Json>(public_profile_from_doc(uid, *data.value()));
}

// ---------------------------------------------------------------- writes

Result<Json> UserProfileService::create_user_profile(const Caller& caller, const AccountIdentity& account,
                                                     const Json& fields, const std::optional<Json>& device_info) {
  if (!fields.is_object()) return Error{"invalid-argument", "The profile fields must be a record of fields."};
  Json checked = fields;
  for (const char* fixed : {"uid", "email", "displayName", "photoURL"}) checked.erase(fixed);
  if (auto status = validate_profile_changes(checked); !status.ok()) return status.error();
  Json document = build_new_user_profile(account, fields, local_date_of(now()), device_info);
  WriteBatch batch;
  batch.set(std::string(kUsersCollection) + "/" + account.uid, document);
  batch.set(std::string(kPublicProfilesCollection) + "/" + account.uid, to_public_profile(document));
  if (auto status = options_.cloud->commit(caller, batch); !status.ok()) return status.error();
  return document;
}

Status UserProfileService::update_user_profile(const Caller& caller, const std::string& uid, const Json& changes) {
  if (!changes.is_object()) return Error{"invalid-argument", "The profile changes must be a record of fields."};
  FieldUpdates updates;
  for (const auto& [key, value] : changes.items()) {
    // A plain key is one field stored whole; a dotted key addresses one entry of a map.
    FieldPath path = key.find('.') == std::string::npos ? FieldPath::of({key}) : FieldPath(key);
    if (auto status = path.check(); !status.ok()) return status;
    updates.emplace_back(std::move(path), value);
  }
  if (updates.empty()) return ok_status();
  WriteBatch batch;
  batch.update(std::string(kUsersCollection) + "/" + uid, std::move(updates));
  if (auto patch = public_profile_patch(uid, changes))
    batch.set(std::string(kPublicProfilesCollection) + "/" + uid, *patch, SetOptions{true});
  return options_.cloud->commit(caller, batch);
}

Status UserProfileService::save_review_entry(const Caller& caller, const std::string& uid, const std::string& word,
                                             const Json& entry) {
  FieldUpdates updates;
  updates.emplace_back(FieldPath::of({"reviewSchedule", word}), entry);
  return options_.cloud->update(caller, std::string(kUsersCollection) + "/" + uid, std::move(updates));
}

// ---------------------------------------------------------------- photos

Result<std::string> UserProfileService::store_avatar(const std::string& uid, std::string_view bytes,
                                                     std::string_view file_name, std::string_view media_type) {
  if (!options_.blobs) return Error{"unavailable", "Photos cannot be stored without a data folder."};
  if (auto status = check_avatar_upload(bytes, media_type); !status.ok()) return status.error();
  const std::string path = avatar_object_path(uid, file_name, media_type);
  BlobMetadata metadata;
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

// ---------------------------------------------------------------- export

Result<std::optional<Json>> UserProfileService::export_user_data(
    const Caller& caller, const std::string& uid, const std::map<std::string, std::optional<std::string>>& preferences) {
  auto profile = get_user_profile(caller, uid);
  if (!profile) return profile.error();
  if (!profile.value()) return std::optional<Json>();

  ExportCollections collections;
  const std::pair<const char*, Json*> targets[] = {
      {"custom_words", &collections.custom_words},         {"custom_lessons", &collections.custom_lessons},
      {"speeches", &collections.speeches},                 {"reading_sessions", &collections.reading_sessions},
      {"culture_view_sessions", &collections.culture_sessions}};
  for (const auto& [collection, target] : targets) {
    const std::string field = std::string(collection) == "culture_view_sessions" ? "userId" : "uid";
    // The learner's own documents, read as the program: some of these
    // collections are not open to the page.
    auto result = options_.cloud->read_query(Caller::system(),
                                             Query::collection_of(collection).where(FieldPath(field), Operator::Equal, uid));
    if (!result) {
      log::error(std::string("Could not export ") + collection);
      log::error("Failed to export user data: " + result.error().message);
      return result.error();
    }
    for (const auto& document : result.value().documents) {
      Json item = document.data;
      item["id"] = document.id();
      target->push_back(std::move(item));
    }
  }
  return std::optional<Json>(build_export_record(*profile.value(), collections, preferences, now()));
}

// ---------------------------------------------------------------- account deletion

const std::vector<OwnedCollection>& owned_collections() {
  static const std::vector<OwnedCollection> collections = [] {
    std::vector<OwnedCollection> list;
    const char* names[] = {"custom_words",        "custom_lessons",          "speeches",
                           "speech_sessions",     "stories",                 "reading_sessions",
                           "reading_stats",       "custom_story_scenarios",  "pending_culture_submissions",
                           "culture_view_sessions", "interaction_logs",      "daily_plan_completions",
                           "user_blocks",         "user_reports",            "challenges",
                           "chat_messages",       "shame_wall"};
    const char* fields[] = {"uid", "userId", "user_id", "creatorUid", "blockerUid", "reporterUid"};
    for (const char* name : names)
      for (const char* field : fields) list.push_back({name, field});
    return list;
  }();
  return collections;
}

const std::vector<std::string>& user_sub_collections() {
  static const std::vector<std::string> names = {"notificationTokens", "cultureLikes", "toolProgress",
                                                 "writingAttempts"};
  return names;
}

const std::vector<std::string>& owned_blob_prefixes() {
  static const std::vector<std::string> prefixes = {"profile-photos", "speech-recordings", "writing-attempts",
                                                    "conversation-audio", "story-audio"};
  return prefixes;
}

Result<Json> delete_user_account_data(CloudStore& cloud, BlobStore* blobs, const std::string& uid) {
  if (uid.empty() || validate_document_path("users/" + uid).ok() == false)
    return Error{"invalid-argument", "The account id is not valid."};
  const Caller system = Caller::system();
  std::set<std::string> paths;
  auto collect = [&](const Query& query) -> Status {
    auto result = cloud.read_query(system, query);
    if (!result) return result.error();
    for (const auto& document : result.value().documents) paths.insert(document.path);
    return ok_status();
  };
  for (const auto& name : user_sub_collections())
    if (auto s = collect(Query::collection_of("users/" + uid + "/" + name)); !s.ok()) return s.error();
  for (const auto& owned : owned_collections())
    if (auto s = collect(Query::collection_of(owned.collection).where(FieldPath(owned.owner_field), Operator::Equal, uid));
        !s.ok())
      return s.error();
  for (const char* collection : {"users", "public_profiles", "reading_stats"}) {
    const std::string path = std::string(collection) + "/" + uid;
    auto snapshot = cloud.read_document(system, path);
    if (!snapshot) return snapshot.error();
    if (snapshot.value().exists) paths.insert(path);
  }

  // Removed in batches; the profile itself goes last, so a partial failure
  // leaves an account that can try again.
  std::vector<std::string> ordered(paths.begin(), paths.end());
  std::stable_partition(ordered.begin(), ordered.end(), [&](const std::string& p) { return p != "users/" + uid; });
  Json removed = Json::array();
  constexpr size_t kBatch = 400;
  for (size_t start = 0; start < ordered.size(); start += kBatch) {
    WriteBatch batch;
    for (size_t i = start; i < std::min(ordered.size(), start + kBatch); ++i) batch.remove(ordered[i]);
    if (auto status = cloud.commit(system, batch); !status.ok()) {
      Error error = status.error();
      if (!removed.empty()) error.code = "partial-account-deletion";
      return error;
    }
    for (size_t i = start; i < std::min(ordered.size(), start + kBatch); ++i) removed.push_back(ordered[i]);
  }

  Json prefixes = Json::array();
  if (blobs) {
    for (const auto& prefix : owned_blob_prefixes()) {
      const std::string folder = prefix + "/" + uid;
      const fs::path directory = blobs->file_of(folder);
      std::error_code ec;
      if (!fs::is_directory(directory, ec)) continue;
      std::vector<std::string> objects;
      for (auto it = fs::recursive_directory_iterator(directory, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->is_regular_file(ec)) objects.push_back(folder + "/" + fs::relative(it->path(), directory, ec).generic_string());
      for (const auto& object : objects) {
        auto status = blobs->remove(object);
        if (!status.ok() && status.error().code != "not-found")
          return Error{"partial-account-deletion", "Account deletion only partially completed: " + status.error().message};
      }
      // The emptied folders go too: their names hold the account id.
      fs::remove_all(directory, ec);
      fs::remove_all(blobs->file_of(prefix).parent_path().parent_path() / "meta" / prefix / uid, ec);
      prefixes.push_back(folder + "/");
    }
  }
  return Json{{"summary", {{"firestoreTargets", removed}, {"storagePrefixes", prefixes}}}};
}

}  // namespace lomaru::app
