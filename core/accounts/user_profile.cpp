#include "core/accounts/user_profile.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace lomaru::accounts {


// ---------------------------------------------------------------- names

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string text_field(const Json& profile, const char* name) {
  if (!profile.is_object()) return "";
  auto found = profile.find(name);
  if (found == profile.end() || !found->is_string()) return "";
  return found->get<std::string>();
}

std::string join_trimmed(const std::string& a, const std::string& b) { return trim(trim(a) + " " + trim(b)); }
}  // namespace

std::string trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

LearnerNames names_from_display_name(std::string_view display_name) {
  std::vector<std::string> words;
  std::string word;
  for (char c : display_name) {
    if (is_blank(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  LearnerNames names;
  if (words.empty()) return names;
  names.first_name = words.front();
  for (size_t i = 1; i < words.size(); ++i) {
    if (i > 1) names.last_name += ' ';
    names.last_name += words[i];
  }
  return names;
}

std::string profile_display_name(const Json& profile, bool first_only, const std::string& fallback) {
  const std::string first = trim(text_field(profile, "firstName"));
  const std::string last = trim(text_field(profile, "lastName"));
  if (first_only && !first.empty()) return first;
  if (!first.empty() || !last.empty()) return join_trimmed(first, last);
  const std::string display = trim(text_field(profile, "displayName"));
  if (!display.empty()) return display;
  return fallback;
}

std::optional<std::string> profile_thai_name(const Json& profile) {
  const std::string first = trim(text_field(profile, "thaiFirstName"));
  const std::string last = trim(text_field(profile, "thaiLastName"));
  if (!first.empty() || !last.empty()) return join_trimmed(first, last);
  const std::string whole = trim(text_field(profile, "thaiName"));
  if (!whole.empty()) return whole;
  return std::nullopt;
}

// ---------------------------------------------------------------- new profile

namespace {
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

std::string given_text(const Json& fields, const char* name) { return trim(text_field(fields, name)); }
}  // namespace

Json build_new_user_profile(const AccountIdentity& account, const Json& fields, const Json& module_fields,
                            const std::optional<Json>& device_info) {
  Json doc = Json::object();
  doc["uid"] = account.uid;
  doc["email"] = optional_text(account.email);
  doc["displayName"] = optional_text(account.display_name);
  doc["photoURL"] = optional_text(account.photo_url);
  if (device_info && device_info->is_object()) doc["deviceInfo"] = *device_info;
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) doc[key] = value;
  }
  // The account id is the document id whatever the fields say.
  doc["uid"] = account.uid;

  const LearnerNames from_account = names_from_display_name(account.display_name.value_or(""));
  const std::string first = given_text(fields, "firstName");
  const std::string last = given_text(fields, "lastName");
  doc["firstName"] = first.empty() ? from_account.first_name : first;
  doc["lastName"] = last.empty() ? from_account.last_name : last;
  const std::string thai_first = given_text(fields, "thaiFirstName");
  const std::string thai_last = given_text(fields, "thaiLastName");
  doc["thaiFirstName"] = thai_first;
  doc["thaiLastName"] = thai_last;
  doc["thaiName"] = join_trimmed(thai_first, thai_last);

  auto given_or = [&](const char* name, const char* fallback) {
    const std::string value = text_field(fields, name);
    return value.empty() ? std::string(fallback) : value;
  };
  doc["speakingLevel"] = given_or("speakingLevel", "beginner");
  doc["readingLevel"] = given_or("readingLevel", "beginner");
  doc["learningGoal"] = given_or("learningGoal", "personal");
  bool onboarded = false;
  if (fields.is_object() && fields.contains("hasCompletedOnboardingV2")) {
    const Json& flag = fields["hasCompletedOnboardingV2"];
    onboarded = flag.is_boolean() ? flag.get<bool>()
                : flag.is_number() ? flag.get<double>() != 0
                : flag.is_string() ? !flag.get<std::string>().empty()
                                   : !flag.is_null() && !flag.empty();
  }
  doc["hasCompletedOnboardingV2"] = onboarded;

  if (module_fields.is_object())
    for (const auto& [key, value] : module_fields.items()) doc[key] = value;
  return doc;
}

Json onboarding_profile_fields(const planning::OnboardingAnswers& answers, const std::optional<std::string>& display_name,
                               const planning::OnboardingPlan& plan) {
  const LearnerNames names = names_from_display_name(display_name.value_or(""));
  const auto level = [](const std::optional<std::string>& value) {
    return value && *value != "none" && !value->empty() ? *value : std::string("beginner");
  };
  const auto answer = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
  const bool reminders = answers.notifications_enabled.value_or(false);
  Json fields = {
      {"firstName", names.first_name},
      {"lastName", names.last_name},
      {"speakingLevel", level(answers.speaking_level)},
      {"readingLevel", level(answers.reading_level)},
      {"learningGoal", answers.learning_goal && !answers.learning_goal->empty() ? *answers.learning_goal : "personal"},
      {"notificationsEnabled", reminders},
      {"notificationPermissionStatus", reminders ? "prompt" : "unknown"},
      {"hasCompletedOnboardingV2", true},
      {"onboardingChoices",
       {{"reason", answer(answers.reason)},
        {"speakingLevel", answer(answers.speaking_level)},
        {"readingLevel", answer(answers.reading_level)},
        {"writingInterest", answer(answers.writing_interest)},
        {"learningGoal", answer(answers.learning_goal)},
        {"pace", answer(answers.pace)}}},
      {"onboardingPlan", encode(plan)},
  };
  const std::string context = trim(answers.learner_context.value_or(""));
  if (!context.empty()) fields["learnerPersonalContext"] = context;
  return fields;
}

Json missing_onboarding_fields(const Json& profile, const Json& fields) {
  Json missing = Json::object();
  for (const auto& [key, value] : fields.items()) {
    const auto held = profile.find(key);
    const bool empty = held == profile.end() || held->is_null() ||
                       (held->is_string() && trim(held->get<std::string>()).empty()) ||
                       ((held->is_object() || held->is_array()) && held->empty());
    if (empty) missing[key] = value;
  }
  missing["hasCompletedOnboardingV2"] = true;
  return missing;
}

// ---------------------------------------------------------------- changes

namespace {
constexpr std::array<const char*, 4> kEntryMergedMaps = {"weeklyPoints", "testScores", "reviewSchedule",
                                                         "conversationPracticeCounts"};

}  // namespace

bool is_entry_merged(std::string_view key) {
  for (const char* name : kEntryMergedMaps)
    if (key == name) return true;
  return false;
}

std::vector<std::pair<store::FieldPath, Json>> profile_field_updates(const Json& changes) {
  std::vector<std::pair<store::FieldPath, Json>> updates;
  if (!changes.is_object()) return updates;
  for (const auto& [key, value] : changes.items()) {
    if (key.find('.') != std::string::npos) {
      // A dotted key addresses one entry, read by the store's own parser.
      updates.emplace_back(store::FieldPath(key), value);
    } else if (is_entry_merged(key) && value.is_object()) {
      // A score map's entries are written one by one, so the others survive;
      // an empty map changes nothing.
      for (const auto& [entry, entry_value] : value.items())
        updates.emplace_back(store::FieldPath::of({key, entry}), entry_value);
    } else {
      updates.emplace_back(store::FieldPath::of({key}), value);
    }
  }
  return updates;
}

Json merge_profile_changes(const Json& base, const Json& changes) {
  Json merged = base.is_object() ? base : Json::object();
  for (auto& [path, value] : profile_field_updates(changes)) store::set_field(merged, path, std::move(value));
  return merged;
}

bool profile_changes_are_noop(const Json& base, const Json& changes) {
  return merge_profile_changes(base, changes) == (base.is_object() ? base : Json::object());
}

size_t utf8_length(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

namespace {
bool has_control_character(std::string_view text, bool allow_newlines) {
  for (unsigned char c : text) {
    if (c == 0x7F) return true;
    if (c < 0x20 && !(allow_newlines && (c == '\n' || c == '\r' || c == '\t'))) return true;
  }
  return false;
}

Error invalid(const std::string& message) { return Error{"invalid-argument", message}; }

constexpr std::array<std::pair<const char*, const char*>, 5> kNameFields = {{
    {"firstName", "The first name"},
    {"lastName", "The last name"},
    {"thaiFirstName", "The Thai first name"},
    {"thaiLastName", "The Thai last name"},
    {"thaiName", "The Thai name"},
}};

// Set only when the account or its profile is created.
constexpr std::array<const char*, 4> kFixedFields = {"uid", "email", "displayName", "photoURL"};
}  // namespace

Status validate_profile_changes(const Json& changes) {
  if (!changes.is_object()) return invalid("The profile changes must be a record of fields.");
  for (const auto& [key, value] : changes.items()) {
    if (key.empty() || key.front() == '.' || key.back() == '.' || key.find("..") != std::string::npos)
      return invalid("The profile field name \"" + key + "\" is not valid.");
    for (const char* fixed : kFixedFields)
      if (key == fixed) return invalid("The profile field " + key + " cannot be changed.");
  }
  for (const auto& [field, label] : kNameFields) {
    if (!changes.contains(field)) continue;
    const Json& value = changes[field];
    if (!value.is_string()) return invalid(std::string(label) + " must be text.");
    const std::string text = value.get<std::string>();
    if (utf8_length(text) > kMaxNameLength)
      return invalid(std::string(label) + " is longer than " + std::to_string(kMaxNameLength) + " characters.");
    if (has_control_character(text, false))
      return invalid(std::string(label) + " contains characters that cannot be part of a name.");
  }
  if (changes.contains("learnerPersonalContext")) {
    const Json& story = changes["learnerPersonalContext"];
    if (!story.is_null() && !story.is_string()) return invalid("Your story must be text.");
    if (story.is_string()) {
      const std::string text = story.get<std::string>();
      if (utf8_length(text) > kMaxStoryLength)
        return invalid("Your story is longer than " + std::to_string(kMaxStoryLength) + " characters.");
      if (has_control_character(text, true)) return invalid("Your story contains characters that cannot be saved.");
    }
  }
  for (const char* field : {"customPhotoURL", "fallbackAvatar"}) {
    if (!changes.contains(field)) continue;
    const Json& value = changes[field];
    if (!value.is_null() && !value.is_string()) return invalid(std::string("The field ") + field + " must be text or null.");
    if (value.is_string() && (value.get<std::string>().size() > 2048 || has_control_character(value.get<std::string>(), false)))
      return invalid(std::string("The field ") + field + " is not a valid picture address.");
  }
  return ok_status();
}

// ---------------------------------------------------------------- cached copy

std::string profile_cache_key(const std::string& uid) { return "lomaru-user-profile:" + uid; }

Json profile_cache_record(const std::string& uid, const Json& profile, int64_t now_ms) {
  return Json{{"version", 1}, {"uid", uid}, {"savedAt", iso_timestamp(now_ms)}, {"profile", profile}};
}

CachedProfile read_cached_profile(const std::optional<std::string>& stored, const std::string& uid) {
  CachedProfile result;
  if (!stored) return result;
  Json record = Json::parse(*stored, nullptr, false);
  const bool valid = !record.is_discarded() && record.is_object() && record.value("version", Json()) == Json(1) &&
                     record.value("uid", Json()) == Json(uid) && record.contains("profile") &&
                     record["profile"].is_object() && record["profile"].value("uid", Json()) == Json(uid);
  if (!valid) {
    result.rejected = true;
    return result;
  }
  result.profile = std::move(record["profile"]);
  return result;
}

}  // namespace lomaru::accounts
