#pragma once
// The data export of an account (format "1.1"): one JSON record of the
// profile, the learner's own documents and a few local preferences. The
// modules fill its sections (Module::export_data); this file keeps the format.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace lomaru::accounts {

inline constexpr const char* kExportVersion = "1.1";

// The local settings an export carries, read as raw text.
inline constexpr std::array<const char*, 8> kExportedSettings = {
    "lomaru-split-words",      "lomaru-theme",          "lomaru-modern-font",       "zhuyinEnabled",
    "flashcards_showPhoneticOnFront", "flashcards_showShortcuts", "flashcards_autoPlayAudio", "sound_muted"};

// The export record: the file format's sections (empty until a module fills
// them), the whole profile as `accountData`, the modules' parts laid over
// the sections, and the preferences.
Json build_export_record(const Json& profile, const Json& module_parts,
                         const std::map<std::string, std::optional<std::string>>& preferences, int64_t now_ms);

// "lomaru-data-" + name (or "user") + "-" + the UTC date + ".json", every
// character other than an ASCII letter, digit, "-" or "." replaced by "-".
std::string export_file_name(std::string_view name, int64_t now_ms);

// The name an export is saved under: the display name, else the first name, else "user".
std::string export_name_of(const Json& profile);

}  // namespace lomaru::accounts
