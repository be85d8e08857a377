#pragma once
// Compiles the curriculum sources into the thirteen curriculum databases, the
// compiled catalog and the content manifest.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "tools/content_compiler/course_checks.h"
#include "tools/content_compiler/lesson_source.h"
#include "tools/content_compiler/lesson_validator.h"

namespace lomaru::content_compiler {

inline constexpr int kContentSchemaVersion = 1;
// The dictionary files are built elsewhere; their version travels in the manifest.
inline constexpr const char* kDefaultDictionaryVersion = "36854405a20e477f";

struct LessonSourceFile {
  std::string file_name;  // "1.10.json"
  Json lesson;
};

struct Sources {
  std::vector<LessonSourceFile> lessons;  // in course order
  Json units;                             // [{id, title: {code: text}}], six entries
  CheckExceptions check_exceptions;       // check-exceptions.json, when there is one
  std::vector<LessonFault> faults;
  std::vector<std::string> notes;  // things worth printing that do not fail the build
};

// Reads and validates data/curriculum (lessons/*.json, units.json and, when
// present, check-exceptions.json), and lays each language's translations
// (translations/<code>/<lesson id>.json) into the lessons' texts.
Sources load_sources(const std::filesystem::path& curriculum_dir);

// Lays one language's translations of one lesson into its translatable texts.
// The file maps a text's JSON pointer in the lesson to {"en": the English it
// translates, "text": the translation}. An empty translation is skipped; one
// whose English has changed since is stale: it is left out and counted. A
// pointer that names no translatable text is a fault.
struct TranslationResult {
  size_t applied = 0;
  size_t stale = 0;
};
TranslationResult apply_translations(Json& lesson, const std::string& language, const Json& translations,
                                     const std::string& file, std::vector<LessonFault>& faults);

// The course checks (course_checks.h) over the loaded lessons.
std::vector<CourseWarning> course_warnings(const Sources& sources);

// One row of the `lessons` table.
struct LessonRow {
  std::string id;
  int unit_id = 0;
  int lesson_number = 0;
  std::string payload;  // JSON text
  std::string catalog;  // JSON text
};

struct CompiledContent {
  std::string version;                                   // 16 hex digits, a digest of every database's rows
  std::map<std::string, std::vector<LessonRow>> rows;    // by language
  std::map<std::string, Coverage> coverage;              // by language
  std::map<std::string, std::map<int, Coverage>> unit_coverage;  // by language, then unit
  OrderedJson catalog;                                   // compiled catalog records, course order
  OrderedJson units;                                     // [{id, title}] with all thirteen titles
  std::vector<std::string> lesson_ids;                   // course order
};

// Compiles validated sources (no files are read or written).
CompiledContent compile_content(const Sources& sources);

// A curriculum database image: table `lessons`, index `lessons_unit`, planner
// statistics, page size 8192, UTF-8, the given user version.
std::string build_database(const std::vector<LessonRow>& rows, int user_version = kContentSchemaVersion);

// "lm-curriculum-<locale>-<version>"; the embedded file is that name + "SQLite.db".
std::string curriculum_asset_name(const std::string& locale, const std::string& version);

std::string sha256_hex(std::string_view bytes);

struct DatabaseFile {
  std::string locale;
  std::string name;  // asset name, without "SQLite.db"
  size_t bytes = 0;
  std::string sha256;
};

// The content manifest (schemaVersion, fingerprint, lessonIds and the asset maps).
OrderedJson build_manifest(const CompiledContent& content, const std::vector<DatabaseFile>& databases,
                           const std::string& dictionary_version);

// The C++ source that carries the manifest, catalog and unit titles into the program.
std::string generated_source(const OrderedJson& manifest, const OrderedJson& catalog, const OrderedJson& units);

// Writes `bytes` to `path` unless the file already holds exactly them; returns
// whether it wrote. Writes through a temporary file and a rename.
bool write_if_changed(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lomaru::content_compiler
