#include "core/app/export.h"

#include "core/app/user_profile.h"

namespace lomaru::app {
namespace {

Json pick(const Json& profile, std::initializer_list<const char*> fields) {
  Json out = Json::object();
  for (const char* field : fields) {
    auto found = profile.is_object() ? profile.find(field) : profile.end();
    out[field] = profile.is_object() && found != profile.end() ? *found : Json(nullptr);
  }
  return out;
}

}  // namespace

Json build_export_record(const Json& profile, const ExportCollections& collections,
                         const std::map<std::string, std::optional<std::string>>& preferences, int64_t now_ms) {
  Json record = Json::object();
  record["exportedAt"] = iso_timestamp(now_ms);
  record["exportVersion"] = kExportVersion;
  record["accountData"] = profile;
  record["profile"] = pick(profile, {"uid", "email", "displayName", "firstName", "lastName", "thaiFirstName",
                                     "thaiLastName", "thaiName", "customPhotoURL", "speakingLevel", "readingLevel",
                                     "learningGoal", "hasCompletedOnboardingV2"});
  record["gamification"] =
      pick(profile, {"totalPoints", "weeklyPoints", "currentStreak", "longestStreak", "lastActivityDate"});
  record["progress"] = pick(profile, {"testScores", "testRetakes", "reviewSchedule", "starredWords",
                                      "readingPagesViewed", "worksheetProgress", "conversationPracticeCounts",
                                      "conversationTotalTimeMs"});
  record["customVocabulary"] = Json{{"words", collections.custom_words}, {"lessons", collections.custom_lessons}};
  record["speeches"] = collections.speeches;
  record["readingSessions"] = collections.reading_sessions;
  record["cultureSessions"] = collections.culture_sessions;
  Json prefs = Json::object();
  for (const char* key : kExportedSettings) {
    auto found = preferences.find(key);
    prefs[key] = found != preferences.end() && found->second ? Json(*found->second) : Json(nullptr);
  }
  record["preferences"] = prefs;
  return record;
}

std::string export_file_name(std::string_view name, int64_t now_ms) {
  const std::string raw = "lomaru-data-" + (name.empty() ? std::string("user") : std::string(name)) + "-" +
                          date_key(utc_date_of(now_ms)) + ".json";
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x80) {
      // One replacement per character, not per byte of its UTF-8 form.
      while (i + 1 < raw.size() && (static_cast<unsigned char>(raw[i + 1]) & 0xC0) == 0x80) ++i;
      out += '-';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '-';
    }
  }
  return out;
}

std::string export_name_of(const Json& profile) {
  for (const char* field : {"displayName", "firstName"}) {
    if (profile.is_object() && profile.contains(field) && profile[field].is_string() &&
        !profile[field].get<std::string>().empty())
      return profile[field].get<std::string>();
  }
  return "user";
}

}  // namespace lomaru::app
