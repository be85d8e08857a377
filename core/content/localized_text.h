#pragma once
// Texts held in several interface languages and the lookup that reads them:
// the requested language, its content language, English, then the first
// non-empty entry.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lomaru::content {

// Language code → text.
using LocalizedText = std::map<std::string, std::string>;

// The thirteen interface language codes, in registry order.
const std::vector<std::string>& language_codes();

// A known code as it stands; any other code is "en".
std::string resolve_language_code(std::string_view code);

// The language whose content a language uses (each language uses its own).
std::string content_language_code(std::string_view code);

// The entry of `language` if non-empty after trimming, else that of its
// content language, else English, else the first non-empty entry, else "".
std::string localized_text(const LocalizedText& text, std::string_view language);

}  // namespace lomaru::content
