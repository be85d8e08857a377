#pragma once
// The profile documents users/{uid} and public_profiles/{uid} over CloudStore:
// reading with a retry and a cache fall-back, creating, updating with the
// public mirror, and the stored profile photo. Safe to use from any thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/blob_store.h"
#include "core/store/cloud_store.h"
#include "core/store/server_functions.h"
#include "core/accounts/user_profile.h"
#include "core/base/clock.h"
#include "core/base/scheduler.h"

namespace lomaru::accounts {

inline constexpr int64_t kProfileReadRetryDelayMs = 350;
// A profile write is one learner's: contention is brief, so it may try often.
inline constexpr int kProfileWriteAttempts = 30;

struct UserProfileServiceOptions {
  std::shared_ptr<store::CloudStore> cloud;
  std::shared_ptr<store::BlobStore> blobs;  // null: photos cannot be stored
  const Clock* clock = nullptr;      // the system clock when null
  Scheduler* scheduler = nullptr;    // waits between retries; none: retries at once
};

class UserProfileService {
 public:
  explicit UserProfileService(UserProfileServiceOptions options);

  // The profile, or nothing when the document does not exist. A failed server
  // read is retried once after 350 ms and then answered from the local cache.
  Result<std::optional<Json>> get_user_profile(const store::Caller& caller, const std::string& uid);
  // The coerced public profile, or nothing.
  Result<std::optional<Json>> get_public_user_profile(const store::Caller& caller, const std::string& uid);

  // Writes both documents at once (replacing any earlier content); returns
  // the profile written. `module_fields` are the modules' starting fields.
  Result<Json> create_user_profile(const store::Caller& caller, const AccountIdentity& account, const Json& fields,
                                   const Json& module_fields, const std::optional<Json>& device_info);
  // Applies `changes` to users/{uid} (profile_field_updates) and mirrors the
  // public fields to public_profiles/{uid}, in one transaction that compares
  // with the stored document: nothing is written when nothing would change.
  // Returns the stored profile after the change.
  Result<Json> update_user_profile(const store::Caller& caller, const std::string& uid, const Json& changes);
  // Stores an uploaded photo at profile-photos/<uid>/avatar.<ext> and returns its address.
  Result<std::string> store_avatar(const std::string& uid, std::string_view bytes, std::string_view file_name,
                                   std::string_view media_type);
  // Deletes the stored photo named by its address (only the account's own photos).
  Status remove_avatar(const std::string& uid, const std::string& url);

  store::CloudStore& cloud() { return *options_.cloud; }
  int64_t now() const;

 private:
  Result<std::optional<Json>> read_profile_document(const store::Caller& caller, const std::string& path,
                                                    const std::string& scope);
  void wait_before_retry() const;

  UserProfileServiceOptions options_;
};

}  // namespace lomaru::accounts
