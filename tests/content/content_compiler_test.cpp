// The lesson validator and the content compiler: every fault names its file and
// field; the databases have the documented schema; the compiled catalog agrees
// with every database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "content_fixture.h"
#include "tools/content_compiler/content_build.h"
#include "tools/content_compiler/lesson_validator.h"

using namespace lomaru;
using namespace lomaru::content_compiler;
using lomaru::content::testing::fixtures_dir;
using lomaru::content::testing::TempDir;

namespace {

Json fixture_lesson(const std::string& file) {
  std::ifstream in(fixtures_dir() / "course" / "lessons" / file);
  return Json::parse(in);
}

std::string faults_text(const std::vector<LessonFault>& faults) {
  std::string out;
  for (const auto& fault : faults) out += fault.to_string() + "\n";
  return out;
}

struct ValidatorCase {
  const char* name;
  const char* pointer;  // JSON pointer into lesson 1.0
  Json value;           // null: remove the field
  const char* file_name;
  const char* field;
  const char* message;  // a part of the message
};

class ValidatorFaults : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidatorFaults, NameTheFileAndTheField) {
  const ValidatorCase& c = GetParam();
  Json lesson = fixture_lesson("1.0.json");
  const Json::json_pointer pointer(c.pointer);
  if (c.value.is_null()) {
    lesson.at(pointer.parent_pointer()).erase(pointer.back());
  } else {
    lesson[pointer] = c.value;
  }
  const auto faults = validate_lesson(lesson, c.file_name, std::string("lessons/") + c.file_name);
  ASSERT_EQ(faults.size(), 1u) << faults_text(faults);
  EXPECT_EQ(faults[0].file, std::string("lessons/") + c.file_name);
  EXPECT_EQ(faults[0].field, c.field);
  EXPECT_NE(faults[0].message.find(c.message), std::string::npos) << faults[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, ValidatorFaults,
    ::testing::Values(
        ValidatorCase{"unknown_top_field", "/difficulty", 3, "1.0.json", "difficulty", "unknown field"},
        ValidatorCase{"unknown_item_field", "/worksheet/3/questions/0/answer", 1, "1.0.json",
                      "worksheet[3].questions[0].answer", "unknown field"},
        ValidatorCase{"unknown_type", "/worksheet/0/type", "ESSAY", "1.0.json", "worksheet[0].type", "unknown worksheet type"},
        ValidatorCase{"id_not_file_name", "/id", "1.1", "1.0.json", "id", "does not match the file name 1.0.json"},
        ValidatorCase{"unit_out_of_range", "/id", "7.0", "7.0.json", "id", "unit 7"},
        ValidatorCase{"id_with_leading_zero", "/id", "01.0", "01.0.json", "id", "unit number, a full stop"},
        ValidatorCase{"empty_thai", "/vocabulary/0/thai", "  ", "1.0.json", "vocabulary[0].thai", "must not be empty"},
        ValidatorCase{"alternatives_out_of_step", "/vocabulary/1/phonetic", "khráp", "1.0.json", "vocabulary[1].phonetic",
                      "alternatives"},
        ValidatorCase{"duplicate_vocabulary", "/vocabulary/3",
                      Json{{"thai", "น้ำ"}, {"phonetic", "náam"}, {"translations", {{"en", "water again"}}}}, "1.0.json",
                      "vocabulary[3].thai", "already listed at vocabulary[2]"},
        ValidatorCase{"correct_index_outside", "/worksheet/3/questions/0/correctIndex", 3, "1.0.json",
                      "worksheet[3].questions[0].correctIndex", "3 options"},
        ValidatorCase{"correct_index_negative", "/worksheet/3/questions/0/correctIndex", -1, "1.0.json",
                      "worksheet[3].questions[0].correctIndex", "3 options"},
        ValidatorCase{"pair_without_answer", "/worksheet/1/pairs/0/answer", nullptr, "1.0.json",
                      "worksheet[1].pairs[0].answer", "is missing"},
        ValidatorCase{"tokens_other_words", "/worksheet/4/sentences/0/tokens", Json::array({"ครับ", "น้ำ"}), "1.0.json",
                      "worksheet[4].sentences[0].tokens", "same words as correctOrder"},
        ValidatorCase{"tokens_repeat_a_word", "/worksheet/4/sentences/0/tokens", Json::array({"ครับ", "ครับ"}), "1.0.json",
                      "worksheet[4].sentences[0].tokens", "same words as correctOrder"},
        ValidatorCase{"jumbled_without_hint", "/worksheet/4/sentences/0/hint", nullptr, "1.0.json",
                      "worksheet[4].sentences[0].hint", "is missing"},
        ValidatorCase{"no_english_title", "/title", Json{{"fr", "Titre"}}, "1.0.json", "title.en", "English text is missing"},
        ValidatorCase{"no_english_note", "/worksheet/0/content", Json{{"de-DE", "Hände"}}, "1.0.json",
                      "worksheet[0].content.en", "English text is missing"},
        ValidatorCase{"no_english_option", "/worksheet/3/questions/0/options/2", Json{{"fr", "aucun"}}, "1.0.json",
                      "worksheet[3].questions[0].options[2].en", "English text is missing"},
        ValidatorCase{"unknown_language", "/title/th", "บทนำ", "1.0.json", "title.th", "unknown language code"},
        ValidatorCase{"answer_as_map", "/worksheet/2/sentences/0/correctAnswer", Json{{"en", "yes"}}, "1.0.json",
                      "worksheet[2].sentences[0].correctAnswer", "must be a plain text"},
        ValidatorCase{"no_accepted_option", "/worksheet/2/sentences/0/options", Json::array({"น้ำ", "สวัสดี"}), "1.0.json",
                      "worksheet[2].sentences[0].options", "none of the options"},
        ValidatorCase{"speaking_type", "/listeningSpeaking",
                      Json{{"speakingPrompt", "สวัสดี"}, {"phoneticPrompt", "sà-wàt-dii"}, {"speakingType", "sing"}},
                      "1.0.json", "listeningSpeaking.speakingType", "\"read\" or \"open-ended\""},
        ValidatorCase{"vocabulary_not_list", "/vocabulary", "สวัสดี", "1.0.json", "vocabulary", "must be a list"}),
    [](const ::testing::TestParamInfo<ValidatorCase>& info) { return std::string(info.param.name); });

TEST(LessonValidator, AcceptsTheFixtureCourse) {
  const auto sources = load_sources(fixtures_dir() / "course");
  EXPECT_TRUE(sources.faults.empty()) << faults_text(sources.faults);
  ASSERT_EQ(sources.lessons.size(), 4u);
  // Course order: 1.9 before 1.10.
  std::vector<std::string> ids;
  for (const auto& lesson : sources.lessons) ids.push_back(lesson.lesson["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"1.0", "1.9", "1.10", "2.0"}));
}

TEST(LessonValidator, UnreadableJsonIsOneFaultForTheFile) {
  const auto faults = validate_lesson_text("{\"id\": \"1.0\",", "1.0.json", "lessons/1.0.json");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].field, "");
  EXPECT_NE(faults[0].to_string().find("lessons/1.0.json: is not valid JSON"), std::string::npos);
}

TEST(LessonValidator, AMalformedSourceFolderReportsEveryFaultWithItsFile) {
  const auto sources = load_sources(fixtures_dir() / "malformed");
  const std::string text = faults_text(sources.faults);
  EXPECT_NE(text.find("lessons/2.3.json: id: \"2.4\" does not match the file name 2.3.json"), std::string::npos) << text;
  EXPECT_NE(text.find("lessons/2.3.json: worksheet[0].sentences[0].tokens: must hold the same words"), std::string::npos)
      << text;
  EXPECT_TRUE(sources.lessons.empty());
}

// --- the compiled databases ---

struct Database {
  sqlite3* db = nullptr;
  explicit Database(const std::string& image) {
    sqlite3_open(":memory:", &db);
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    std::memcpy(copy, image.data(), image.size());
    sqlite3_deserialize(db, "main", copy, image.size(), image.size(),
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  }
  ~Database() { sqlite3_close(db); }
  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const auto* text = sqlite3_column_text(statement, c);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return out;
  }
  std::string one(const std::string& sql) const { return rows(sql).at(0).at(0); }
};

class CompiledCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    sources_ = load_sources(fixtures_dir() / "course");
    content_ = compile_content(sources_);
  }
  Sources sources_;
  CompiledContent content_;
};

TEST_F(CompiledCourse, DatabasesHaveTheDocumentedSchema) {
  const std::string image = build_database(content_.rows.at("en"));
  // The file header: page size at 16, text encoding at 56 (1: UTF-8), user version at 60.
  const auto be = [&image](size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(image.at(at + i));
    return value;
  };
  EXPECT_EQ(be(16, 2), 8192u);
  EXPECT_EQ(be(56, 4), 1u);
  EXPECT_EQ(be(60, 4), 1u);
  EXPECT_EQ(image.size() % 8192, 0u);
  const Database db(image);
  EXPECT_EQ(db.one("PRAGMA encoding"), "UTF-8");
  EXPECT_EQ(db.one("PRAGMA user_version"), "1");
  EXPECT_EQ(db.one("PRAGMA quick_check"), "ok");
  EXPECT_EQ(db.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('lessons')"),
            (std::vector<std::vector<std::string>>{{"id", "TEXT", "0", "1"},
                                                   {"unit_id", "INTEGER", "1", "0"},
                                                   {"lesson_number", "INTEGER", "1", "0"},
                                                   {"payload", "TEXT", "1", "0"},
                                                   {"catalog", "TEXT", "1", "0"}}));
  EXPECT_EQ(db.rows("SELECT name FROM pragma_index_info('lessons_unit')"),
            (std::vector<std::vector<std::string>>{{"unit_id"}, {"lesson_number"}}));
  EXPECT_NE(db.one("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'lessons'"), "0");
  // Every id is "unit_id.lesson_number".
  EXPECT_EQ(db.one("SELECT count(*) FROM lessons WHERE id <> unit_id || '.' || lesson_number"), "0");
  EXPECT_EQ(db.rows("SELECT id FROM lessons ORDER BY unit_id, lesson_number"),
            (std::vector<std::vector<std::string>>{{"1.0"}, {"1.9"}, {"1.10"}, {"2.0"}}));
}

TEST_F(CompiledCourse, PayloadAndCatalogColumns) {
  const Database db(build_database(content_.rows.at("fr")));
  const Json payload = Json::parse(db.one("SELECT payload FROM lessons WHERE id = '1.0'"));
  EXPECT_EQ(payload["title"], "Introduction (fr)");
  EXPECT_EQ(payload["vocabulary"][0], (Json{{"thai", "สวัสดี"}, {"phonetic", "sà-wàt-dii"}, {"translations", "bonjour"}}));
  // A missing translation falls back to English.
  EXPECT_EQ(payload["vocabulary"][1]["translations"], "polite particle");
  EXPECT_EQ(payload["worksheet"][2]["sentences"][0],
            (Json{{"start", "สวัสดี"}, {"correctAnswer", "ครับ/ค่ะ"}, {"end", ""}, {"options", {"ครับ", "น้ำ"}}}));
  EXPECT_EQ(payload["worksheet"][3]["questions"][0]["options"], (Json{"น้ำ", "สวัสดี", "neither"}));
  EXPECT_FALSE(payload.contains("listeningSpeaking"));

  const Json catalog = Json::parse(db.one("SELECT catalog FROM lessons WHERE id = '1.0'"));
  EXPECT_EQ(catalog["vocabulary"], payload["vocabulary"]);
  EXPECT_EQ(catalog["worksheet"], Json::array());
  EXPECT_TRUE(catalog["listeningSpeaking"].is_null());
  EXPECT_EQ(catalog["contentSummary"], (Json{{"worksheetCount", 5},
                                             {"exerciseCount", 4},
                                             {"hasListeningSpeaking", false},
                                             {"vocabularyWords", {"สวัสดี", "ครับ/ค่ะ", "น้ำ"}}}));
  const Json unit_two = Json::parse(db.one("SELECT catalog FROM lessons WHERE id = '2.0'"));
  EXPECT_TRUE(unit_two["contentSummary"]["hasListeningSpeaking"]);
}

TEST_F(CompiledCourse, CompiledCatalogAgreesWithEveryDatabase) {
  ASSERT_EQ(content_.catalog.size(), 4u);
  for (const auto& language : content_languages()) {
    const Database db(build_database(content_.rows.at(language)));
    const auto rows = db.rows("SELECT catalog FROM lessons ORDER BY unit_id, lesson_number");
    ASSERT_EQ(rows.size(), content_.catalog.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const Json stored = Json::parse(rows[i][0]);
      const auto& record = content_.catalog[i];
      EXPECT_EQ(stored["id"], record["id"]);
      EXPECT_EQ(stored["title"], record["title"][language]) << language;
      const auto& summary = record.contains("variants") && record["variants"].contains(language)
                                ? record["variants"][language]["contentSummary"]
                                : record["contentSummary"];
      EXPECT_EQ(stored["contentSummary"], Json::parse(summary.dump()));
    }
  }
  EXPECT_EQ(content_.catalog[0]["title"]["fr"], "Introduction (fr)");
  EXPECT_EQ(content_.catalog[0]["title"]["ja-JP"], "Introduction");
  EXPECT_EQ(content_.units[0]["title"]["fr"], "Fondations Essentielles");
  EXPECT_EQ(content_.units[0]["title"]["ru-RU"], "Essential Foundations");
  EXPECT_EQ(content_.units.size(), 6u);
}

TEST_F(CompiledCourse, CoverageCountsOnlyTranslatableTexts) {
  const Coverage& english = content_.coverage.at("en");
  const Coverage& french = content_.coverage.at("fr");
  EXPECT_EQ(english.written, english.total);
  EXPECT_EQ(french.total, english.total);
  EXPECT_EQ(french.written, 3u);  // the 1.0 title, "bonjour" twice
  EXPECT_EQ(content_.coverage.at("zh-TW").written, 0u);
}

TEST_F(CompiledCourse, OutputIsReproducibleAndTheVersionFollowsTheContent) {
  EXPECT_EQ(build_database(content_.rows.at("en")), build_database(content_.rows.at("en")));
  EXPECT_EQ(compile_content(sources_).version, content_.version);
  EXPECT_EQ(content_.version.size(), 16u);

  Sources changed = sources_;
  changed.lessons[0].lesson["vocabulary"][0]["translations"]["de-DE"] = "hallo";
  EXPECT_NE(compile_content(changed).version, content_.version);
}

TEST_F(CompiledCourse, ManifestListsEveryFileWithItsLengthAndDigest) {
  std::vector<DatabaseFile> files;
  for (const auto& language : content_languages()) {
    const std::string image = build_database(content_.rows.at(language));
    files.push_back({language, curriculum_asset_name(language, content_.version), image.size(), sha256_hex(image)});
  }
  const OrderedJson manifest = build_manifest(content_, files, "36854405a20e477f");
  EXPECT_EQ(manifest["schemaVersion"], 1);
  EXPECT_EQ(manifest["fingerprint"], content_.version + "-36854405a20e477f");
  EXPECT_EQ(manifest["lessonIds"], (OrderedJson{"1.0", "1.9", "1.10", "2.0"}));
  ASSERT_EQ(manifest["curriculum"].size(), 13u);
  const auto& pt = manifest["curriculum"]["pt-BR"];
  EXPECT_EQ(pt["name"], "lm-curriculum-pt-BR-" + content_.version);
  EXPECT_EQ(pt["url"], "/assets/databases/lm-curriculum-pt-BR-" + content_.version + "SQLite.db");
  EXPECT_EQ(pt["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(pt["lessonCount"], 4);
  EXPECT_EQ(manifest["dictionarySearch"]["fr"]["url"], "/content/dictionaries/lm-dictionary-search-fr-36854405a20e477f.json");
  EXPECT_EQ(manifest["dictionarySearch"]["fr"]["format"], "dictionary-search-json");
  EXPECT_EQ(manifest["dictionaryDetails"]["ko-KR"].size(), 16u);
  EXPECT_EQ(manifest["dictionary"]["en"]["embedded"], true);
  EXPECT_EQ(manifest["dictionary"]["fr"]["url"], "/content/dictionaries/lm-dictionary-fr-36854405a20e477fSQLite.db");
  // sha256 is libsodium's SHA-256.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(GeneratedSource, CarriesTheJsonUnchangedAcrossPieces) {
  OrderedJson catalog = OrderedJson::array();
  for (int i = 0; i < 400; ++i) catalog.push_back({{"id", "1." + std::to_string(i)}, {"title", {{"th", "สวัสดีครับ )lmr"}}}});
  const std::string source = generated_source(OrderedJson::object(), catalog, OrderedJson::array());
  EXPECT_NE(source.find("kCompiledContentJson"), std::string::npos);
  // The raw-string delimiter never occurs inside the JSON.
  EXPECT_NE(source.find("R\"lmrx("), std::string::npos);
}

TEST(WriteIfChanged, LeavesAnUnchangedFileAlone) {
  TempDir dir;
  const auto path = dir.path / "a.db";
  EXPECT_TRUE(write_if_changed(path, "one"));
  EXPECT_FALSE(write_if_changed(path, "one"));
  EXPECT_TRUE(write_if_changed(path, "two"));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
}

}  // namespace

namespace {

TEST(Translations, AreLaidIntoTheTextsTheyTranslate) {
  Json lesson = Json::parse(R"({"id": "1.0", "title": {"en": "Greetings", "de-DE": "Grüße"},
    "vocabulary": [{"thai": "น้ำ", "phonetic": "náam", "translations": {"en": "water"}}],
    "worksheet": [{"type": "CULTURAL_NOTE", "title": {"en": "Wai"}, "content": {"en": "Old text"}}]})");
  const Json file = Json::parse(R"({
    "/vocabulary/0/translations": {"en": "water", "text": "eau"},
    "/worksheet/0/title": {"en": "Wai", "text": ""},
    "/worksheet/0/content": {"en": "Older text", "text": "Ancien texte"},
    "/vocabulary/0/thai": {"en": "น้ำ", "text": "eau"},
    "/worksheet/9/title": {"en": "Wai", "text": "Wai"}})");
  std::vector<LessonFault> faults;
  const TranslationResult result = apply_translations(lesson, "fr", file, "translations/fr/1.0.json", faults);
  EXPECT_EQ(result.applied, 1u);
  EXPECT_EQ(result.stale, 1u);  // its English changed since it was translated
  EXPECT_EQ(lesson["vocabulary"][0]["translations"]["fr"], "eau");
  EXPECT_FALSE(lesson["worksheet"][0]["title"].contains("fr"));    // empty: not translated yet
  EXPECT_FALSE(lesson["worksheet"][0]["content"].contains("fr"));  // stale: left out
  ASSERT_EQ(faults.size(), 2u);  // a plain Thai text and a missing item are not translatable texts
  EXPECT_EQ(faults[0].field, "/vocabulary/0/thai");
  EXPECT_EQ(faults[1].field, "/worksheet/9/title");
}

}  // namespace
