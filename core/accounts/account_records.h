#pragma once
// The records the account service hands to the page: the account snapshot
// every screen observes, what screens show of a profile, the profile editor's
// fields and the answers of the account operations.
#include <optional>
#include <string>
#include <vector>

#include "core/accounts/auth.h"
#include "core/accounts/user_profile.h"
#include "core/base/event_hub.h"
#include "core/base/record.h"

namespace lomaru::accounts {


struct AvatarChoiceView {
  std::string source;
  std::string url;
  std::string kind;
  bool current = false;
  LOMARU_RECORD(AvatarChoice, field("source", &AvatarChoiceView::source), field("url", &AvatarChoiceView::url),
                field("kind", &AvatarChoiceView::kind).one_of({"custom", "account", "default"}),
                field("current", &AvatarChoiceView::current))
};

// What screens show of a profile (names, avatar, choices, statistics).
struct ProfileView {
  std::string display_name;
  std::string first_name;
  std::optional<std::string> thai_name;
  std::string avatar_url;
  std::string fallback_avatar_url;
  std::vector<AvatarChoiceView> avatar_choices;
  bool has_custom_photo = false;
  std::string week_key;
  double weekly_points = 0;
  double current_streak = 0;
  double total_points = 0;
  LOMARU_RECORD(ProfileView, field("displayName", &ProfileView::display_name),
                field("firstName", &ProfileView::first_name), field("thaiName", &ProfileView::thai_name).or_null(),
                field("avatarUrl", &ProfileView::avatar_url),
                field("fallbackAvatarUrl", &ProfileView::fallback_avatar_url),
                field("avatarChoices", &ProfileView::avatar_choices),
                field("hasCustomPhoto", &ProfileView::has_custom_photo), field("weekKey", &ProfileView::week_key),
                field("weeklyPoints", &ProfileView::weekly_points),
                field("currentStreak", &ProfileView::current_streak), field("totalPoints", &ProfileView::total_points))
};

struct SignInMethods {
  bool password = true;
  bool google = false;
  bool apple = false;
  LOMARU_RECORD(SignInMethods, field("password", &SignInMethods::password), field("google", &SignInMethods::google),
                field("apple", &SignInMethods::apple))
};

// The state every screen observes. `revision` grows with every change, so a
// page keeps the newest snapshot whichever order they arrive in.
struct AccountSnapshot {
  std::optional<AuthUser> user;
  std::optional<JsonObject> user_profile;
  std::optional<ProfileView> profile_view;
  bool loading = true;
  bool profile_load_error = false;
  bool auth_hint = false;
  bool auth_init_error = false;
  bool password_reset_available = false;
  SignInMethods providers;
  // The hosted page of the browser sign-in, when Google or Apple is offered.
  std::optional<std::string> sign_in_page;
  // The learner's saved data could not be opened (a damaged or locked file):
  // the cached copy is shown read-only and nothing is written.
  bool data_unavailable = false;
  uint64_t revision = 0;
  LOMARU_RECORD(AccountSnapshot, field("user", &AccountSnapshot::user).or_null(),
                field("userProfile", &AccountSnapshot::user_profile).or_null(),
                field("profileView", &AccountSnapshot::profile_view).or_null(),
                field("loading", &AccountSnapshot::loading),
                field("profileLoadError", &AccountSnapshot::profile_load_error),
                field("authHint", &AccountSnapshot::auth_hint), field("authInitError", &AccountSnapshot::auth_init_error),
                field("passwordResetAvailable", &AccountSnapshot::password_reset_available),
                field("providers", &AccountSnapshot::providers),
                field("signInPage", &AccountSnapshot::sign_in_page).or_null(),
                field("dataUnavailable", &AccountSnapshot::data_unavailable),
                field("revision", &AccountSnapshot::revision).at_least(0))
};

// The fields the profile editor changes; nothing else of the profile can be
// changed through it. A field left out stays as it is; the story given as
// null is removed.
struct ProfileEdit {
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  std::optional<std::string> thai_first_name;
  std::optional<std::string> thai_last_name;
  std::optional<std::string> thai_name;
  std::optional<std::optional<std::string>> learner_personal_context;
  static constexpr size_t kNameBytes = kMaxNameLength * 4;
  static constexpr size_t kStoryBytes = kMaxStoryLength * 4;
  LOMARU_RECORD(ProfileEdit, field("firstName", &ProfileEdit::first_name).max_length(kNameBytes),
                field("lastName", &ProfileEdit::last_name).max_length(kNameBytes),
                field("thaiFirstName", &ProfileEdit::thai_first_name).max_length(kNameBytes),
                field("thaiLastName", &ProfileEdit::thai_last_name).max_length(kNameBytes),
                field("thaiName", &ProfileEdit::thai_name).max_length(2 * kNameBytes + 1),
                field("learnerPersonalContext", &ProfileEdit::learner_personal_context).max_length(kStoryBytes))
};

struct ProfileChanged {
  std::string uid;
  std::optional<JsonObject> profile;
  uint64_t revision = 0;
  LOMARU_RECORD(ProfileChanged, field("uid", &ProfileChanged::uid),
                field("profile", &ProfileChanged::profile).or_null(),
                field("revision", &ProfileChanged::revision).at_least(0))
};

struct PublicProfileView {
  JsonObject profile;
  ProfileView view;
  LOMARU_RECORD(PublicProfileView, field("profile", &PublicProfileView::profile),
                field("view", &PublicProfileView::view))
};

struct DeletedAccount {
  std::vector<std::string> firestore_targets;
  std::vector<std::string> storage_prefixes;
  LOMARU_RECORD(DeletedAccount, field("firestoreTargets", &DeletedAccount::firestore_targets),
                field("storagePrefixes", &DeletedAccount::storage_prefixes))
};

struct DataExport {
  std::string file_name;
  std::string text;
  LOMARU_RECORD(DataExport, field("fileName", &DataExport::file_name), field("text", &DataExport::text))
};

inline constexpr EventType<AccountSnapshot> kAuthStateEvent{"auth-state",
                                                            "The whole account state, after every change."};
inline constexpr EventType<ProfileChanged> kProfileChangedEvent{"profile-changed",
                                                                "The signed-in learner's profile as now held."};

}  // namespace lomaru::accounts
