#include "core/base/json_schema.h"

namespace lomaru::schema {

Json string(std::optional<size_t> max_length) {
  Json s = {{"type", "string"}};
  if (max_length) s["maxLength"] = *max_length;
  return s;
}

Json integer(std::optional<long long> minimum, std::optional<long long> maximum) {
  Json s = {{"type", "integer"}};
  if (minimum) s["minimum"] = *minimum;
  if (maximum) s["maximum"] = *maximum;
  return s;
}

Json number() { return {{"type", "number"}}; }
Json boolean() { return {{"type", "boolean"}}; }
Json null() { return {{"type", "null"}}; }
Json any() { return Json::object(); }
Json enumeration(const std::vector<std::string>& values) {
  return {{"type", "string"}, {"enum", values}};
}
Json array(Json items) { return {{"type", "array"}, {"items", std::move(items)}}; }
Json map(Json values) { return {{"type", "object"}, {"additionalProperties", std::move(values)}}; }

Json object(const std::vector<Property>& properties) {
  Json props = Json::object();
  Json required = Json::array();
  for (const auto& p : properties) {
    props[p.name] = p.schema;
    if (p.required) required.push_back(p.name);
  }
  return {{"type", "object"}, {"properties", props}, {"required", required},
          {"additionalProperties", false}};
}

Json nullable(Json schema) { return {{"anyOf", Json::array({std::move(schema), null()})}}; }

Json named(std::string name, Json schema) {
  schema["title"] = std::move(name);
  return schema;
}

Property optional(std::string name, Json schema) { return {std::move(name), std::move(schema), false}; }

namespace {
std::string describe(const Json& schema) {
  if (schema.contains("enum")) {
    std::string list;
    for (const auto& v : schema["enum"]) list += (list.empty() ? "" : ", ") + v.dump();
    return "one of " + list;
  }
  if (!schema.contains("type")) return "a value";
  const std::string type = schema["type"];
  if (type == "integer") {
    if (schema.contains("minimum") && schema.contains("maximum"))
      return "an integer from " + schema["minimum"].dump() + " to " + schema["maximum"].dump();
    return "an integer";
  }
  if (type == "string") return "a text";
  if (type == "number") return "a number";
  if (type == "boolean") return "true or false";
  if (type == "array") return "a list";
  if (type == "object") return "an object";
  return "null";
}

std::string name_of(const std::string& path) { return path.empty() ? "The arguments" : "\"" + path + "\""; }

std::optional<std::string> mismatch(const Json& schema, const std::string& path) {
  return name_of(path) + " must be " + describe(schema) + ".";
}
}  // namespace

std::optional<std::string> validate(const Json& schema, const Json& value, const std::string& path) {
  if (schema.contains("anyOf")) {
    for (const auto& option : schema["anyOf"])
      if (!validate(option, value, path)) return std::nullopt;
    return name_of(path) + " must be " + describe(schema["anyOf"][0]) + " or null.";
  }
  if (!schema.contains("type")) return std::nullopt;
  const std::string type = schema["type"];
  if (type == "null") return value.is_null() ? std::nullopt : mismatch(schema, path);
  if (type == "boolean") return value.is_boolean() ? std::nullopt : mismatch(schema, path);
  if (type == "number") return value.is_number() ? std::nullopt : mismatch(schema, path);
  if (type == "integer") {
    if (!value.is_number_integer()) return mismatch(schema, path);
    // long double holds every 64-bit integer exactly, signed or not.
    const long double v = value.is_number_unsigned() ? static_cast<long double>(value.get<unsigned long long>())
                                                     : static_cast<long double>(value.get<long long>());
    if (schema.contains("minimum") && v < schema["minimum"].get<long long>()) return mismatch(schema, path);
    if (schema.contains("maximum") && v > schema["maximum"].get<long long>()) return mismatch(schema, path);
    return std::nullopt;
  }
  if (type == "string") {
    if (!value.is_string()) return mismatch(schema, path);
    if (schema.contains("enum")) {
      for (const auto& allowed : schema["enum"])
        if (allowed == value) return std::nullopt;
      return mismatch(schema, path);
    }
    if (schema.contains("maxLength") && value.get_ref<const std::string&>().size() > schema["maxLength"].get<size_t>())
      return name_of(path) + " is too long.";
    return std::nullopt;
  }
  if (type == "array") {
    if (!value.is_array()) return mismatch(schema, path);
    for (size_t i = 0; i < value.size(); ++i)
      if (auto fault = validate(schema["items"], value[i], path + "[" + std::to_string(i) + "]")) return fault;
    return std::nullopt;
  }
  if (type == "object") {
    if (!value.is_object()) return mismatch(schema, path);
    const auto prefix = path.empty() ? std::string() : path + ".";
    if (schema.contains("required"))
      for (const auto& key : schema["required"])
        if (!value.contains(key.get<std::string>())) return "Missing argument \"" + prefix + key.get<std::string>() + "\".";
    const Json properties = schema.value("properties", Json::object());
    const Json extra = schema.value("additionalProperties", Json(true));
    for (const auto& [key, item] : value.items()) {
      if (properties.contains(key)) {
        if (auto fault = validate(properties[key], item, prefix + key)) return fault;
      } else if (extra.is_boolean()) {
        if (!extra.get<bool>()) return "Unknown argument \"" + prefix + key + "\".";
      } else if (auto fault = validate(extra, item, prefix + key)) {
        return fault;
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace lomaru::schema
