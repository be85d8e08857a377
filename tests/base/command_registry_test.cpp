#include "core/base/command_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lomaru {
namespace {

struct Number {
  int n = 0;
  LOMARU_RECORD(DemoNumber, field("n", &Number::n).range(0, 1000))
};

struct Greeting {
  std::string text;
  LOMARU_RECORD(DemoGreeting, field("text", &Greeting::text))
};

TEST(CommandRegistry, ChecksArgumentsBeforeRunningAndPassesTheContext) {
  CommandRegistry registry;
  int runs = 0;
  registry.define<Number, int>("demo.double", "", [&](const Number& args) -> Result<int> {
    ++runs;
    return args.n * 2;
  });
  registry.define<Empty, Greeting>("demo.greet", "", [](const Empty&, const RequestContext& context) -> Result<Greeting> {
    return Greeting{context.signed_in() ? "Hello " + context.uid + " (" + context.language + ")" : "Hello"};
  });

  EXPECT_EQ(registry.invoke("demo.double", {{"n", 21}}).value(), 42);
  for (const Json& bad : {Json{{"n", "21"}}, Json{{"n", 5000}}, Json::object(), Json{{"n", 1}, {"m", 2}}}) {
    auto refused = registry.invoke("demo.double", bad);
    ASSERT_FALSE(refused) << bad.dump();
    EXPECT_EQ(refused.error().code, "invalid-argument");
  }
  EXPECT_EQ(registry.invoke("demo.triple", {{"n", 1}}).error().code, "unknown-command");
  EXPECT_EQ(runs, 1);

  EXPECT_EQ(registry.invoke("demo.greet", Json::object()).value()["text"], "Hello");
  registry.set_context_source([] { return RequestContext{"anna", "th"}; });
  EXPECT_EQ(registry.invoke("demo.greet", Json::object()).value()["text"], "Hello anna (th)");
  EXPECT_EQ(registry.invoke("demo.greet", Json::object(), RequestContext{"ben"}).value()["text"], "Hello ben (en)");
}

TEST(CommandRegistry, EscapingExceptionBecomesInternalError) {
  CommandRegistry registry;
  registry.define<Empty, Empty>("demo.fail", "", [](const Empty&) -> Result<Empty> { throw std::runtime_error("secret detail"); });
  auto result = registry.invoke("demo.fail", Json::object());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "internal");
  EXPECT_EQ(result.error().message.find("secret"), std::string::npos);
}

TEST(CommandRegistry, AResultThatBreaksItsDeclarationIsCaughtWhenResultsAreChecked) {
  CommandRegistry registry;
  registry.add({"demo.raw", "", schema_for<Empty>(), schema_for<Greeting>(),
                [](const Json&, const RequestContext&) -> Result<Json> { return Json{{"text", 5}}; }});
  registry.set_check_results(false);
  EXPECT_TRUE(registry.invoke("demo.raw", Json::object()));
  registry.set_check_results(true);
  auto caught = registry.invoke("demo.raw", Json::object());
  ASSERT_FALSE(caught);
  EXPECT_EQ(caught.error().code, "internal");
  EXPECT_NE(caught.error().message.find("\"text\""), std::string::npos);
}

TEST(CommandRegistry, CatalogueListsCommandsAndEventsSortedByName) {
  CommandRegistry registry;
  registry.define<Empty, std::nullptr_t>("b.second", "two", [](const Empty&) -> Result<std::nullptr_t> { return nullptr; });
  registry.define<Number, std::string>("a.first", "one", [](const Number&) -> Result<std::string> { return std::string(); });
  registry.declare(EventType<Greeting>{"greeted", "Someone was greeted."});
  const Json catalogue = registry.catalogue();
  ASSERT_EQ(catalogue["commands"].size(), 2u);
  EXPECT_EQ(catalogue["commands"][0]["name"], "a.first");
  EXPECT_EQ(catalogue["commands"][0]["arguments"]["title"], "DemoNumber");
  EXPECT_EQ(catalogue["commands"][1]["result"], Json({{"type", "null"}}));
  EXPECT_EQ(catalogue["events"][0]["name"], "greeted");
  EXPECT_EQ(catalogue["events"][0]["payload"]["title"], "DemoGreeting");
  EXPECT_EQ(registry.event_schema("greeted")["title"], "DemoGreeting");
}

}  // namespace
}  // namespace lomaru
