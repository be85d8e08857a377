#pragma once
// Learners' pictures: which one a profile shows, the addresses of the default
// avatars with their December set, and where an uploaded photo is stored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/user_profile.h"
#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::accounts {

// The version query of the default avatars' files.
inline constexpr const char* kAvatarVersion = "2026-09-10";
inline constexpr size_t kMaxAvatarBytes = 5242880;

// The December set is active from 15 to 25 December inclusive.
bool seasonal_avatars_active(const CivilDate& today);

// The seven default avatars of the active set, without version query.
std::vector<std::string> default_avatars(bool seasonal);

// The first non-empty of fallbackAvatar, customPhotoURL and photoURL.
std::optional<std::string> profile_avatar_source(const Json& profile);

// The address to display for an avatar source, or nothing when it names no
// picture (then screens show the first default avatar).
std::optional<std::string> resolved_avatar_url(std::string_view source, bool seasonal);

// The resolved avatar of a profile, else the first default avatar.
std::string profile_avatar_url(const Json& profile, bool seasonal);

// The pictures a learner may choose from: the uploaded photo, the sign-in
// photo and the default avatars, without duplicates, in that order.
struct AvatarChoice {
  std::string source;  // what fallbackAvatar is set to
  std::string url;     // what to display
  std::string kind;    // "custom", "account" or "default"
};
std::vector<AvatarChoice> avatar_choices(const Json& profile, bool seasonal);

// Where an uploaded photo of `uid` is stored: "profile-photos/<uid>/avatar.<ext>"
// with the file name's extension when it is jpg, jpeg (stored as jpg), png or
// webp, else one from the media type (png, webp), else jpg.
std::string avatar_object_path(const std::string& uid, std::string_view file_name, std::string_view media_type);

// Checks an uploaded photo: at most kMaxAvatarBytes, and bytes that are a
// PNG, JPEG, WebP or GIF picture of the declared image media type.
Status check_avatar_upload(std::string_view bytes, std::string_view media_type);

// The stored object of a photo address: after the bucket of a "gs://" address,
// or the decoded part after "/o/" of a download address.
Result<std::string> avatar_object_of_url(std::string_view url);

}  // namespace lomaru::accounts
