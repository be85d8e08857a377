#pragma once
// A small JSON Schema subset: enough to declare every command's arguments and
// result once, check arguments before a command runs, and generate the
// interface's typed client from the same declaration.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace lomaru::schema {

struct Property {
  std::string name;
  Json schema;
  bool required = true;
};

Json string(std::optional<size_t> max_length = std::nullopt);
Json integer(std::optional<long long> minimum = std::nullopt,
             std::optional<long long> maximum = std::nullopt);
Json number();
Json boolean();
Json null();
Json any();
Json enumeration(const std::vector<std::string>& values);
Json array(Json items);
// A map from text keys to values of one schema.
Json map(Json values);
Json object(const std::vector<Property>& properties);
Json nullable(Json schema);
// A named record: the generated client declares it once as an interface.
Json named(std::string name, Json schema);

Property optional(std::string name, Json schema);

// Checks `value` against `schema`; returns the first fault as a sentence
// naming the argument, or nothing when the value fits.
std::optional<std::string> validate(const Json& schema, const Json& value,
                                    const std::string& path = "");

}  // namespace lomaru::schema
