// Lesson ids, the vocabulary audio address, the lesson queries with their
// payload memory, and the curriculum service with its generation rule.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "content_fixture.h"
#include "core/content/content_module.h"
#include "core/content/curriculum_service.h"
#include "core/content/lesson_id.h"
#include "core/content/lesson_queries.h"
#include "core/content/vocabulary_audio.h"

using namespace lomaru;
using namespace lomaru::content;
using namespace lomaru::content::testing;

namespace {

TEST(LessonIds, ResolveByTheCourseRules) {
  const std::vector<int> units = {1, 2, 3, 4, 5, 6};
  const struct {
    const char* text;
    LessonIdKind kind;
    const char* id;
  } cases[] = {
      {"1.0", LessonIdKind::Curriculum, "1.0"},      {"2.10", LessonIdKind::Curriculum, "2.10"},
      {"review", LessonIdKind::Review, "review"},    {"my-name", LessonIdKind::MyName, "my-name"},
      {" CUSTOM-12 ", LessonIdKind::Custom, "custom-12"}, {"custom-7", LessonIdKind::Custom, "custom-7"},
      {"11.0", LessonIdKind::Custom, "11.0"},        {"7.1", LessonIdKind::Custom, "7.1"},
      {"Review", LessonIdKind::Custom, "Review"},    {"abc", LessonIdKind::Custom, "abc"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_lesson_id(c.text, units);
    EXPECT_EQ(resolved.kind, c.kind) << c.text;
    EXPECT_EQ(resolved.id, c.id) << c.text;
  }
}

TEST(LessonIds, UnitMembershipAndCourseOrder) {
  EXPECT_TRUE(lesson_belongs_to_unit("1.10", 1));
  EXPECT_FALSE(lesson_belongs_to_unit("11.0", 1));
  EXPECT_FALSE(lesson_belongs_to_unit("1.10", 11));
  std::vector<std::string> ids = {"2.0", "1.10", "custom-1", "1.9", "1.2", "10.0", "1.0"};
  std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return lesson_id_less(a, b); });
  EXPECT_EQ(ids, (std::vector<std::string>{"1.0", "1.2", "1.9", "1.10", "2.0", "10.0", "custom-1"}));
}

TEST(VocabularyAudio, IdsComeFromTheNormalisedText) {
  const struct {
    const char* thai;
    const char* id;
  } cases[] = {
      {"น้ำ", "vocab-e19-e49-e33"},
      {"สวัสดี", "vocab-e2a-e27-e31-e2a-e14-e35"},
      {"  สวัสดี\t", "vocab-e2a-e27-e31-e2a-e14-e35"},
      {"ไม่  เป็น\n ไร", "vocab-e44-e21-e48-20-e40-e1b-e47-e19-20-e44-e23"},
      {"e\xCC\x81", "vocab-e9"},  // e + combining acute is composed by NFC
  };
  for (const auto& c : cases) {
    auto id = vocabulary_audio_id(c.thai);
    ASSERT_TRUE(id) << c.thai;
    EXPECT_EQ(id.value(), c.id) << c.thai;
  }
  for (const char* empty : {"", "   ", "\n\t"}) {
    auto id = vocabulary_audio_id(empty);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message, "Cannot build vocabulary audio id for empty text.");
  }
}

TEST(VocabularyAudio, AddressIsTheStorageDownloadAddress) {
  AudioStorage storage{"https://storage.example", "lomaru-test.appspot.com"};
  auto url = vocabulary_audio_url("น้ำ", storage);
  ASSERT_TRUE(url);
  EXPECT_EQ(url.value(),
            "https://storage.example/v0/b/lomaru-test.appspot.com/o/"
            "audio%2Fvocabulary%2Fwords%2Fvocab-e19-e49-e33.opus?alt=media");
}

TEST(StoredLessons, ConvertToTheLanguageOfTheDatabase) {
  const Json stored = Json::parse(R"({
    "id": "3.1", "title": "Titre",
    "vocabulary": [{"thai": "น้ำ", "phonetic": "náam", "translations": "eau", "zhuyin": "ㄋㄚˊ"}],
    "worksheet": [
      {"type": "JUMBLED_SENTENCE", "prompt": "Ordre", "sentences": [
        {"correctOrder": ["ก", "ข"], "tokens": ["ข", "ก"]},
        {"correctOrder": ["ก", "ข"], "tokens": ["ข"], "hint": "indice"}]},
      {"type": "FILL_IN_THE_BLANK", "prompt": "Remplir", "sentences": [{"start": "a", "correctAnswer": "ข/ค", "end": ""}]},
      {"type": "DRAWING", "canvas": 3}
    ],
    "listeningSpeaking": {"speakingPrompt": "สวัสดี", "phoneticPrompt": "sà-wàt-dii"}
  })");
  auto lesson = lesson_from_stored(stored, "fr", [](const std::string& thai) { return vocabulary_audio_url(thai, {}); });
  ASSERT_TRUE(lesson) << lesson.error().message;
  const Lesson& l = lesson.value();
  EXPECT_EQ(l.title, (LocalizedText{{"fr", "Titre"}}));
  EXPECT_EQ(l.vocabulary[0].translations, (LocalizedText{{"fr", "eau"}}));
  EXPECT_EQ(l.vocabulary[0].zhuyin, "ㄋㄚˊ");
  EXPECT_NE(l.vocabulary[0].audio_url.find("vocab-e19-e49-e33.opus"), std::string::npos);
  // An item of a kind the program does not know is left out: nothing could show it.
  ASSERT_EQ(l.worksheet.size(), 2u);
  const auto& jumbled = std::get<JumbledSentenceItem>(l.worksheet[0]).sentences;
  EXPECT_EQ(jumbled[0].offered_tokens(), (std::vector<std::string>{"ข", "ก"}));
  EXPECT_FALSE(jumbled[1].offered_tokens());  // tokens of another length are ignored
  EXPECT_FALSE(jumbled[0].hint);
  EXPECT_EQ(std::get<FillInTheBlankItem>(l.worksheet[1]).sentences[0].end, (LocalizedText{{"fr", ""}}));
  EXPECT_EQ(worksheet_type_of(l.worksheet[1]), WorksheetType::FillInTheBlank);
  ASSERT_TRUE(l.listening_speaking);
  EXPECT_EQ(l.listening_speaking->speaking_prompt, (LocalizedText{{"fr", "สวัสดี"}}));
  EXPECT_FALSE(l.listening_speaking->speaking_type);
  // A payload has no summary; the loaded lists give it.
  EXPECT_EQ(l.content_summary->worksheet_count, 2);
  EXPECT_EQ(l.content_summary->exercise_count, 2);
  EXPECT_TRUE(l.content_summary->has_listening_speaking);

  Json empty_thai = stored;
  empty_thai["vocabulary"][0]["thai"] = " ";
  auto failed = lesson_from_stored(empty_thai, "fr", [](const std::string& thai) { return vocabulary_audio_url(thai, {}); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Cannot build vocabulary audio id for empty text.");
}

TEST(CurriculumLanguage, IsTheContentLanguageOrEnglish) {
  EXPECT_EQ(curriculum_language("pt-BR"), "pt-BR");
  EXPECT_EQ(curriculum_language("zh-TW"), "zh-TW");
  EXPECT_EQ(curriculum_language("pt"), "en");
  EXPECT_EQ(curriculum_language("th"), "en");
}

// --- lesson queries over the fixture databases ---

class LessonQueriesOnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = make_fixture_content();
    ContentQueryOptions options;
    options.sources.embedded = content_->reader();
    service_ = std::make_unique<ContentQueryService>(content_->manifest, options);
    queries_ = std::make_unique<LessonQueries>(*service_);
  }
  std::unique_ptr<FixtureContent> content_;
  std::unique_ptr<ContentQueryService> service_;
  std::unique_ptr<LessonQueries> queries_;
};

TEST_F(LessonQueriesOnFixture, PayloadsAreReadOnceAndRemembered) {
  auto missing = queries_->get_lesson_payload("9.9", "en");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing.value(), nullptr);

  auto first = queries_->get_lesson_payload("1.0", "en");
  auto again = queries_->get_lesson_payload("1.0", "en");
  ASSERT_TRUE(first && again && first.value());
  EXPECT_EQ(first.value(), again.value());  // the same parsed payload
  EXPECT_EQ((*first.value())["title"], "Introduction");
  EXPECT_EQ((*queries_->get_lesson_payload("1.0", "fr").value())["title"], "Introduction (fr)");

  queries_->clear_lesson_payload_cache();
  EXPECT_NE(queries_->get_lesson_payload("1.0", "en").value(), first.value());
}

TEST_F(LessonQueriesOnFixture, UnitPayloadsComeInLessonOrderAndFillTheMemory) {
  auto unit = queries_->get_unit_lesson_payloads(1, "en");
  ASSERT_TRUE(unit);
  std::vector<std::string> ids;
  for (const auto& payload : unit.value()) ids.push_back((*payload)["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"1.0", "1.9", "1.10"}));
  EXPECT_EQ(queries_->get_lesson_payload("1.10", "en").value(), unit.value()[2]);

  auto catalog = queries_->list_lesson_catalog("en");
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog.value().size(), 4u);
  EXPECT_EQ(catalog.value()[3]["id"], "2.0");
  EXPECT_EQ(catalog.value()[3]["worksheet"], Json::array());
}

// --- the curriculum service ---

// A lesson source whose reads can be held at a gate and made to fail.
class GatedSource : public LessonSource {
 public:
  explicit GatedSource(LessonSource& real) : real_(real) {}

  Result<LessonPayload> get_lesson_payload(const std::string& id, const std::string& locale) override {
    const bool fail = failing_;
    pass("payload:" + locale + ":" + id);
    if (fail) return Error{"unavailable", "Content database request timed out"};
    return real_.get_lesson_payload(id, locale);
  }
  Result<std::vector<Json>> list_lesson_catalog(const std::string& locale) override {
    const bool fail = failing_;
    pass("catalog:" + locale);
    if (fail) return Error{"unavailable", "Content database request timed out"};
    return real_.list_lesson_catalog(locale);
  }
  Result<std::vector<LessonPayload>> get_unit_lesson_payloads(int unit, const std::string& locale) override {
    const bool fail = failing_;
    pass("unit:" + locale + ":" + std::to_string(unit));
    if (fail) return Error{"unavailable", "Content database request timed out"};
    return real_.get_unit_lesson_payloads(unit, locale);
  }
  void clear_lesson_payload_cache() override { real_.clear_lesson_payload_cache(); }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void wait_for_waiters(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }
  void set_failing(bool failing) { failing_ = failing; }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void pass(const std::string& call) {
    std::unique_lock lock(mutex_);
    calls_.push_back(call);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    --waiting_;
  }

  LessonSource& real_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int waiting_ = 0;
  std::atomic<bool> failing_{false};
  std::vector<std::string> calls_;
};

class Curriculum : public LessonQueriesOnFixture {
 protected:
  void SetUp() override {
    LessonQueriesOnFixture::SetUp();
    source_ = std::make_unique<GatedSource>(*queries_);
    curriculum_ = std::make_unique<CurriculumService>(*source_, content_->catalog);
  }
  std::vector<std::string> lesson_ids(int unit) {
    std::vector<std::string> ids;
    for (const auto& lesson : curriculum_->get_unit_lessons(unit)) ids.push_back(lesson.id);
    return ids;
  }
  std::unique_ptr<GatedSource> source_;
  std::unique_ptr<CurriculumService> curriculum_;
};

TEST_F(Curriculum, PlaceholdersNeedNoDatabase) {
  const auto units = curriculum_->units();
  ASSERT_EQ(units.size(), 6u);
  EXPECT_EQ(lesson_ids(1), (std::vector<std::string>{"1.0", "1.9", "1.10"}));
  EXPECT_EQ(lesson_ids(2), (std::vector<std::string>{"2.0"}));
  EXPECT_TRUE(lesson_ids(3).empty());
  EXPECT_TRUE(lesson_ids(11).empty());
  const Lesson& intro = units[0].lessons[0];
  EXPECT_EQ(localized_text(intro.title, "fr"), "Introduction (fr)");
  EXPECT_TRUE(intro.vocabulary.empty());
  EXPECT_EQ(intro.content_summary->vocabulary_words, (std::vector<std::string>{"สวัสดี", "ครับ/ค่ะ", "น้ำ"}));
  EXPECT_EQ(localized_text(units[0].title, "fr"), "Fondations Essentielles");
  EXPECT_FALSE(curriculum_->is_catalog_hydrated());
  EXPECT_TRUE(source_->calls().empty());
  EXPECT_EQ(content_->reads, 0);
  EXPECT_EQ(curriculum_->lessons().size(), 4u);
}

TEST_F(Curriculum, CatalogHydratesOncePerLanguage) {
  auto units = curriculum_->load_catalog_on_demand();
  ASSERT_TRUE(units);
  EXPECT_TRUE(curriculum_->is_catalog_hydrated());
  EXPECT_EQ(units.value()[0].lessons[0].vocabulary.size(), 3u);
  EXPECT_EQ(units.value()[0].lessons[0].title, (LocalizedText{{"en", "Introduction"}}));
  ASSERT_TRUE(curriculum_->load_catalog_on_demand());
  EXPECT_EQ(source_->calls(), (std::vector<std::string>{"catalog:en"}));
}

TEST_F(Curriculum, LessonLoadsShareOneReadAndReplaceTheListedLesson) {
  source_->hold();
  Result<LessonLoad> first = Error{}, second = Error{};
  std::thread a([&] { first = curriculum_->load_lesson_on_demand("1.0"); });
  source_->wait_for_waiters(1);
  std::thread b([&] { second = curriculum_->load_lesson_on_demand("1.0"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  source_->release();
  a.join();
  b.join();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first.value().lesson && second.value().lesson);
  EXPECT_EQ(first.value().lesson->worksheet.size(), 5u);
  EXPECT_EQ(source_->calls(), (std::vector<std::string>{"payload:en:1.0", "catalog:en"}));
  EXPECT_EQ(curriculum_->get_unit_lessons(1)[0].worksheet.size(), 5u);
  EXPECT_TRUE(curriculum_->get_lesson("1.0"));
  EXPECT_FALSE(curriculum_->get_lesson("1.9"));

  auto unknown = curriculum_->load_lesson_on_demand("9.9");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown.value().lesson);
  EXPECT_FALSE(unknown.value().stale);
}

TEST_F(Curriculum, ALoadThatFinishesAfterALanguageSwitchIsDropped) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing load" : "successful load");
    curriculum_->set_language("en");
    source_->set_failing(fails);
    source_->hold();
    Result<LessonLoad> late = Error{};
    std::thread loader([&] { late = curriculum_->load_lesson_on_demand("1.0"); });
    source_->wait_for_waiters(1);
    curriculum_->set_language("fr");
    source_->set_failing(false);
    source_->release();
    loader.join();
    ASSERT_TRUE(late);
    EXPECT_TRUE(late.value().stale);
    EXPECT_FALSE(late.value().lesson);
    EXPECT_FALSE(curriculum_->get_lesson("1.0"));
    EXPECT_FALSE(curriculum_->error());  // a dropped failure is not reported either
    EXPECT_EQ(curriculum_->language_code(), "fr");
    EXPECT_FALSE(curriculum_->is_catalog_hydrated());
    EXPECT_TRUE(curriculum_->get_unit_lessons(1)[0].vocabulary.empty());  // the new language's placeholders
    auto fresh = curriculum_->load_lesson_on_demand("1.0");
    ASSERT_TRUE(fresh && fresh.value().lesson);
    EXPECT_EQ(fresh.value().lesson->title, (LocalizedText{{"fr", "Introduction (fr)"}}));
  }
}

TEST_F(Curriculum, FailuresSetTheErrorUntilRetryAndAreNotRemembered) {
  source_->set_failing(true);
  auto failed = curriculum_->load_lesson_on_demand("1.0");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Content database request timed out");
  EXPECT_EQ(curriculum_->error(), "Content database request timed out");
  curriculum_->load_unit_on_demand(2);
  EXPECT_TRUE(curriculum_->loading_units().empty());
  curriculum_->retry();
  EXPECT_FALSE(curriculum_->error());
  source_->set_failing(false);
  auto loaded = curriculum_->load_lesson_on_demand("1.0");
  ASSERT_TRUE(loaded && loaded.value().lesson);
  EXPECT_FALSE(curriculum_->error());
}

TEST_F(Curriculum, AUnitLoadsInOneReadAndPrimesItsLessons) {
  curriculum_->load_unit_on_demand(1);
  EXPECT_FALSE(curriculum_->error());
  EXPECT_TRUE(curriculum_->is_unit_loaded(1));
  EXPECT_FALSE(curriculum_->is_unit_loaded(2));
  EXPECT_FALSE(curriculum_->is_unit_loaded(3));  // no lessons
  const auto lessons = curriculum_->get_unit_lessons(1);
  ASSERT_EQ(lessons.size(), 3u);
  EXPECT_EQ(lessons[1].vocabulary[0].thai, "เก้า");
  auto cached = curriculum_->load_lesson_on_demand("1.10");
  ASSERT_TRUE(cached && cached.value().lesson);
  EXPECT_EQ(source_->calls(), (std::vector<std::string>{"unit:en:1"}));
}

TEST_F(Curriculum, ListenersHearEveryNewUnitList) {
  int heard = 0;
  size_t last_vocabulary = 0;
  curriculum_->subscribe([&](const std::vector<content::Unit>& units) {
    ++heard;
    last_vocabulary = units[0].lessons[0].vocabulary.size();
  });
  ASSERT_TRUE(curriculum_->load_catalog_on_demand());
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(last_vocabulary, 3u);
  curriculum_->set_language("de-DE");
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(last_vocabulary, 0u);
}

TEST_F(Curriculum, UnknownLanguagesServeEnglish) {
  curriculum_->set_language("th");
  EXPECT_EQ(curriculum_->language_code(), "en");
  EXPECT_EQ(curriculum_->resolve_lesson_id(" CUSTOM-12 ").id, "custom-12");
  EXPECT_EQ(curriculum_->resolve_lesson_id("3.0").kind, LessonIdKind::Curriculum);
}

TEST(MyNameLesson, IsOneWordInTheLearnersLanguage) {
  auto lesson = my_name_lesson("ทอม", "Tom", "Practice my name", "my name", "fr", {});
  ASSERT_TRUE(lesson);
  EXPECT_EQ(lesson.value().id, "my-name");
  ASSERT_EQ(lesson.value().vocabulary.size(), 1u);
  EXPECT_EQ(lesson.value().vocabulary[0].phonetic, "Tom");
  EXPECT_EQ(lesson.value().vocabulary[0].translations, (LocalizedText{{"fr", "my name"}}));
  EXPECT_TRUE(lesson.value().worksheet.empty());
}

// --- commands ---

TEST_F(Curriculum, CommandsServeLessonsAndTakeNoSql) {
  CommandRegistry registry;
  ContentModule(*curriculum_).register_commands(registry);
  RequestContext context;
  registry.set_context_source([&context] { return context; });
  for (const auto& command : registry.catalogue()["commands"]) {
    const Json properties = command["arguments"].value("properties", Json::object());
    for (const auto& [name, _] : properties.items()) {
      EXPECT_EQ(name.find("sql"), std::string::npos) << command["name"];
    }
  }
  auto units = registry.invoke("curriculum.units", Json::object());
  ASSERT_TRUE(units);
  EXPECT_EQ(units.value()["units"].size(), 6u);
  EXPECT_EQ(units.value()["units"][0]["lessons"][2]["id"], "1.10");

  auto lesson = registry.invoke("curriculum.loadLesson", {{"lessonId", "1.0"}});
  ASSERT_TRUE(lesson) << lesson.error().message;
  EXPECT_EQ(lesson.value()["kind"], "curriculum");
  EXPECT_EQ(lesson.value()["lesson"]["vocabulary"][2]["thai"], "น้ำ");
  EXPECT_EQ(lesson.value()["lesson"]["worksheet"][3]["questions"][0]["correctIndex"], 0);

  auto custom = registry.invoke("curriculum.loadLesson", {{"lessonId", " CUSTOM-12 "}});
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom.value()["kind"], "custom");
  EXPECT_EQ(custom.value()["lessonId"], "custom-12");
  EXPECT_TRUE(custom.value()["lesson"].is_null());

  // The curriculum follows the interface language of the request.
  context.language = "fr";
  auto state = registry.invoke("curriculum.state", Json::object());
  ASSERT_TRUE(state);
  EXPECT_EQ(state.value()["languageCode"], "fr");
  EXPECT_FALSE(state.value()["isCatalogHydrated"]);
  auto unit = registry.invoke("curriculum.loadUnit", {{"unitId", 2}});
  ASSERT_TRUE(unit);
  EXPECT_TRUE(unit.value()["loaded"]);
  EXPECT_EQ(unit.value()["lessons"][0]["listeningSpeaking"]["speakingPrompt"]["fr"], "กินข้าวแล้ว");
  EXPECT_FALSE(registry.invoke("curriculum.loadLesson", {{"sql", "DROP TABLE lessons"}}));
}

}  // namespace
