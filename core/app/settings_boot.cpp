#include "core/app/settings_boot.h"

#include <algorithm>

#include "core/app/settings_keys.h"

namespace lomaru::app {

namespace {
template <size_t N>
bool one_of(const std::array<std::string_view, N>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::optional<std::string> language_code(const std::optional<std::string>& value) {
  if (value && one_of(settings_keys::kLanguageCodes, *value)) return value;
  return std::nullopt;
}
}  // namespace

std::string theme_mode_setting(SettingsStore& store) {
  auto value = store.read_text(settings_keys::kThemeMode);
  return value && one_of(settings_keys::kThemeModes, *value) ? *value : "dark";
}

std::string theme_setting(SettingsStore& store) {
  auto value = store.read_text(settings_keys::kTheme);
  return value && one_of(settings_keys::kThemeIds, *value) ? *value : "orange";
}

std::string language_setting(SettingsStore& store) {
  if (auto code = language_code(store.read_text(settings_keys::kLanguageCode))) return *code;
  if (auto code = language_code(store.read_text(settings_keys::kLandingLanguage))) return *code;
  if (auto record = store.read_record(settings_keys::kLanguagePreference);
      record && record->is_object() && record->contains("code") && (*record)["code"].is_string())
    if (auto code = language_code((*record)["code"].get<std::string>())) return *code;
  return "en";
}

BootSettings read_boot_settings(SettingsStore& store) {
  BootSettings boot;
  boot.theme_mode = theme_mode_setting(store);
  boot.theme = theme_setting(store);
  boot.modern_font = store.read_text(settings_keys::kModernFont) == "true";
  boot.auth_hint = store.read_flag(settings_keys::kAuthHint);
  boot.has_opened_app = store.read_flag(settings_keys::kHasOpenedApp);
  boot.language_code = language_setting(store);
  return boot;
}

Json boot_settings_json(const BootSettings& boot) {
  return {{"themeMode", boot.theme_mode},       {"theme", boot.theme},
          {"modernFont", boot.modern_font},     {"authHint", boot.auth_hint},
          {"hasOpenedApp", boot.has_opened_app}, {"languageCode", boot.language_code}};
}

std::string boot_script_text(const BootSettings& boot) {
  std::string json = boot_settings_json(boot).dump();
  // Every value is from a fixed list, but never let text close the script element.
  std::string safe;
  for (char c : json) safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return "window.__LOMARU_BOOT__=" + safe + ";";
}

}  // namespace lomaru::app
