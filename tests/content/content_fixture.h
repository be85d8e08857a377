/*
 * Test content built the way the app ships it: the fixture course is loaded and compiled, one
 * database image is built per content language, and each image is stored under its pack path. The
 * manifest and catalog are then parsed back from JSON. An optional hook may replace a locale's
 * image before its length and digest are recorded, so the manifest still describes the replaced
 * bytes. FixtureContent owns the result. Its reader counts every read, which tests use to tell a
 * reread of the embedded copy from a reopened stored file. TempDir gives each test its own folder,
 * removed again on destruction.
 */
#pragma once
// A small course (tests/content/fixtures/course) compiled by the content
// compiler into thirteen databases, with the manifest and catalog that belong
// to them and an embedded-asset reader that counts its reads.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/content/compiled_catalog.h"
#include "core/content/content_files.h"
#include "core/content/content_manifest.h"
#include "tools/content_compiler/content_build.h"

namespace lomaru::content::testing {

inline std::filesystem::path fixtures_dir() { return std::filesystem::path(__FILE__).parent_path() / "fixtures"; }

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device random;
    // Two random numbers in the name keep parallel tests from sharing a folder.
    path = std::filesystem::temp_directory_path() / ("lomaru-content-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload is used so that a failed cleanup cannot throw from the destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

struct FixtureContent {
  content_compiler::CompiledContent compiled;
  ContentManifest manifest;
  CompiledCatalog catalog;
  std::map<std::string, std::string> files;  // pack path ("assets/databases/…") → bytes
  std::atomic<int> reads{0};

  // Captures this. make_fixture_content returns the fixture in a unique_ptr, so its address stays
  // fixed for as long as services hold this reader.
  EmbeddedAssetReader reader() {
    return [this](std::string_view path) -> std::optional<std::string> {
      ++reads;
      const auto it = files.find(std::string(path));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
  const ContentAsset& curriculum(const std::string& locale) const { return manifest.curriculum.at(locale); }
  // Drops the url's leading "/", giving the key of files, e.g. "assets/databases/<name>SQLite.db".
  std::string pack_path(const std::string& locale) const { return curriculum(locale).url.substr(1); }
};

// `database_for` may replace a locale's database image before the manifest
// records its length and digest (a wrong user version, damaged bytes).
inline std::unique_ptr<FixtureContent> make_fixture_content(
    const std::function<std::string(const std::string& locale, std::string image)>& database_for = {},
    const std::filesystem::path& course = fixtures_dir() / "course") {
  auto fixture = std::make_unique<FixtureContent>();
  const auto sources = content_compiler::load_sources(course);
  // Only the first loading fault is reported.
  if (!sources.faults.empty()) throw std::runtime_error(sources.faults.front().to_string());
  fixture->compiled = content_compiler::compile_content(sources);
  std::vector<content_compiler::DatabaseFile> databases;
  for (const auto& locale : content_compiler::content_languages()) {
    std::string image = content_compiler::build_database(fixture->compiled.rows.at(locale));
    if (database_for) image = database_for(locale, std::move(image));
    const std::string name = content_compiler::curriculum_asset_name(locale, fixture->compiled.version);
    // The length and digest are taken after the hook, so a replaced image still matches its
    // manifest entry.
    databases.push_back({locale, name, image.size(), content_compiler::sha256_hex(image)});
    fixture->files["assets/databases/" + name + "SQLite.db"] = std::move(image);
  }
  const auto manifest = content_compiler::build_manifest(fixture->compiled, databases, "dict0000");
  // The manifest is dumped to text and parsed back through manifest_from_json, so tests see it as
  // parsed from JSON rather than as built in memory.
  auto parsed = manifest_from_json(Json::parse(manifest.dump()));
  if (!parsed) throw std::runtime_error(parsed.error().message);
  fixture->manifest = std::move(parsed).value();
  auto catalog = catalog_from_json(Json::parse(fixture->compiled.units.dump()), Json::parse(fixture->compiled.catalog.dump()));
  if (!catalog) throw std::runtime_error(catalog.error().message);
  fixture->catalog = std::move(catalog).value();
  return fixture;
}

}  // namespace lomaru::content::testing
