#pragma once
// Texts that exist in several languages (content records): a map from
// language code to text, read in the order requested language, its content
// language, English, then the first non-empty entry.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::app {

// Entries in their stored order.
using LocalizedText = std::vector<std::pair<std::string, std::string>>;

std::string localized_text(const LocalizedText& map, std::string_view code, std::string_view fallback = {});
std::string localized_text(const std::optional<LocalizedText>& map, std::string_view code,
                           std::string_view fallback = {});
// A JSON object of language code to text. Null or a non-object counts as absent;
// entries that are not texts are skipped. Ordered JSON keeps the stored order
// for the last resort; plain JSON objects are ordered by key.
std::string localized_text(const Json& map, std::string_view code, std::string_view fallback = {});
std::string localized_text(const OrderedJson& map, std::string_view code, std::string_view fallback = {});

// As localized_text, but any present value counts (empty texts included), and
// nothing present is a failure: No localized value is available for app
// language "xx".
Result<std::string> require_localized_value(const LocalizedText& map, std::string_view code);
Result<Json> require_localized_value(const Json& map, std::string_view code);
Result<OrderedJson> require_localized_value(const OrderedJson& map, std::string_view code);

// The error of require_localized_value.
Error missing_localized_value(std::string_view code);

// JSON object <-> LocalizedText (non-text entries are skipped).
LocalizedText localized_text_from_json(const OrderedJson& map);
OrderedJson to_json(const LocalizedText& map);

}  // namespace lomaru::app
