#include "core/store/document_model.h"

#include <gtest/gtest.h>

namespace lomaru::store {
namespace {

constexpr int64_t kNow = 1'750'000'000'000;

struct WriteCase {
  const char* name;
  std::optional<Json> current;  // nothing: the document is absent
  Write write;
  Json expected;  // the document after the write (as JSON text, so 1 and 1.0 differ)
};

Write set(Json data) { return {Write::Kind::Set, "users/u1", std::move(data), {}, {}}; }
Write merge(Json data) { return {Write::Kind::Set, "users/u1", std::move(data), {true}, {}}; }
Write update(FieldUpdates fields) { return {Write::Kind::Update, "users/u1", Json(), {}, std::move(fields)}; }

TEST(DocumentWrites, ApplyAsDocumented) {
  using namespace field_value;
  const Json profile = {{"a", 1}, {"b", {{"c", 2}, {"x", 1}}}};
  const WriteCase cases[] = {
      {"set replaces the document", profile, set({{"b", {{"d", 3}}}}), {{"b", {{"d", 3}}}}},
      {"merge merges maps deeply", profile, merge({{"b", {{"d", 3}}}}),
       {{"a", 1}, {"b", {{"c", 2}, {"d", 3}, {"x", 1}}}}},
      {"merge with an empty map clears that map", profile, merge({{"b", Json::object()}}), {{"a", 1}, {"b", Json::object()}}},
      {"merge creates an absent document", std::nullopt, merge({{"a", 1}}), {{"a", 1}}},
      {"update by dotted path changes one nested field", profile, update({{"b.c", 5}}),
       {{"a", 1}, {"b", {{"c", 5}, {"x", 1}}}}},
      {"update with a map replaces the whole map", profile, update({{"b", {{"d", 1}}}}), {{"a", 1}, {"b", {{"d", 1}}}}},
      {"dotted text addresses a week key", Json{{"weeklyPoints", {{"2026-06", 3}}}}, update({{"weeklyPoints.2026-07", 10}}),
       {{"weeklyPoints", {{"2026-06", 3}, {"2026-07", 10}}}}},
      {"a segment list keeps a key with dots whole", Json::object(),
       update({{FieldPath::of({"worksheetProgress", "1.0"}), {{"score", 4}}}}),
       {{"worksheetProgress", {{"1.0", {{"score", 4}}}}}}},
      {"backticks keep a key with dots whole", Json::object(), update({{"worksheetProgress.`1.0`.score", 4}}),
       {{"worksheetProgress", {{"1.0", {{"score", 4}}}}}}},
      {"a Thai word is one segment", Json::object(), update({{FieldPath::of({"vocab", "สวัสดี"}), true}, {"seen.ครับ", 1}}),
       {{"vocab", {{"สวัสดี", true}}}, {"seen", {{"ครับ", 1}}}}},
      {"update through a value that is no map replaces it", Json{{"a", 5}}, update({{"a.b", 1}}), {{"a", {{"b", 1}}}}},
      {"increment on an absent field sets it", Json::object(), update({{"n", increment(int64_t{3})}}), {{"n", 3}}},
      {"increment of integers stays an integer", Json{{"n", 2}}, update({{"n", increment(int64_t{3})}}), {{"n", 5}}},
      {"increment by a fraction makes a number", Json{{"n", 2}}, update({{"n", increment(0.5)}}), {{"n", 2.5}}},
      {"increment of text replaces it", Json{{"n", "x"}}, update({{"n", increment(int64_t{1})}}), {{"n", 1}}},
      {"increment saturates", Json{{"n", INT64_MAX}}, update({{"n", increment(int64_t{1})}}), {{"n", INT64_MAX}}},
      {"increment inside merge data counts from the stored value", Json{{"p", {{"t", 4}}}},
       merge({{"p", {{"t", increment(int64_t{1})}}}}), {{"p", {{"t", 5}}}}},
      {"increment in set data starts afresh", Json{{"n", 7}}, set({{"n", increment(int64_t{1})}}), {{"n", 1}}},
      {"array union adds what is missing once", Json{{"l", {1, 2}}}, update({{"l", array_union({2, 3, 3})}}),
       {{"l", {1, 2, 3}}}},
      {"array union treats 1 and 1.0 as one value", Json{{"l", {1}}}, update({{"l", array_union({1.0})}}), {{"l", {1}}}},
      {"array union on an absent field", Json::object(), update({{"l", array_union({"a", "a"})}}), {{"l", {"a"}}}},
      {"array removal removes every equal element", Json{{"l", {1, 2, 1, 3}}}, update({{"l", array_remove({1})}}),
       {{"l", {2, 3}}}},
      {"array removal on an absent field leaves an empty list", Json::object(), update({{"l", array_remove({1})}}),
       {{"l", Json::array()}}},
      {"field deletion in an update", profile, update({{"b.c", delete_field()}}), {{"a", 1}, {"b", {{"x", 1}}}}},
      {"field deletion in a merge", profile, merge({{"a", delete_field()}}), {{"b", {{"c", 2}, {"x", 1}}}}},
      {"server time stamp is the commit time", Json::object(), update({{"at", server_timestamp()}}),
       {{"at", {{"__time", kNow}}}}},
  };
  for (const auto& c : cases) {
    auto result = apply_write(c.write, c.current, kNow);
    ASSERT_TRUE(result) << c.name << ": " << result.error().message;
    ASSERT_TRUE(result.value().has_value()) << c.name;
    EXPECT_EQ(result.value()->dump(), c.expected.dump()) << c.name;
  }
}

TEST(DocumentWrites, RefuseFaultyWrites) {
  using namespace field_value;
  struct Case {
    const char* name;
    std::optional<Json> current;
    Write write;
    const char* code;
  };
  Write bad_path = set({{"a", 1}});
  bad_path.path = "users/../u1";
  const Case cases[] = {
      {"updating an absent document", std::nullopt, update({{"a", 1}}), "not-found"},
      {"field deletion in a plain set", Json::object(), set({{"a", delete_field()}}), "invalid-argument"},
      {"an empty field path segment", Json::object(), update({{"a..b", 1}}), "invalid-argument"},
      {"the same field twice", Json::object(), update({{"a", 1}, {"a.b", 2}}), "invalid-argument"},
      {"a reserved field name", Json::object(), set({{"__secret", 1}}), "invalid-argument"},
      {"a transform inside a list", Json::object(), set({{"l", Json::array({increment(int64_t{1})})}}),
       "invalid-argument"},
      {"a number that is not finite", Json::object(), set({{"x", std::nan("")}}), "invalid-argument"},
      {"text that is not UTF-8", Json::object(), set({{"x", std::string("\xff\xfe")}}), "invalid-argument"},
      {"a document path with ..", Json::object(), bad_path, "invalid-argument"},
  };
  for (const auto& c : cases) {
    auto result = apply_write(c.write, c.current, kNow);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name;
  }
}

TEST(DocumentValues, OrderAcrossKinds) {
  // Each value sorts strictly before the next.
  const Json ordered[] = {nullptr, false, true, -1.5, -1, 0, 2, 2.5, timestamp_value(-5), timestamp_value(10),
                          "", "B", "a", "ab", "ก", Json::array(), Json::array({1}), Json::array({1, 0}),
                          Json::object(), Json{{"a", 1}}, Json{{"b", 0}}};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(compare_values(ordered[i], ordered[i + 1]), 0) << ordered[i].dump() << " < " << ordered[i + 1].dump();
    EXPECT_GT(compare_values(ordered[i + 1], ordered[i]), 0);
  }
  EXPECT_EQ(compare_values(2, 2.0), 0);
  EXPECT_LT(compare_values(INT64_C(9007199254740992), INT64_C(9007199254740993)), 0);
  EXPECT_GT(compare_values(INT64_C(9007199254740993), 9007199254740992.0), 0);
}

TEST(DocumentPaths, ValidateAndSplit) {
  EXPECT_TRUE(validate_document_path("users/u1/toolProgress/writing"));
  EXPECT_TRUE(validate_collection_path("users/u1/toolProgress"));
  for (const char* bad : {"", "users", "users/", "/users/u1", "users//u1", "users/./x/y", "users/__x__"})
    EXPECT_FALSE(validate_document_path(bad)) << bad;
  EXPECT_FALSE(validate_collection_path("users/u1"));
  EXPECT_EQ(parent_of("users/u1/toolProgress/writing"), "users/u1/toolProgress");
  EXPECT_EQ(collection_id_of("users/u1/toolProgress/writing"), "toolProgress");
  EXPECT_LT(compare_document_paths("users/a/x/1", "users/a-b/x/1"), 0);  // by segment, not by text
  EXPECT_EQ(FieldPath::of({"a", "1.0", "x y"}).canonical(), "a.`1.0`.`x y`");
  EXPECT_EQ(FieldPath("a.`1.0`.`x y`"), FieldPath::of({"a", "1.0", "x y"}));
  EXPECT_TRUE(FieldPath("a.`b").error());
}

TEST(DocumentQueries, JsonFormRoundTrips) {
  Query q = Query::collection_of("users/u1/toolProgress");
  q.where(FieldPath::of({"w", "1.0"}), Operator::GreaterOrEqual, 3)
      .where("tags", "array-contains", "a")
      .order_by("w.`1.0`", Direction::Descending)
      .limit_to(5)
      .start_after({3});
  auto back = query_from_json(to_json(q));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(to_json(back.value()), to_json(q));

  for (const Json& bad : {Json{{"collection", "users"}, {"where", {{{"field", "a"}, {"op", "~"}, {"value", 1}}}}},
                          Json{{"collection", "users/u1"}},
                          Json{{"collection", "users"}, {"limit", 0}},
                          Json{{"collection", "users"}, {"where", {{{"field", "a"}, {"op", "in"}, {"value", 1}}}}},
                          Json{{"collection", "users"}, {"limitToLast", 2}}})
    EXPECT_FALSE(query_from_json(bad)) << bad.dump();
}

}  // namespace
}  // namespace lomaru::store
