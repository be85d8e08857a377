#include "tools/content_compiler/content_build.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lomaru::content_compiler {

namespace fs = std::filesystem;

namespace {

const char* const kEnglishUnitTitles[] = {"Essential Foundations",           "Expanding Daily Life",
                                          "Culture & Nuance",                "Formal Thai & Everyday Admin",
                                          "Advanced Expression",             "Mastering Native Speech"};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json default_units() {
  Json units = Json::array();
  for (int id = 1; id <= 6; ++id) units.push_back({{"id", id}, {"title", {{"en", kEnglishUnitTitles[id - 1]}}}});
  return units;
}

// units.json: six records {id, title} with ids 1 to 6 in order.
std::vector<LessonFault> check_units(const Json& units, const std::string& display) {
  std::vector<LessonFault> faults;
  if (!units.is_array() || units.size() != 6) return {{display, "", "must list the six units"}};
  for (size_t i = 0; i < units.size(); ++i) {
    const std::string path = "[" + std::to_string(i) + "]";
    const Json& unit = units[i];
    if (!unit.is_object() || !unit.contains("id") || unit["id"] != static_cast<int>(i) + 1) {
      faults.push_back({display, path + ".id", "must be " + std::to_string(i + 1)});
      continue;
    }
    for (const auto& [key, _] : unit.items()) {
      if (key != "id" && key != "title") faults.push_back({display, path + "." + key, "unknown field"});
    }
    const Json& title = unit.contains("title") ? unit["title"] : Json();
    if (!title.is_object() || !title.contains("en") || !title["en"].is_string() || title["en"].get<std::string>().empty()) {
      faults.push_back({display, path + ".title.en", "English text is missing"});
      continue;
    }
    const auto& languages = content_languages();
    for (const auto& [code, text] : title.items()) {
      if (std::find(languages.begin(), languages.end(), code) == languages.end()) {
        faults.push_back({display, path + ".title." + code, "unknown language code"});
      } else if (!text.is_string()) {
        faults.push_back({display, path + ".title." + code, "must be a text"});
      }
    }
  }
  return faults;
}

std::string hex(const unsigned char* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error(std::string("SQLite: ") + text + " in " + sql);
  }
}

}  // namespace

TranslationResult apply_translations(Json& lesson, const std::string& language, const Json& translations,
                                     const std::string& file, std::vector<LessonFault>& faults) {
  TranslationResult result;
  if (!translations.is_object()) {
    faults.push_back({file, "", "must be an object from a text's JSON pointer to its translation"});
    return result;
  }
  for (const auto& [pointer, entry] : translations.items()) {
    Json* target = nullptr;
    try {
      target = &lesson.at(Json::json_pointer(pointer));
    } catch (const Json::exception&) {
    }
    if (!target || !target->is_object() || !target->contains("en") || !(*target)["en"].is_string()) {
      faults.push_back({file, pointer, "names no translatable text of the lesson"});
      continue;
    }
    if (!entry.is_object() || !entry.contains("en") || !entry["en"].is_string() || !entry.contains("text") ||
        !entry["text"].is_string()) {
      faults.push_back({file, pointer, "must be {\"en\": the English text, \"text\": its translation}"});
      continue;
    }
    const std::string text = entry["text"].get<std::string>();
    if (text.empty()) continue;
    if (entry["en"] != (*target)["en"]) {
      ++result.stale;
      continue;
    }
    // A translation written into the lesson itself wins.
    if (!target->contains(language)) (*target)[language] = text;
    ++result.applied;
  }
  return result;
}

Sources load_sources(const fs::path& curriculum_dir) {
  Sources sources;
  const fs::path lessons_dir = curriculum_dir / "lessons";
  std::vector<std::pair<LessonNumber, LessonSourceFile>> found;
  if (fs::is_directory(lessons_dir)) {
    for (const auto& entry : fs::directory_iterator(lessons_dir)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      const std::string file_name = entry.path().filename().string();
      const std::string display = "lessons/" + file_name;
      const std::string text = read_file(entry.path());
      auto faults = validate_lesson_text(text, file_name, display);
      if (!faults.empty()) {
        sources.faults.insert(sources.faults.end(), faults.begin(), faults.end());
        continue;
      }
      Json lesson = Json::parse(text);
      const auto number = parse_lesson_id(lesson["id"].get<std::string>());
      found.push_back({*number, {file_name, std::move(lesson)}});
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.unit, a.first.lesson) < std::tie(b.first.unit, b.first.lesson);
  });
  for (auto& [_, file] : found) sources.lessons.push_back(std::move(file));
  if (sources.lessons.empty() && sources.faults.empty()) sources.notes.push_back("no lessons found in " + lessons_dir.string());

  const fs::path translations_dir = curriculum_dir / "translations";
  if (fs::is_directory(translations_dir)) {
    const auto& languages = content_languages();
    for (const auto& language_dir : fs::directory_iterator(translations_dir)) {
      if (!language_dir.is_directory()) continue;
      const std::string code = language_dir.path().filename().string();
      if (code == "en" || std::find(languages.begin(), languages.end(), code) == languages.end()) {
        sources.faults.push_back({"translations/" + code, "", "is not a translation language's folder"});
        continue;
      }
      size_t stale = 0;
      for (const auto& entry : fs::directory_iterator(language_dir.path())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string display = "translations/" + code + "/" + entry.path().filename().string();
        const std::string id = entry.path().stem().string();
        auto lesson = std::find_if(sources.lessons.begin(), sources.lessons.end(),
                                   [&](const LessonSourceFile& l) { return l.lesson["id"] == id; });
        if (lesson == sources.lessons.end()) {
          sources.faults.push_back({display, "", "translates a lesson that does not exist"});
          continue;
        }
        try {
          stale += apply_translations(lesson->lesson, code, Json::parse(read_file(entry.path())), display, sources.faults).stale;
        } catch (const Json::parse_error& e) {
          sources.faults.push_back({display, "", std::string("is not valid JSON (") + e.what() + ")"});
        }
      }
      if (stale > 0)
        sources.notes.push_back(code + ": " + std::to_string(stale) +
                                " translations are of an older English text and were left out");
    }
  }

  const fs::path units_path = curriculum_dir / "units.json";
  if (!fs::exists(units_path)) {
    sources.units = default_units();
    sources.notes.push_back("units.json not found: unit titles are English only");
  } else {
    try {
      sources.units = Json::parse(read_file(units_path));
      auto faults = check_units(sources.units, "units.json");
      sources.faults.insert(sources.faults.end(), faults.begin(), faults.end());
    } catch (const Json::parse_error& e) {
      sources.faults.push_back({"units.json", "", std::string("is not valid JSON (") + e.what() + ")"});
    }
  }
  const fs::path exceptions_path = curriculum_dir / "check-exceptions.json";
  if (fs::exists(exceptions_path)) {
    try {
      sources.check_exceptions =
          parse_check_exceptions(Json::parse(read_file(exceptions_path)), "check-exceptions.json", sources.faults);
    } catch (const Json::parse_error& e) {
      sources.faults.push_back({"check-exceptions.json", "", std::string("is not valid JSON (") + e.what() + ")"});
    }
  }
  return sources;
}

std::vector<CourseWarning> course_warnings(const Sources& sources) {
  std::vector<Json> lessons;
  lessons.reserve(sources.lessons.size());
  for (const auto& file : sources.lessons) lessons.push_back(file.lesson);
  return course_warnings(lessons, sources.check_exceptions);
}

CompiledContent compile_content(const Sources& sources) {
  CompiledContent out;
  const auto& languages = content_languages();
  // Per language: payload and catalog JSON of every lesson.
  std::map<std::string, std::vector<OrderedJson>> catalogs;
  for (const auto& language : languages) {
    TextResolver texts(language);
    auto& rows = out.rows[language];
    for (const auto& file : sources.lessons) {
      const Coverage before = texts.coverage();
      const OrderedJson payload = lesson_payload(file.lesson, texts);
      const OrderedJson catalog = lesson_catalog(payload);
      const auto number = parse_lesson_id(file.lesson["id"].get<std::string>());
      rows.push_back({file.lesson["id"].get<std::string>(), number->unit, number->lesson, payload.dump(), catalog.dump()});
      Coverage& unit = out.unit_coverage[language][number->unit];
      unit.written += texts.coverage().written - before.written;
      unit.total += texts.coverage().total - before.total;
      catalogs[language].push_back(catalog);
    }
    out.coverage[language] = texts.coverage();
  }

  // The compiled catalog: titles in every language, the English summary, and
  // per-language variants where a language's summary differs.
  out.catalog = OrderedJson::array();
  for (size_t i = 0; i < sources.lessons.size(); ++i) {
    const Json& lesson = sources.lessons[i].lesson;
    out.lesson_ids.push_back(lesson["id"].get<std::string>());
    OrderedJson record;
    record["id"] = lesson["id"];
    OrderedJson title = OrderedJson::object();
    for (const auto& language : languages) title[language] = catalogs[language][i]["title"];
    record["title"] = std::move(title);
    const OrderedJson& summary = catalogs["en"][i]["contentSummary"];
    record["contentSummary"] = summary;
    OrderedJson variants = OrderedJson::object();
    for (const auto& language : languages) {
      const OrderedJson& own = catalogs[language][i]["contentSummary"];
      if (own != summary) variants[language] = {{"contentSummary", own}};
    }
    if (!variants.empty()) record["variants"] = std::move(variants);
    out.catalog.push_back(std::move(record));
  }

  out.units = OrderedJson::array();
  for (const auto& unit : sources.units) {
    OrderedJson title = OrderedJson::object();
    for (const auto& language : languages) {
      TextResolver own(language);
      title[language] = own.text(unit["title"]);
    }
    out.units.push_back({{"id", unit["id"]}, {"title", std::move(title)}});
  }

  // The version is a digest of what the databases hold, so any change of
  // content renames every file.
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const auto feed = [&state](std::string_view text) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>("\0"), 1);
  };
  feed("lomaru-curriculum-" + std::to_string(kContentSchemaVersion));
  for (const auto& language : languages) {
    feed(language);
    for (const auto& row : out.rows[language]) {
      feed(row.id);
      feed(row.payload);
      feed(row.catalog);
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  out.version = hex(digest, sizeof digest).substr(0, 16);
  return out;
}

std::string build_database(const std::vector<LessonRow>& rows, int user_version) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("SQLite: cannot open a database in memory");
  std::string image;
  try {
    exec(db, "PRAGMA page_size = 8192");
    exec(db, "PRAGMA encoding = 'UTF-8'");
    exec(db, ("PRAGMA user_version = " + std::to_string(user_version)).c_str());
    exec(db,
         "CREATE TABLE lessons (id TEXT PRIMARY KEY, unit_id INTEGER NOT NULL, lesson_number INTEGER NOT NULL,"
         " payload TEXT NOT NULL, catalog TEXT NOT NULL)");
    exec(db, "CREATE INDEX lessons_unit ON lessons (unit_id, lesson_number)");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO lessons (id, unit_id, lesson_number, payload, catalog) VALUES (?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    for (const auto& row : rows) {
      sqlite3_bind_text(insert, 1, row.id.data(), static_cast<int>(row.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 2, row.unit_id);
      sqlite3_bind_int(insert, 3, row.lesson_number);
      sqlite3_bind_text(insert, 4, row.payload.data(), static_cast<int>(row.payload.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, row.catalog.data(), static_cast<int>(row.catalog.size()), SQLITE_TRANSIENT);
      const int rc = sqlite3_step(insert);
      sqlite3_reset(insert);
      if (rc != SQLITE_DONE) {
        sqlite3_finalize(insert);
        throw std::runtime_error("SQLite: cannot insert lesson " + row.id + ": " + sqlite3_errmsg(db));
      }
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
    exec(db, "VACUUM");
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes) throw std::runtime_error("SQLite: cannot serialise the database");
    image.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return image;
}

std::string curriculum_asset_name(const std::string& locale, const std::string& version) {
  return "lm-curriculum-" + locale + "-" + version;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex(digest, sizeof digest);
}

OrderedJson build_manifest(const CompiledContent& content, const std::vector<DatabaseFile>& databases,
                           const std::string& dictionary_version) {
  OrderedJson manifest;
  manifest["schemaVersion"] = kContentSchemaVersion;
  manifest["fingerprint"] = content.version + "-" + dictionary_version;
  manifest["lessonIds"] = content.lesson_ids;
  OrderedJson curriculum = OrderedJson::object();
  for (const auto& db : databases) {
    OrderedJson asset;
    asset["name"] = db.name;
    asset["version"] = content.version;
    asset["locale"] = db.locale;
    asset["embedded"] = true;
    asset["url"] = "/assets/databases/" + db.name + "SQLite.db";
    asset["bytes"] = db.bytes;
    asset["sha256"] = db.sha256;
    asset["lessonCount"] = content.lesson_ids.size();
    curriculum[db.locale] = std::move(asset);
  }
  manifest["curriculum"] = std::move(curriculum);

  // The dictionary files are listed with their names and addresses; their
  // lengths and digests come with the files (0 and empty until then).
  const auto dictionary_asset = [&](const std::string& name, const std::string& locale, bool embedded,
                                    const std::string& url) {
    OrderedJson asset;
    asset["name"] = name;
    asset["version"] = dictionary_version;
    asset["locale"] = locale;
    asset["embedded"] = embedded;
    asset["url"] = url;
    asset["bytes"] = 0;
    asset["sha256"] = "";
    return asset;
  };
  OrderedJson dictionary = OrderedJson::object(), search = OrderedJson::object(), details = OrderedJson::object();
  for (const auto& locale : content_languages()) {
    const std::string full = "lm-dictionary-" + locale + "-" + dictionary_version;
    const bool english = locale == "en";
    dictionary[locale] = dictionary_asset(full, locale, english,
                                          (english ? "/assets/databases/" : "/content/dictionaries/") + full + "SQLite.db");
    const std::string search_name = "lm-dictionary-search-" + locale + "-" + dictionary_version;
    search[locale] = dictionary_asset(search_name, locale, false, "/content/dictionaries/" + search_name + ".json");
    search[locale]["format"] = "dictionary-search-json";
    OrderedJson shards = OrderedJson::object();
    for (const char shard : std::string("0123456789abcdef")) {
      const std::string name = "lm-dictionary-details-" + std::string(1, shard) + "-" + locale + "-" + dictionary_version;
      shards[std::string(1, shard)] = dictionary_asset(name, locale, false, "/content/dictionaries/" + name + ".json");
    }
    details[locale] = std::move(shards);
  }
  manifest["dictionary"] = std::move(dictionary);
  manifest["dictionarySearch"] = std::move(search);
  manifest["dictionaryDetails"] = std::move(details);
  return manifest;
}

std::string generated_source(const OrderedJson& manifest, const OrderedJson& catalog, const OrderedJson& units) {
  OrderedJson all;
  all["manifest"] = manifest;
  all["units"] = units;
  all["catalog"] = catalog;
  const std::string json = all.dump();
  std::string delimiter = "lmr";
  while (json.find(")" + delimiter + "\"") != std::string::npos) delimiter += "x";

  std::string out =
      "// Generated by the content compiler from data/curriculum. Do not edit.\n"
      "#include <string_view>\n\n"
      "namespace lomaru::content {\n\n"
      "extern const std::string_view kCompiledContentJson;\n"
      "const std::string_view kCompiledContentJson =\n";
  // Several literals, split on character boundaries, keep each one small.
  constexpr size_t kPiece = 8000;
  size_t start = 0;
  while (start < json.size()) {
    size_t end = std::min(json.size(), start + kPiece);
    while (end < json.size() && (static_cast<unsigned char>(json[end]) & 0xC0) == 0x80) --end;
    out += "    R\"" + delimiter + "(" + json.substr(start, end - start) + ")" + delimiter + "\"\n";
    start = end;
  }
  if (json.empty()) out += "    \"\"\n";
  out += "    ;\n\n}  // namespace lomaru::content\n";
  return out;
}

bool write_if_changed(const fs::path& path, std::string_view bytes) {
  if (fs::exists(path) && fs::file_size(path) == bytes.size() && read_file(path) == bytes) return false;
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
  return true;
}

}  // namespace lomaru::content_compiler
