#include "core/app/localized_text.h"

#include <algorithm>
#include <array>

#include "core/app/languages.h"

namespace lomaru::app {

namespace {

// True when the text is empty after trimming white space, the Unicode spaces
// included (no-break, ideographic, the U+2000 block, byte order mark).
bool is_blank(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      i += 1;
      continue;
    }
    const std::string_view rest = text.substr(i);
    static constexpr std::array<std::string_view, 18> kSpaces = {
        "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    auto space = std::find_if(kSpaces.begin(), kSpaces.end(), [&](auto s) { return rest.starts_with(s); });
    if (space != kSpaces.end()) {
      i += space->size();
    } else if (rest.starts_with("\uFEFF")) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The codes tried first, in order and without repeats.
std::vector<std::string> preferred_codes(std::string_view code) {
  std::vector<std::string> order;
  for (std::string_view candidate :
       std::array<std::string_view, 3>{code, language_record(code).content_language_code, kDefaultLanguageCode}) {
    if (std::find(order.begin(), order.end(), candidate) == order.end()) order.emplace_back(candidate);
  }
  return order;
}

const std::string* find_entry(const LocalizedText& map, std::string_view code) {
  for (const auto& [key, text] : map) {
    if (key == code) return &text;
  }
  return nullptr;
}

template <typename JsonT>
std::string localized_json_text(const JsonT& map, std::string_view code, std::string_view fallback) {
  if (!map.is_object()) return std::string(fallback);
  for (const auto& candidate : preferred_codes(code)) {
    auto found = map.find(candidate);
    if (found != map.end() && found->is_string() && !is_blank(found->template get_ref<const std::string&>())) {
      return found->template get<std::string>();
    }
  }
  for (const auto& entry : map) {
    if (entry.is_string() && !is_blank(entry.template get_ref<const std::string&>())) return entry.template get<std::string>();
  }
  return std::string(fallback);
}

template <typename JsonT>
Result<JsonT> require_json_value(const JsonT& map, std::string_view code) {
  if (map.is_object()) {
    for (const auto& candidate : preferred_codes(code)) {
      auto found = map.find(candidate);
      if (found != map.end() && !found->is_null()) return *found;
    }
    for (const auto& entry : map) {
      if (!entry.is_null()) return entry;
    }
  }
  return missing_localized_value(code);
}

}  // namespace

Error missing_localized_value(std::string_view code) {
  return Error{"not-found", "No localized value is available for app language \"" + std::string(code) + "\"."};
}

std::string localized_text(const LocalizedText& map, std::string_view code, std::string_view fallback) {
  for (const auto& candidate : preferred_codes(code)) {
    if (const auto* text = find_entry(map, candidate); text && !is_blank(*text)) return *text;
  }
  for (const auto& [key, text] : map) {
    if (!is_blank(text)) return text;
  }
  return std::string(fallback);
}

std::string localized_text(const std::optional<LocalizedText>& map, std::string_view code,
                           std::string_view fallback) {
  if (!map) return std::string(fallback);
  return localized_text(*map, code, fallback);
}

std::string localized_text(const Json& map, std::string_view code, std::string_view fallback) {
  return localized_json_text(map, code, fallback);
}

std::string localized_text(const OrderedJson& map, std::string_view code, std::string_view fallback) {
  return localized_json_text(map, code, fallback);
}

Result<std::string> require_localized_value(const LocalizedText& map, std::string_view code) {
  for (const auto& candidate : preferred_codes(code)) {
    if (const auto* text = find_entry(map, candidate)) return *text;
  }
  if (!map.empty()) return map.front().second;
  return missing_localized_value(code);
}

Result<Json> require_localized_value(const Json& map, std::string_view code) {
  return require_json_value(map, code);
}

Result<OrderedJson> require_localized_value(const OrderedJson& map, std::string_view code) {
  return require_json_value(map, code);
}

LocalizedText localized_text_from_json(const OrderedJson& map) {
  LocalizedText text;
  if (!map.is_object()) return text;
  for (const auto& [key, value] : map.items()) {
    if (value.is_string()) text.emplace_back(key, value.get<std::string>());
  }
  return text;
}

OrderedJson to_json(const LocalizedText& map) {
  OrderedJson json = OrderedJson::object();
  for (const auto& [key, text] : map) json[key] = text;
  return json;
}

}  // namespace lomaru::app
