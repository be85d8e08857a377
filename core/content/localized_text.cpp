#include "core/content/localized_text.h"

#include <algorithm>

namespace lomaru::content {

namespace {
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

const std::string* non_empty_entry(const LocalizedText& text, const std::string& code) {
  const auto it = text.find(code);
  return it != text.end() && !blank(it->second) ? &it->second : nullptr;
}
}  // namespace

const std::vector<std::string>& language_codes() {
  static const std::vector<std::string> codes = {"en",    "fr",    "pt-BR", "de-DE", "id-ID", "es-419", "it-IT",
                                                 "ja-JP", "ko-KR", "zh-CN", "ru-RU", "vi-VN", "zh-TW"};
  return codes;
}

std::string resolve_language_code(std::string_view code) {
  const auto& codes = language_codes();
  return std::find(codes.begin(), codes.end(), code) != codes.end() ? std::string(code) : std::string("en");
}

std::string content_language_code(std::string_view code) { return resolve_language_code(code); }

std::string localized_text(const LocalizedText& text, std::string_view language) {
  const std::string requested(language);
  for (const std::string& code : {requested, content_language_code(requested), std::string("en")}) {
    if (const std::string* entry = non_empty_entry(text, code)) return *entry;
  }
  for (const auto& [_, entry] : text) {
    if (!blank(entry)) return entry;
  }
  return "";
}

}  // namespace lomaru::content
