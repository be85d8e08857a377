#include "core/accounts/public_profile.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/accounts/user_profile.h"

namespace lomaru::accounts {
namespace {

constexpr std::array<std::string_view, 4> kNullableTexts = {"displayName", "photoURL", "fallbackAvatar",
                                                            "customPhotoURL"};
constexpr std::array<std::string_view, 4> kEmptyTexts = {"firstName", "thaiFirstName", "thaiLastName", "thaiName"};
constexpr std::string_view kWeeklyPrefix = "weeklyPoints.";

bool is_one_of(std::string_view key, const auto& names) {
  for (std::string_view name : names)
    if (key == name) return true;
  return false;
}

bool is_finite_number(const Json& value) {
  return value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
}

// The coerced value of one public field, or nothing when `key` is not one.
std::optional<Json> coerce_public_field(std::string_view key, const Json& value) {
  if (is_one_of(key, kNullableTexts)) return value.is_string() ? value : Json(nullptr);
  if (is_one_of(key, kEmptyTexts)) return value.is_string() ? value : Json("");
  if (key == "weeklyPoints") {
    Json weekly = Json::object();
    if (value.is_object())
      for (const auto& [week, points] : value.items())
        if (is_finite_number(points)) weekly[week] = points;
    return weekly;
  }
  if (key == "roomId") {
    if (!value.is_string()) return Json(nullptr);
    std::string room = trim(value.get<std::string>());
    return room.empty() ? Json(nullptr) : Json(room);
  }
  return std::nullopt;
}

Json field_or_null(const Json& data, std::string_view key) {
  if (!data.is_object()) return Json(nullptr);
  auto found = data.find(std::string(key));
  return found == data.end() ? Json(nullptr) : *found;
}

Json coerce_all(const std::string& uid, const Json& data) {
  Json result = Json::object();
  result["uid"] = uid;
  for (std::string_view key : {"displayName", "photoURL", "fallbackAvatar", "customPhotoURL", "firstName",
                               "thaiFirstName", "thaiLastName", "thaiName", "weeklyPoints", "roomId"})
    result[std::string(key)] = *coerce_public_field(key, field_or_null(data, key));
  return result;
}

}  // namespace

Json to_public_profile(const Json& profile) {
  const Json uid = field_or_null(profile, "uid");
  return coerce_all(uid.is_string() ? uid.get<std::string>() : "", profile);
}

std::optional<Json> public_profile_patch(const std::string& uid, const Json& changes) {
  if (!changes.is_object()) return std::nullopt;
  Json patch = Json::object();
  bool any = false;
  for (const auto& [key, value] : changes.items()) {
    if (key.size() > kWeeklyPrefix.size() && key.starts_with(kWeeklyPrefix)) {
      Json& weekly = patch["weeklyPoints"];
      if (!weekly.is_object()) weekly = Json::object();
      weekly[key.substr(kWeeklyPrefix.size())] = value;
      any = true;
    } else if (auto coerced = coerce_public_field(key, value)) {
      if (key == "weeklyPoints" && patch.contains("weeklyPoints")) {
        // A whole map and single entries in one change: the entries win.
        for (const auto& [week, points] : coerced->items())
          if (!patch["weeklyPoints"].contains(week)) patch["weeklyPoints"][week] = points;
      } else {
        patch[key] = std::move(*coerced);
      }
      any = true;
    }
  }
  if (!any) return std::nullopt;
  patch["uid"] = uid;
  return patch;
}

Json public_profile_from_doc(const std::string& uid, const Json& data) { return coerce_all(uid, data); }

}  // namespace lomaru::accounts
