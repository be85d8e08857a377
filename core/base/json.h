#pragma once
#include <nlohmann/json.hpp>

namespace lomaru {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace lomaru
