#pragma once
// Records declared once. A record is a plain struct that lists its fields
// with LOMARU_RECORD; from that one list come its JSON Schema (what the
// command catalogue prints and the interface's types are generated from),
// its conversion to JSON and its reading from JSON.
//
//   struct PaceOption {
//     std::string code;
//     double months = 0;
//     std::string tick;
//     LOMARU_RECORD(PaceOption, field("code", &PaceOption::code),
//                   field("months", &PaceOption::months),
//                   field("tick", &PaceOption::tick).one_of({"high", "medium"}))
//   };
//
// Value kinds: text, boolean, integers, numbers, Json (any value),
// JsonObject (any object), std::optional, std::vector, std::map keyed by
// text (or a vector of text-keyed pairs, which keeps its order), std::variant
// of records (one of several kinds), and other records. An std::optional field may be absent or null and
// is left out of the JSON when empty; with .or_null() it is always present and
// null when empty.
// Constraints (.max_length, .range, .one_of) apply to the field's values, and
// to the items of a list or map field.
//
// Everything here is pure and safe to use from any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/json.h"
#include "core/base/json_schema.h"
#include "core/base/result.h"

namespace lomaru {

// Any JSON object, for records whose shape another layer owns (stored
// documents, the learner's profile).
struct JsonObject {
  Json value = Json::object();
  friend bool operator==(const JsonObject&, const JsonObject&) = default;
};

// Constraints of a field's values.
struct FieldConstraints {
  std::optional<size_t> max_length;
  std::optional<long long> minimum;
  std::optional<long long> maximum;
  std::vector<std::string> allowed;  // text codes; empty: any text
};

template <class Owner, class Member>
struct Field {
  const char* name;
  Member Owner::*member;
  bool nullable = false;
  FieldConstraints constraints;

  Field& max_length(size_t n) {
    constraints.max_length = n;
    return *this;
  }
  Field& range(long long minimum, long long maximum) {
    constraints.minimum = minimum;
    constraints.maximum = maximum;
    return *this;
  }
  Field& at_least(long long minimum) {
    constraints.minimum = minimum;
    return *this;
  }
  Field& one_of(std::vector<std::string> values) {
    constraints.allowed = std::move(values);
    return *this;
  }
  // For std::optional members: always written, null when empty.
  Field& or_null() {
    nullable = true;
    return *this;
  }
};

template <class Owner, class Member>
Field<Owner, Member> field(const char* name, Member Owner::*member) {
  return Field<Owner, Member>{name, member};
}

// Declares a record's name and fields inside its struct.
#define LOMARU_RECORD(Type, ...)                            \
  static constexpr const char* record_name = #Type;        \
  static auto record_fields() { return std::make_tuple(__VA_ARGS__); }

template <class T>
concept Record = requires {
  { T::record_name } -> std::convertible_to<const char*>;
  T::record_fields();
};

namespace record_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class T>
struct is_text_map<std::map<std::string, T>> : std::true_type {};
// An ordered list of (text, value) pairs is a map in JSON that keeps its order in C++.
template <class T>
struct is_text_map<std::vector<std::pair<std::string, T>>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... Ts>
struct is_variant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct mapped_of {
  using type = typename T::mapped_type;
};
template <class T>
struct mapped_of<std::vector<std::pair<std::string, T>>> {
  using type = T;
};

template <class T>
Json value_schema(const FieldConstraints& c);
template <class T>
Json encode_value(const T& value);
template <class T>
bool decode_value(const Json& json, T& out, const std::string& path, std::string& fault);

inline std::string name_of(const std::string& path) { return path.empty() ? "The value" : "\"" + path + "\""; }

template <Record T>
Json object_schema() {
  std::vector<schema::Property> properties;
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              using Member = std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>;
              if constexpr (is_optional<Member>::value) {
                using Inner = typename Member::value_type;
                // Absent or null both read as empty; .or_null() makes the field required.
                properties.push_back({f.name, schema::nullable(value_schema<Inner>(f.constraints)), f.nullable});
              } else {
                properties.push_back({f.name, value_schema<Member>(f.constraints), true});
              }
            }(fields),
            ...);
      },
      T::record_fields());
  return schema::named(T::record_name, schema::object(properties));
}

template <class T>
Json value_schema(const FieldConstraints& c) {
  if constexpr (Record<T>) {
    static const Json schema = object_schema<T>();
    return schema;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!c.allowed.empty()) return schema::enumeration(c.allowed);
    return schema::string(c.max_length);
  } else if constexpr (std::is_same_v<T, bool>) {
    return schema::boolean();
  } else if constexpr (std::is_integral_v<T>) {
    return schema::integer(c.minimum, c.maximum);
  } else if constexpr (std::is_floating_point_v<T>) {
    return schema::number();
  } else if constexpr (std::is_same_v<T, Json>) {
    return schema::any();
  } else if constexpr (std::is_same_v<T, JsonObject>) {
    return schema::map(schema::any());
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return schema::null();
  } else if constexpr (is_optional<T>::value) {
    return schema::nullable(value_schema<typename T::value_type>(c));
  } else if constexpr (is_variant<T>::value) {
    return []<class... Ts>(std::type_identity<std::variant<Ts...>>) {
      Json any_of = Json::object();
      any_of["anyOf"] = Json::array({value_schema<Ts>(FieldConstraints{})...});
      return any_of;
    }(std::type_identity<T>{});
  } else if constexpr (is_text_map<T>::value) {
    return schema::map(value_schema<typename mapped_of<T>::type>(c));
  } else if constexpr (is_vector<T>::value) {
    return schema::array(value_schema<typename T::value_type>(c));
  } else {
    static_assert(sizeof(T) == 0, "this type cannot be a record field");
  }
}

template <class T>
Json encode_value(const T& value) {
  if constexpr (Record<T>) {
    Json out = Json::object();
    std::apply(
        [&](const auto&... fields) {
          (
              [&](const auto& f) {
                const auto& member = value.*(f.member);
                using Member = std::remove_cvref_t<decltype(member)>;
                if constexpr (is_optional<Member>::value) {
                  if (member) out[f.name] = encode_value(*member);
                  else if (f.nullable) out[f.name] = nullptr;
                } else {
                  out[f.name] = encode_value(member);
                }
              }(fields),
              ...);
        },
        T::record_fields());
    return out;
  } else if constexpr (std::is_same_v<T, JsonObject>) {
    return value.value;
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return Json(nullptr);
  } else if constexpr (is_optional<T>::value) {
    return value ? encode_value(*value) : Json(nullptr);
  } else if constexpr (is_variant<T>::value) {
    return std::visit([](const auto& alternative) { return encode_value(alternative); }, value);
  } else if constexpr (is_text_map<T>::value) {
    Json out = Json::object();
    for (const auto& [key, item] : value) out[key] = encode_value(item);
    return out;
  } else if constexpr (is_vector<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(encode_value(item));
    return out;
  } else {
    return Json(value);
  }
}

template <class T>
bool decode_value(const Json& json, T& out, const std::string& path, std::string& fault) {
  auto mismatch = [&](const char* kind) {
    fault = name_of(path) + " must be " + kind + ".";
    return false;
  };
  if constexpr (Record<T>) {
    if (!json.is_object()) return mismatch("an object");
    const std::string prefix = path.empty() ? "" : path + ".";
    bool ok = true;
    std::apply(
        [&](const auto&... fields) {
          (
              [&](const auto& f) {
                if (!ok) return;
                auto& member = out.*(f.member);
                using Member = std::remove_cvref_t<decltype(member)>;
                const auto found = json.find(f.name);
                if constexpr (is_optional<Member>::value) {
                  if (found == json.end()) {
                    member.reset();
                    return;
                  }
                  if (found->is_null()) {
                    // optional<optional<T>>: a field given as null is present and empty.
                    if constexpr (is_optional<typename Member::value_type>::value) member.emplace();
                    else member.reset();
                    return;
                  }
                  typename Member::value_type inner{};
                  ok = decode_value(*found, inner, prefix + f.name, fault);
                  if (ok) member = std::move(inner);
                } else {
                  if (found == json.end()) {
                    fault = "Missing \"" + prefix + f.name + "\".";
                    ok = false;
                    return;
                  }
                  ok = decode_value(*found, member, prefix + f.name, fault);
                }
              }(fields),
              ...);
        },
        T::record_fields());
    return ok;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!json.is_string()) return mismatch("a text");
    out = json.get<std::string>();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_boolean()) return mismatch("true or false");
    out = json.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (!json.is_number_integer()) return mismatch("an integer");
    out = json.get<T>();
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!json.is_number()) return mismatch("a number");
    out = json.get<T>();
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = json;
    return true;
  } else if constexpr (std::is_same_v<T, JsonObject>) {
    if (!json.is_object()) return mismatch("an object");
    out.value = json;
    return true;
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return json.is_null() ? true : mismatch("null");
  } else if constexpr (is_variant<T>::value) {
    // The first alternative whose schema the value fits.
    bool decoded = false;
    [&]<class... Ts>(std::type_identity<std::variant<Ts...>>) {
      (
          [&] {
            if (decoded || schema::validate(value_schema<Ts>(FieldConstraints{}), json)) return;
            Ts alternative{};
            if (decode_value(json, alternative, path, fault)) {
              out = std::move(alternative);
              decoded = true;
            }
          }(),
          ...);
    }(std::type_identity<T>{});
    if (!decoded && fault.empty()) fault = name_of(path) + " is none of the kinds it may be.";
    return decoded;
  } else if constexpr (is_optional<T>::value) {
    if (json.is_null()) {
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!decode_value(json, inner, path, fault)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (is_text_map<T>::value) {
    if (!json.is_object()) return mismatch("an object");
    out.clear();
    const std::string prefix = path.empty() ? "" : path + ".";
    for (const auto& [key, item] : json.items()) {
      typename mapped_of<T>::type value{};
      if (!decode_value(item, value, prefix + key, fault)) return false;
      if constexpr (is_vector<T>::value) out.emplace_back(key, std::move(value));
      else out.emplace(key, std::move(value));
    }
    return true;
  } else if constexpr (is_vector<T>::value) {
    if (!json.is_array()) return mismatch("a list");
    out.clear();
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
      typename T::value_type item{};
      if (!decode_value(json[i], item, path + "[" + std::to_string(i) + "]", fault)) return false;
      out.push_back(std::move(item));
    }
    return true;
  } else {
    static_assert(sizeof(T) == 0, "this type cannot be read from JSON");
  }
}

}  // namespace record_detail

// The JSON Schema of a value of type T (a named object for records).
template <class T>
const Json& schema_for() {
  static const Json schema = record_detail::value_schema<T>(FieldConstraints{});
  return schema;
}

// A value as JSON.
template <class T>
Json encode(const T& value) {
  return record_detail::encode_value(value);
}

// A value read from JSON; a value of the wrong shape is an
// "invalid-argument" error naming the first wrong field. Constraints are not
// checked here: check with schema::validate against schema_for<T>() first
// where the value comes from outside.
template <class T>
Result<T> decode(const Json& json) {
  T value{};
  std::string fault;
  if (!record_detail::decode_value(json, value, "", fault)) return Error{"invalid-argument", fault};
  return value;
}

}  // namespace lomaru
