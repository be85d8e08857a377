#include "core/planning/learner_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lomaru::planning {
namespace {

// Answers in the order goal, pace, reason, speaking, reading, writing.
PlanSource source(const char* goal, const char* pace, const char* reason, const char* speaking = nullptr,
                  const char* reading = nullptr, const char* writing = nullptr) {
  const auto text = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
  return {{text(reason), text(speaking), text(reading), text(writing), text(goal), text(pace)}, {}, {}};
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

TEST(LearnerPlan, DailyMinutesFollowTheFirstRuleThatApplies) {
  struct Case {
    PlanSource source;
    int minutes;
    std::string intensity;
    std::string note;
  };
  const Case cases[] = {
      {source("fluent", "6", "living", "none", "none", "invested"), 90, "intensive", "fluency target inside six months"},
      {source("expert", "3w", "other"), 90, "intensive", "expert-track target inside six months"},
      {source("survival", "2w", "visiting"), 15, "light", "short-trip survival target"},
      {source("survival", "6w", "visiting"), 15, "light", "short-trip survival target"},
      // −3 (goal) + 2 (T = 4 ≤ 6) − 2 (visiting).
      {source("survival", "4", "visiting"), 15, "light", "commitment score -3"},
      {source("personal", nullptr, "other"), 30, "steady", "commitment score -1"},
      {source(nullptr, nullptr, nullptr), 30, "steady", "commitment score -1"},
      // 4 − 2 (T ≥ 24) + 1 (dating) + 1 (speaking none) + 1 (invested).
      {source("expert", "2y", "dating", "none", "none", "invested"), 90, "intensive", "commitment score 5"},
      {source("expert", "12", "living"), 60, "serious", "commitment score 4"},  // 4 − 1 + 1
      {source("fluent", "8", "other"), 60, "serious", "commitment score 2"},   // 6 < T < 12 adds nothing
      {source("fluent", "1.5y", "other"), 30, "steady", "commitment score 1"},
      // T = 7/30 ≤ 0.5: −4 with a survival goal.
      {source("survival", "1w", "living"), 15, "light", "commitment score -6"},
      // T = 14/30 ≤ 0.5: −4 for the visiting reason too, and −2 for visiting.
      {source("personal", "2w", "visiting"), 15, "light", "commitment score -7"},
      {source("personal", "2w", "other"), 15, "light", "commitment score -2"},
      {source("survival", "4w", "other"), 15, "light", "commitment score -6"},   // T ≤ 1.5: −3
      {source("personal", "3", "media"), 30, "steady", "commitment score 0"},    // T ≤ 3: +1
      {source("survival", "3", "other"), 15, "light", "commitment score -3"},    // T ≤ 3: 0 for survival
      {source("personal", "5", "other", "none", nullptr, "skip"), 30, "steady", "commitment score 1"},
      {source("fluent", "4", "other", "expert"), 90, "intensive", "fluency target inside six months"},
      {source("personal", "4", "living", "none", nullptr, "invested"), 60, "serious", "commitment score 4"},
  };
  for (const auto& c : cases) {
    const LearnerPlan plan = analyze_learner_plan(c.source);
    EXPECT_EQ(plan.daily_minutes, c.minutes) << c.note;
    EXPECT_EQ(plan.recommended_time_budget, c.minutes) << c.note;
    EXPECT_EQ(plan.intensity, c.intensity) << c.note;
    ASSERT_FALSE(plan.rationale.empty());
    EXPECT_EQ(plan.rationale.front(), c.note);
  }
}

TEST(LearnerPlan, AStoredPlanFillsInTargetMonthsAndLegacyMinutes) {
  PlanSource legacy;
  legacy.stored_daily_minutes = 50;
  const LearnerPlan from_legacy = analyze_learner_plan(legacy);
  EXPECT_EQ(from_legacy.daily_minutes, 60);
  EXPECT_EQ(from_legacy.intensity, "serious");
  EXPECT_EQ(from_legacy.rationale.front(), "legacy stored onboarding plan");

  // Any answer among reason, goal and pace sets the legacy minutes aside.
  PlanSource answered = source(nullptr, "none", nullptr);
  answered.stored_daily_minutes = 50;
  answered.stored_target_months = 4;
  const LearnerPlan plan = analyze_learner_plan(answered);
  EXPECT_EQ(plan.target_months, 4);
  EXPECT_EQ(plan.target_days, 120);
  EXPECT_EQ(plan.rationale.front(), "commitment score 1");  // −1 (personal) + 2 (T ≤ 6)

  // The answered pace wins over the stored months.
  answered.answers.pace = "2w";
  const LearnerPlan paced = analyze_learner_plan(answered);
  EXPECT_NEAR(*paced.target_months, 14.0 / 30.0, 1e-12);
  EXPECT_EQ(paced.target_days, 14);
}

TEST(LearnerPlan, PaceCodesBecomeMonths) {
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"2w", 14.0 / 30.0}, {"6w", 1.4},  {"1.5y", 18.0}, {"10y", 120.0}, {"6", 6.0},
      {" 9 ", 9.0},        {"none", {}}, {"", {}},       {"w", {}},      {"abc", {}},
      {"6m", {}},          {"0", {}},    {"-3", {}},     {"nan", {}},
  };
  for (const auto& [pace, months] : cases) {
    const auto result = pace_to_months(pace);
    ASSERT_EQ(result.has_value(), months.has_value()) << pace;
    if (months) {
      EXPECT_NEAR(*result, *months, 1e-12) << pace;
    }
  }
}

TEST(LearnerPlan, ScriptFlagsSteerTheWeights) {
  // Fluency inside six months, living in Thailand, starting from nothing and keen to write.
  const LearnerPlan plan = analyze_learner_plan(source("fluent", "6", "living", "none", "none", "invested"));
  EXPECT_TRUE(plan.wants_thai_script);
  EXPECT_TRUE(plan.starts_with_alphabet);
  EXPECT_FALSE(plan.avoids_thai_script);
  EXPECT_FALSE(plan.allows_stories);
  EXPECT_DOUBLE_EQ(plan.weight("alphabet"), 2.0);
  EXPECT_DOUBLE_EQ(plan.weight("reading"), 0.9);
  EXPECT_DOUBLE_EQ(plan.weight("conversation"), 2.8);
  EXPECT_DOUBLE_EQ(plan.weight("culture"), 1.9);
  EXPECT_DOUBLE_EQ(plan.weight("writing"), 1.3);
  EXPECT_EQ(plan.weight("stories"), 0);
  EXPECT_EQ(joined(plan.blocked_task_categories), "stories");
  // Ties keep the fixed order (review before flashcards, test before reading, worksheet before listening).
  EXPECT_EQ(joined(plan.recommended_task_categories),
            "conversation alphabet culture writing review flashcards test reading worksheet listening_speaking");
  EXPECT_EQ(joined(plan.rationale), "fluency target inside six months Thai script starts at alphabet level");

  struct Case {
    PlanSource source;
    bool wants, avoids, alphabet, stories;
    std::string blocked;
  };
  const Case cases[] = {
      {source("expert", nullptr, "other", nullptr, "expert", "skip"), false, true, false, false,
       "writing reading stories alphabet"},
      // A visitor who did not say he wants to write is not pushed to the script.
      {source("survival", nullptr, "visiting", nullptr, "none"), false, false, false, false,
       "writing reading stories alphabet"},
      {source("personal", nullptr, "other"), true, false, true, false, "stories"},
      // Visiting takes stories to 0 even for a good reader.
      {source("personal", nullptr, "visiting", nullptr, "intermediate"), true, false, false, true, "stories"},
      {source("fluent", nullptr, "visiting", nullptr, "beginner"), true, false, true, false, "stories"},
      {source("personal", nullptr, "media", nullptr, "advanced", "invested"), true, false, false, true, ""},
  };
  for (const auto& c : cases) {
    const LearnerPlan p = analyze_learner_plan(c.source);
    const std::string label = c.blocked + (c.source.answers.reason ? " " + *c.source.answers.reason : "");
    EXPECT_EQ(p.wants_thai_script, c.wants) << label;
    EXPECT_EQ(p.avoids_thai_script, c.avoids) << label;
    EXPECT_EQ(p.starts_with_alphabet, c.alphabet) << label;
    EXPECT_EQ(p.allows_stories, c.stories) << label;
    EXPECT_EQ(joined(p.blocked_task_categories), c.blocked) << label;
  }
}

TEST(LearnerPlan, EachWeightChangeIsFlooredAtZeroAsItIsApplied) {
  // Visiting takes stories from 0.2 to 0 (not −0.2); the fluent goal then adds 0.7.
  const LearnerPlan plan = analyze_learner_plan(source("fluent", nullptr, "visiting", nullptr, "intermediate", "invested"));
  EXPECT_DOUBLE_EQ(plan.weight("stories"), 0.7);
  EXPECT_DOUBLE_EQ(plan.weight("conversation"), 3.0);
  EXPECT_DOUBLE_EQ(plan.weight("flashcards"), 1.5);
  // The survival goal takes writing to 0: blocked unless the learner wants to write.
  EXPECT_EQ(analyze_learner_plan(source("survival", nullptr, "other")).weight("writing"), 0);
  EXPECT_DOUBLE_EQ(analyze_learner_plan(source("survival", nullptr, "other", nullptr, nullptr, "invested")).weight("writing"), 1.0);
  EXPECT_DOUBLE_EQ(analyze_learner_plan(source("survival", nullptr, "media", nullptr, "expert")).weight("stories"), 0.4);
}

TEST(LearnerPlan, BaselineFromTheLevels) {
  struct Case {
    const char* speaking;
    const char* reading;
    const char* writing;
    SkillBaseline expected;  // speaking, listening, reading, writing, known words
  };
  const Case cases[] = {
      {"none", "none", nullptr, {2, 2, 0, 0, 20}},
      {"beginner", "expert", nullptr, {10, 16, 80, 66, 2280}},
      {"expert", "intermediate", "skip", {74, 80, 46, 0, 3800}},
      {nullptr, nullptr, nullptr, {10, 16, 12, 0, 120}},
      {"advanced", "advanced", "invested", {62, 68, 66, 52, 2400}},
      {"intermediate", "none", nullptr, {38, 44, 0, 0, 900}},
  };
  for (const auto& c : cases) {
    const SkillBaseline b = analyze_learner_plan(source("personal", nullptr, "other", c.speaking, c.reading, c.writing)).baseline;
    const std::string label = std::string(c.speaking ? c.speaking : "-") + "/" + (c.reading ? c.reading : "-");
    EXPECT_EQ(b.speaking_score, c.expected.speaking_score) << label;
    EXPECT_EQ(b.listening_score, c.expected.listening_score) << label;
    EXPECT_EQ(b.reading_score, c.expected.reading_score) << label;
    EXPECT_EQ(b.writing_score, c.expected.writing_score) << label;
    EXPECT_EQ(b.estimated_known_words, c.expected.estimated_known_words) << label;
  }
}

TEST(LearnerPlan, SkillOrderRotatesNearEqualCategoriesByWeekday) {
  // Conversation and alphabet both weigh 2.0 here; the weekday decides.
  const LearnerPlan plan = analyze_learner_plan(source("personal", nullptr, "visiting", nullptr, "none", "invested"));
  EXPECT_EQ(joined(skill_order(plan, 0)), "alphabet conversation culture writing");
  EXPECT_EQ(joined(skill_order(plan, 1)), "conversation alphabet culture writing");
  EXPECT_EQ(joined(skill_order(plan, 7)), joined(skill_order(plan, 0)));
}

TEST(LearnerPlan, PreviewFillsTheRecommendedBudget) {
  struct Case {
    PlanSource source;
    int weekday;
    std::string tasks;  // ids in order
    int minutes;
    int points;
    std::vector<int> upgrades;
  };
  const Case cases[] = {
      // 90: flashcards, alphabet, three skill slots, then more skills while 10 minutes remain.
      {source("fluent", "6", "living", "none", "none", "invested"), 0,
       "preview-flashcards preview-alphabet preview-conversation preview-culture preview-writing", 55,
       30 + 25 + 40 + 30 + 30 + 150, {}},
      {source("expert", "3", "media", "intermediate", "expert", "invested"), 0,
       "preview-flashcards preview-alphabet preview-conversation preview-culture preview-stories preview-writing", 75,
       30 + 25 + 40 + 30 + 60 + 30 + 150, {}},
      // 15: the flashcards alone; the alphabet would not fit.
      {source("survival", "2w", "visiting"), 3, "preview-flashcards", 10, 30 + 25, {30, 60, 90}},
      {source("personal", nullptr, "visiting", nullptr, "none", "invested"), 3, "preview-flashcards", 10, 55,
       {30, 60, 90}},
      // 30: conversation (15) does not fit the 10 minutes left; culture does.
      {source("personal", nullptr, "other"), 0, "preview-flashcards preview-alphabet preview-culture", 30,
       30 + 25 + 30 + 50, {60, 90}},
      // 60: two slots.
      {source("expert", "12", "living", nullptr, "intermediate"), 0,
       "preview-flashcards preview-conversation preview-culture", 35, 30 + 40 + 30 + 100, {90}},
  };
  for (const auto& c : cases) {
    const PlanPreview preview = build_plan_preview(c.source, c.weekday);
    std::vector<std::string> ids;
    for (const auto& task : preview.tasks) ids.push_back(task.id);
    EXPECT_EQ(joined(ids), c.tasks);
    EXPECT_EQ(preview.total_estimated_minutes, c.minutes) << c.tasks;
    EXPECT_EQ(preview.total_potential_points, c.points) << c.tasks;
    EXPECT_EQ(preview.upgrade_options, c.upgrades) << c.tasks;
    EXPECT_LE(preview.total_estimated_minutes, preview.time_budget) << c.tasks;
  }
}

TEST(LearnerPlan, PreviewTasksCarryTheirFixedValuesAndTexts) {
  const PlanPreview preview = build_plan_preview(source("fluent", "6", "living", "none", "none", "invested"), 0);
  ASSERT_EQ(preview.tasks.size(), 5u);
  const PlanTask& flashcards = preview.tasks[0];
  EXPECT_EQ(flashcards.priority, "critical");
  EXPECT_EQ(flashcards.estimated_minutes, 10);
  EXPECT_FALSE(flashcards.skill_type);
  EXPECT_EQ(flashcards.title.size(), 4u);  // English, French, Portuguese and Mandarin
  const PlanTask& alphabet = preview.tasks[1];
  EXPECT_EQ(alphabet.priority, "high");
  EXPECT_EQ(alphabet.skill_type, "reading");

  EXPECT_EQ(preview.tasks[2].priority, "medium");
  EXPECT_EQ(preview.tasks[2].skill_type, "conversation");
  EXPECT_EQ(preview.tasks[4].priority, "low");
}

// The texts of the preview tasks are those of the interface's string tables.
TEST(LearnerPlan, PreviewTextsAreTheStringTables) {
  const auto table_of = [](const std::string& code) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data" / "strings" / (code + ".json");
    std::ifstream file(path);
    return Json::parse(file);
  };
  std::map<std::string, Json> tables;
  for (const char* code : {"en", "fr", "pt-BR", "zh-TW"}) tables[code] = table_of(code);
  const auto text = [&](const std::string& key, const std::string& code = "en") {
    for (const auto& section : tables[code])
      if (section.is_object() && section.contains(key)) return section[key].get<std::string>();
    return std::string("<missing " + key + ">");
  };

  // A 90-minute plan whose skills include all four, plus the alphabet.
  std::map<std::string, PlanTask> by_category;
  for (const auto& s : {source("fluent", "6", "living", "none", "none", "invested"),
                        source("expert", "3", "media", "intermediate", "expert", "invested")})
    for (const auto& task : build_plan_preview(s, 0).tasks) by_category[task.category] = task;
  ASSERT_EQ(preview_text_keys().size(), 6u);
  for (const auto& keys : preview_text_keys()) {
    const std::string category(keys.category);
    ASSERT_TRUE(by_category.contains(category)) << category;
    for (const char* code : {"en", "fr", "pt-BR", "zh-TW"}) {
      EXPECT_EQ(by_category[category].title.at(code), text(std::string(keys.title), code)) << category << " " << code;
      EXPECT_EQ(by_category[category].description.at(code), text(std::string(keys.description), code))
          << category << " " << code;
    }
  }
}

TEST(LearnerPlan, ReadsAProfileOrBareAnswers) {
  const Json profile = {
      {"reason", "visiting"},
      {"learningGoal", "survival"},
      {"speakingLevel", 3},
      {"onboardingChoices", {{"reason", "living"}, {"pace", "6"}, {"readingLevel", nullptr}}},
      {"readingLevel", "expert"},
      {"onboardingPlan", {{"targetMonths", 9}, {"dailyMinutes", "50"}}},
  };
  const PlanSource read = plan_source_from_json(profile);
  EXPECT_EQ(read.answers.reason, "living");
  EXPECT_EQ(read.answers.learning_goal, "survival");
  EXPECT_EQ(read.answers.pace, "6");
  EXPECT_EQ(read.answers.reading_level, "expert");
  EXPECT_FALSE(read.answers.speaking_level);
  EXPECT_EQ(read.stored_target_months, 9);
  EXPECT_FALSE(read.stored_daily_minutes);

  const PlanSource odd = plan_source_from_json(Json{{"reason", "Work"}, {"learningGoal", " fluent "}});
  const LearnerPlan plan = analyze_learner_plan(odd);
  EXPECT_FALSE(plan.choices.reason);
  EXPECT_EQ(plan.choices.learning_goal, "fluent");
  EXPECT_FALSE(plan_source_from_json(Json::array()).answers.reason);
}

TEST(LearnerPlan, SummaryCombinesTheAnalysisAndThePreview) {
  const Json summary = encode(onboarding_plan_summary(source(nullptr, "none", "media", "beginner", "none", "invested"), 0));
  EXPECT_EQ(summary["target"], "personal");
  EXPECT_EQ(summary["needsWriting"], true);
  EXPECT_EQ(summary["targetMonths"], nullptr);
  EXPECT_EQ(summary["targetDays"], nullptr);
  EXPECT_EQ(summary["dailyMinutes"], 30);  // −1 + 1 (invested)
  EXPECT_EQ(summary["recommendedTimeBudget"], 30);
  EXPECT_EQ(summary["intensity"], "steady");
  EXPECT_EQ(summary["startsWithAlphabet"], true);
  EXPECT_EQ(summary["focusWeights"]["culture"], 1.9);
  EXPECT_EQ(summary["baseline"]["readingScore"], 0);
  EXPECT_EQ(summary["previewTasks"].size(), 3u);
  EXPECT_EQ(summary["previewTasks"][0]["id"], "preview-flashcards");
  EXPECT_EQ(summary["previewTotalEstimatedMinutes"], 30);
  EXPECT_EQ(summary["previewTotalPotentialPoints"], 30 + 25 + 30 + 50);
  for (const char* key : {"wantsThaiScript", "avoidsThaiScript", "allowsStories", "blockedTaskCategories",
                          "recommendedTaskCategories", "rationale"})
    EXPECT_TRUE(summary.contains(key)) << key;
}

TEST(LearnerPlan, CompletionBonusAndBudgetSnapping) {
  EXPECT_EQ(completion_bonus(15), 25);
  EXPECT_EQ(completion_bonus(30), 50);
  EXPECT_EQ(completion_bonus(60), 100);
  EXPECT_EQ(completion_bonus(90), 150);
  EXPECT_EQ(completion_bonus(45), 0);
  const std::pair<double, int> snaps[] = {{0, 15}, {20, 15}, {20.5, 30}, {45, 30}, {46, 60}, {75, 60}, {76, 90}, {500, 90}};
  for (const auto& [minutes, budget] : snaps) EXPECT_EQ(snap_to_time_budget(minutes), budget) << minutes;
}

}  // namespace
}  // namespace lomaru::planning
