#include "core/base/json_schema.h"

#include <gtest/gtest.h>

namespace lomaru {
namespace {

struct Case {
  const char* name;
  Json schema;
  Json value;
  bool fits;
};

TEST(JsonSchema, ChecksArgumentsAgainstDeclaration) {
  const Json channel = schema::integer(0, 255);
  const Json colour = schema::object({{"red", channel}, schema::optional("note", schema::string(5))});
  const std::vector<Case> cases = {
      {"in range", colour, {{"red", 255}}, true},
      {"above range", colour, {{"red", 256}}, false},
      {"negative", colour, {{"red", -1}}, false},
      {"huge unsigned", colour, {{"red", 18446744073709551615ull}}, false},
      {"real number for integer", colour, {{"red", 12.5}}, false},
      {"text for integer", colour, {{"red", "12"}}, false},
      {"missing", colour, Json::object(), false},
      {"unknown argument", colour, {{"red", 1}, {"green", 2}}, false},
      {"optional present", colour, {{"red", 1}, {"note", "hi"}}, true},
      {"optional too long", colour, {{"red", 1}, {"note", "toolong"}}, false},
      {"nullable null", schema::nullable(schema::string()), nullptr, true},
      {"nullable wrong", schema::nullable(schema::string()), 3, false},
      {"enum member", schema::enumeration({"dark", "light"}), "light", true},
      {"enum stranger", schema::enumeration({"dark", "light"}), "blue", false},
      {"array items", schema::array(schema::integer()), Json::array({1, 2, "x"}), false},
      {"map values", schema::map(schema::number()), {{"a", 1.5}, {"b", 2}}, true},
      {"map wrong value", schema::map(schema::number()), {{"a", "x"}}, false},
      {"any", schema::any(), {{"whatever", Json::array()}}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!schema::validate(c.schema, c.value).has_value(), c.fits) << c.name;
  }
}

TEST(JsonSchema, FaultNamesTheArgument) {
  const Json args = schema::object({{"red", schema::integer(0, 255)}});
  EXPECT_EQ(schema::validate(args, {{"red", 256}}).value(), "\"red\" must be an integer from 0 to 255.");
  EXPECT_EQ(schema::validate(args, Json::object()).value(), "Missing argument \"red\".");
}

}  // namespace
}  // namespace lomaru
