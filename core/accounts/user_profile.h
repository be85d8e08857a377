#pragma once
// The learner's profile document users/{uid}: how a new one is built, how a
// change set is laid over the held copy, the names shown for a learner, the
// local cached copy and the checks on what a learner may type into it.
// Plain functions over JSON records; loading and storing live in
// user_profile_service.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/json.h"
#include "core/base/result.h"
#include "core/planning/learner_plan.h"
#include "core/store/document_model.h"

namespace lomaru::accounts {

inline constexpr const char* kUsersCollection = "users";
inline constexpr const char* kPublicProfilesCollection = "public_profiles";

// ---------------------------------------------------------------- names

struct LearnerNames {
  std::string first_name;
  std::string last_name;
  friend bool operator==(const LearnerNames&, const LearnerNames&) = default;
};

// The first word of an account's display name and the rest, split at blanks
// with empty words dropped.
LearnerNames names_from_display_name(std::string_view display_name);

std::string trim(std::string_view text);

// What screens show for a learner; `fallback` when the profile has no name.
std::string profile_display_name(const Json& profile, bool first_only, const std::string& fallback);
// The Thai name, or nothing.
std::optional<std::string> profile_thai_name(const Json& profile);

// ---------------------------------------------------------------- new profile

// What the sign-in method knows of the account.
struct AccountIdentity {
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> photo_url;
};

// The document a new learner starts with: the account's identity, the given
// fields, then the names, levels, goal and onboarding flag, and last the
// other modules' starting fields (the welcome grant, empty score maps), which
// always win over the given fields.
Json build_new_user_profile(const AccountIdentity& account, const Json& fields, const Json& module_fields,
                            const std::optional<Json>& device_info);

// The profile fields of finished onboarding: the names from the account's
// display name, the levels ("none" stored as "beginner"), the goal, the
// reminder choice, the onboarding flag, the raw choices, the plan summary and
// the learner's story when one was given.
Json onboarding_profile_fields(const planning::OnboardingAnswers& answers, const std::optional<std::string>& display_name,
                               const planning::OnboardingPlan& plan);

// The fields of `fields` that `profile` lacks or holds empty (text, map or
// list), plus the onboarding flag: what onboarding adds to an existing profile.
Json missing_onboarding_fields(const Json& profile, const Json& fields);

// ---------------------------------------------------------------- changes

// The maps weeklyPoints, testScores, reviewSchedule and
// conversationPracticeCounts, whose entries a change lays over the held ones.
bool is_entry_merged(std::string_view field);

// The field updates a change set makes: top-level fields replace, a score
// map's entries are each their own update, and a dotted key such as
// "weeklyPoints.2026-07" or "worksheetProgress.`1.0`" addresses one entry (one
// parser, the store's). The stored document and the held copy both apply
// exactly these, so they always agree.
std::vector<std::pair<store::FieldPath, Json>> profile_field_updates(const Json& changes);

// The profile after `changes` (profile_field_updates laid over `base`).
Json merge_profile_changes(const Json& base, const Json& changes);

// True when applying `changes` to `base` leaves it exactly as it was, so
// nothing needs writing.
bool profile_changes_are_noop(const Json& base, const Json& changes);

// The fields a learner types (names, Thai names, story) and the fields only
// the program sets are checked before any write; the first fault is an
// "invalid-argument" error naming the field.
inline constexpr size_t kMaxNameLength = 80;       // characters
inline constexpr size_t kMaxStoryLength = 4000;    // characters
Status validate_profile_changes(const Json& changes);

// Number of Unicode characters in UTF-8 text (bytes of broken sequences count one each).
size_t utf8_length(std::string_view text);

// ---------------------------------------------------------------- cached copy

// The local settings key of the cached profile of `uid`.
std::string profile_cache_key(const std::string& uid);
// The cached record: version 1, uid, savedAt and the whole profile.
Json profile_cache_record(const std::string& uid, const Json& profile, int64_t now_ms);

struct CachedProfile {
  std::optional<Json> profile;  // a valid cached profile of the uid
  bool rejected = false;        // something was stored but it is not a valid record of this uid
};
// Reads the stored text of the cache key for `uid`. Anything that is not a
// version 1 record of this uid whose profile has the same uid counts as no
// cache.
CachedProfile read_cached_profile(const std::optional<std::string>& stored, const std::string& uid);

}  // namespace lomaru::accounts
