#include "core/base/command_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/json_schema.h"

namespace lomaru {
namespace {

TEST(CommandRegistry, ChecksArgumentsBeforeRunning) {
  CommandRegistry registry;
  int runs = 0;
  registry.add({"demo.double", "", schema::object({{"n", schema::integer()}}), schema::integer(),
                [&](const Json& args) -> Result<Json> {
                  ++runs;
                  return Json(args["n"].get<int>() * 2);
                }});

  auto ok = registry.invoke("demo.double", {{"n", 21}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value(), 42);

  auto wrong_type = registry.invoke("demo.double", {{"n", "21"}});
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error().code, "invalid-argument");

  auto unknown = registry.invoke("demo.triple", {{"n", 1}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "unknown-command");
  EXPECT_EQ(runs, 1);
}

TEST(CommandRegistry, EscapingExceptionBecomesInternalError) {
  CommandRegistry registry;
  registry.add({"demo.fail", "", schema::object({}), schema::null(),
                [](const Json&) -> Result<Json> { throw std::runtime_error("secret detail"); }});
  auto result = registry.invoke("demo.fail", Json::object());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "internal");
  EXPECT_EQ(result.error().message.find("secret"), std::string::npos);
}

TEST(CommandRegistry, CatalogueListsDeclarations) {
  CommandRegistry registry;
  registry.add({"b.second", "two", schema::object({}), schema::null(), [](const Json&) -> Result<Json> { return Json(); }});
  registry.add({"a.first", "one", schema::object({}), schema::string(), [](const Json&) -> Result<Json> { return Json(""); }});
  const Json catalogue = registry.catalogue();
  ASSERT_EQ(catalogue["commands"].size(), 2u);
  EXPECT_EQ(catalogue["commands"][0]["name"], "a.first");
  EXPECT_EQ(catalogue["commands"][0]["result"]["type"], "string");
}

}  // namespace
}  // namespace lomaru
