#include "core/base/record.h"

#include <gtest/gtest.h>

#include "core/base/json_schema.h"

namespace lomaru {
namespace {

struct Tag {
  std::string name;
  LOMARU_RECORD(Tag, field("name", &Tag::name).max_length(8))
};

struct Note {
  std::string kind = "note";
  LOMARU_RECORD(Note, field("kind", &Note::kind).one_of({"note"}))
};
struct Mark {
  std::string kind = "mark";
  int score = 0;
  LOMARU_RECORD(Mark, field("kind", &Mark::kind).one_of({"mark"}), field("score", &Mark::score).range(0, 10))
};

struct Sample {
  std::string title;
  int count = 0;
  double share = 0;
  bool done = false;
  std::optional<std::string> nickname;                  // absent when empty
  std::optional<std::string> story;                     // always written; null when empty
  std::optional<std::optional<std::string>> cleared;    // absent, null or a text
  std::vector<Tag> tags;
  std::map<std::string, int> scores;
  std::vector<std::pair<std::string, double>> weights;  // a map that keeps its order
  std::variant<Note, Mark> item;
  Json extra;
  LOMARU_RECORD(Sample, field("title", &Sample::title), field("count", &Sample::count).at_least(0),
                field("share", &Sample::share), field("done", &Sample::done), field("nickname", &Sample::nickname),
                field("story", &Sample::story).or_null(), field("cleared", &Sample::cleared),
                field("tags", &Sample::tags), field("scores", &Sample::scores), field("weights", &Sample::weights),
                field("item", &Sample::item), field("extra", &Sample::extra))
};

TEST(Records, OneDeclarationGivesSchemaEncodingAndDecoding) {
  Sample sample;
  sample.title = "Lesson";
  sample.count = 3;
  sample.share = 0.5;
  sample.tags = {{"thai"}};
  sample.scores = {{"1.0", 80}};
  sample.weights = {{"review", 2.5}, {"alphabet", 1}};
  sample.item = Mark{"mark", 7};
  sample.extra = {{"any", Json::array({1, "two"})}};
  sample.cleared = std::optional<std::string>();

  const Json json = encode(sample);
  EXPECT_EQ(json, Json::parse(R"({"title": "Lesson", "count": 3, "share": 0.5, "done": false, "story": null,
    "cleared": null, "tags": [{"name": "thai"}], "scores": {"1.0": 80}, "weights": {"review": 2.5, "alphabet": 1.0},
    "item": {"kind": "mark", "score": 7}, "extra": {"any": [1, "two"]}})"));
  EXPECT_FALSE(schema::validate(schema_for<Sample>(), json));

  auto back = decode<Sample>(json);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(std::get<Mark>(back.value().item).score, 7);
  EXPECT_EQ(back.value().weights.size(), 2u);
  EXPECT_FALSE(back.value().nickname);
  ASSERT_TRUE(back.value().cleared);  // given as null: present and empty
  EXPECT_FALSE(*back.value().cleared);
  EXPECT_EQ(encode(back.value()), json);

  Json without = json;
  without.erase("cleared");
  EXPECT_FALSE(decode<Sample>(without).value().cleared);  // left out: absent
}

TEST(Records, TheSchemaHoldsTheConstraintsAndNamesTheRecords) {
  const Json& schema = schema_for<Sample>();
  EXPECT_EQ(schema["title"], "Sample");
  EXPECT_EQ(schema["properties"]["tags"]["items"]["title"], "Tag");
  const auto required = schema["required"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(required.begin(), required.end(), "story"), required.end());
  EXPECT_EQ(std::find(required.begin(), required.end(), "nickname"), required.end());

  const Json good = encode(Sample{});
  const struct {
    const char* name;
    Json change;
  } faults[] = {
      {"a negative count", {{"count", -1}}},
      {"a tag too long", {{"tags", Json::array({{{"name", "much too long"}}})}}},
      {"an item of neither kind", {{"item", {{"kind", "mark"}, {"score", 11}}}}},
      {"a missing required field", {{"story", "x"}, {"title", nullptr}}},
      {"a field the record does not have", {{"totalPoints", 5}}},
  };
  for (const auto& fault : faults) {
    Json bad = good;
    for (const auto& [key, value] : fault.change.items()) {
      if (value.is_null() && key == "title") bad.erase(key);
      else bad[key] = value;
    }
    EXPECT_TRUE(schema::validate(schema, bad)) << fault.name;
  }
}

TEST(Records, DecodingAValueOfTheWrongShapeNamesTheField) {
  const auto result = decode<Sample>(Json::parse(R"({"title": 5})"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "invalid-argument");
  EXPECT_EQ(result.error().message, "\"title\" must be a text.");
  EXPECT_EQ(decode<Tag>(Json::array()).error().message, "The value must be an object.");
}

}  // namespace
}  // namespace lomaru
