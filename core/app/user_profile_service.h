#pragma once
// The profile documents users/{uid} and public_profiles/{uid} over CloudStore:
// reading with a retry and a cache fall-back, creating, updating with the
// public mirror, one review-schedule entry, the stored profile photo, the data
// export and the server function "deleteUserAccount" that removes everything
// of an account.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/blob_store.h"
#include "core/app/cloud_store.h"
#include "core/app/server_functions.h"
#include "core/app/user_profile.h"
#include "core/base/clock.h"

namespace lomaru::app {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kProfileRetryDelay{350};

struct UserProfileServiceOptions {
  std::shared_ptr<CloudStore> cloud;
  std::shared_ptr<BlobStore> blobs;  // null: photos cannot be stored
  const Clock* clock = nullptr;      // the system clock when null
  Sleeper sleep;                     // waits between retries; a real sleep when null
};

class UserProfileService {
 public:
  explicit UserProfileService(UserProfileServiceOptions options);

  // The profile, or nothing when the document does not exist. A failed server
  // read is retried once after 350 ms and then answered from the local cache.
  Result<std::optional<Json>> get_user_profile(const Caller& caller, const std::string& uid);
  // The coerced public profile, or nothing.
  Result<std::optional<Json>> get_public_user_profile(const Caller& caller, const std::string& uid);

  // Writes both documents at once (replacing any earlier content); returns the profile written.
  Result<Json> create_user_profile(const Caller& caller, const AccountIdentity& account, const Json& fields,
                                   const std::optional<Json>& device_info);
  // Updates users/{uid} with every top-level field of `changes` whole (dotted
  // keys address one entry) and mirrors public fields to public_profiles/{uid}.
  Status update_user_profile(const Caller& caller, const std::string& uid, const Json& changes);
  // Writes reviewSchedule[word] = entry, the word being one path segment whatever it holds.
  Status save_review_entry(const Caller& caller, const std::string& uid, const std::string& word, const Json& entry);

  // Stores an uploaded photo at profile-photos/<uid>/avatar.<ext> and returns its address.
  Result<std::string> store_avatar(const std::string& uid, std::string_view bytes, std::string_view file_name,
                                   std::string_view media_type);
  // Deletes the stored photo named by its address (only the account's own photos).
  Status remove_avatar(const std::string& uid, const std::string& url);

  // The export record, or nothing when there is no profile.
  Result<std::optional<Json>> export_user_data(const Caller& caller, const std::string& uid,
                                               const std::map<std::string, std::optional<std::string>>& preferences);

  CloudStore& cloud() { return *options_.cloud; }
  int64_t now() const;

 private:
  Result<std::optional<Json>> read_profile_document(const Caller& caller, const std::string& path,
                                                    const std::string& scope);
  void wait(std::chrono::milliseconds delay) const;

  UserProfileServiceOptions options_;
};

// The learner's documents outside users/{uid}: collection and the field that names the owner.
struct OwnedCollection {
  const char* collection;
  const char* owner_field;
};
const std::vector<OwnedCollection>& owned_collections();
// Sub-collections of users/{uid}.
const std::vector<std::string>& user_sub_collections();
// Folders of the blob store that hold one folder per account ("<prefix>/<uid>/...").
const std::vector<std::string>& owned_blob_prefixes();

// Removes every document and stored object of `uid` and reports what it
// removed: {summary: {firestoreTargets: [paths], storagePrefixes: [prefixes]}}.
Result<Json> delete_user_account_data(CloudStore& cloud, BlobStore* blobs, const std::string& uid);

}  // namespace lomaru::app
