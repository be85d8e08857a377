#pragma once
// What the start document needs before first paint, read from the settings
// store with invalid values counted as absent. Nothing private goes here:
// the start document is served without the session secret.
#include <string>

#include "core/app/settings_store.h"
#include "core/base/json.h"

namespace lomaru::app {

struct BootSettings {
  std::string theme_mode = "dark";  // "dark" | "light" | "system"
  std::string theme = "orange";     // accent id
  bool modern_font = false;
  bool auth_hint = false;
  bool has_opened_app = false;
  std::string language_code = "en";
};

// "lomaru-theme-mode": "dark", "light" or "system"; anything else is "dark".
std::string theme_mode_setting(SettingsStore& store);
// "lomaru-theme": one of the six accent ids; anything else is "orange".
std::string theme_setting(SettingsStore& store);
// The language chosen at start: "lomaru-language-code", then "lomaru-landing-lang",
// then the older record "lomaru-language-preference" {code}; else "en".
std::string language_setting(SettingsStore& store);

BootSettings read_boot_settings(SettingsStore& store);
Json boot_settings_json(const BootSettings& boot);
// JavaScript that sets window.__LOMARU_BOOT__, safe to place inside <script>.
std::string boot_script_text(const BootSettings& boot);

}  // namespace lomaru::app
