#include "core/accounts/export.h"

#include "core/accounts/user_profile.h"
#include "core/store/modules.h"

namespace lomaru::accounts {
Json build_export_record(const Json& profile, const Json& module_parts,
                         const std::map<std::string, std::optional<std::string>>& preferences, int64_t now_ms) {
  Json record = {{"exportedAt", iso_timestamp(now_ms)},
                 {"exportVersion", kExportVersion},
                 {"accountData", profile},
                 {"profile", Json::object()},
                 {"gamification", Json::object()},
                 {"progress", Json::object()},
                 {"customVocabulary", {{"words", Json::array()}, {"lessons", Json::array()}}},
                 {"speeches", Json::array()},
                 {"readingSessions", Json::array()},
                 {"cultureSessions", Json::array()}};
  store::merge_into(record, module_parts);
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

}  // namespace lomaru::accounts
