// Compiles data/curriculum into the curriculum databases, the compiled catalog
// and the content manifest. A malformed lesson fails the build, naming the file
// and the field.
//   lomaru_content_compiler --source DIR [--databases DIR --generated FILE.cpp
//                           --manifest FILE.json --stamp FILE --dictionary-version V
//                           --warnings-as-errors-through-unit N]
// With only --source it validates and reports coverage. The course checks
// (course_checks.h) print warnings; with --warnings-as-errors-through-unit N a
// warning in a lesson of units 1 to N fails the build and nothing is written.
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "tools/content_compiler/content_build.h"

namespace fs = std::filesystem;
using namespace lomaru::content_compiler;

namespace {

int usage() {
  std::cerr << "usage: lomaru_content_compiler --source DIR [--databases DIR] [--generated FILE.cpp]\n"
               "                               [--manifest FILE.json] [--stamp FILE] [--dictionary-version V]\n"
               "                               [--warnings-as-errors-through-unit N]\n";
  return 2;
}

std::string percent(const Coverage& coverage) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                coverage.total ? 100.0 * static_cast<double>(coverage.written) / static_cast<double>(coverage.total) : 100.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (!key.starts_with("--") || i + 1 >= argc) return usage();
    args[key.substr(2)] = argv[++i];
  }
  if (!args.count("source")) return usage();
  if (sodium_init() < 0) {
    std::cerr << "content compiler: libsodium could not start\n";
    return 1;
  }

  const Sources sources = load_sources(args["source"]);
  for (const auto& note : sources.notes) std::cout << "content: " << note << "\n";
  if (!sources.faults.empty()) {
    for (const auto& fault : sources.faults) std::cerr << "content error: " << fault.to_string() << "\n";
    std::cerr << "content compiler: " << sources.faults.size() << " fault(s) in the curriculum sources; nothing was written\n";
    return 1;
  }

  int strict_through_unit = 0;
  if (args.count("warnings-as-errors-through-unit")) {
    const std::string& unit = args["warnings-as-errors-through-unit"];
    if (unit.size() != 1 || unit[0] < '0' || unit[0] > '6') return usage();
    strict_through_unit = unit[0] - '0';
  }
  const auto warnings = course_warnings(sources);
  size_t untaught = 0, strict = 0;
  for (const auto& warning : warnings) {
    std::cout << "content warning: " << warning.to_string() << "\n";
    untaught += warning.check == "untaught";
    strict += warning.unit <= strict_through_unit;
  }
  if (!warnings.empty()) {
    std::cout << "content: " << warnings.size() << " warning(s): " << untaught << " word(s) used before they are taught, "
              << warnings.size() - untaught << " inconsistent token cut(s)\n";
  }
  if (strict > 0) {
    std::cerr << "content compiler: " << strict << " warning(s) in units 1 to " << strict_through_unit
              << ", which must have none; nothing was written\n";
    return 1;
  }

  const CompiledContent content = compile_content(sources);
  std::cout << "content: " << content.lesson_ids.size() << " lessons, version " << content.version << "\n";
  for (const auto& language : content_languages()) {
    const Coverage& coverage = content.coverage.at(language);
    std::cout << "content: " << language << " " << percent(coverage) << " translated (" << coverage.written << " of "
              << coverage.total << " texts)" << (coverage.written < coverage.total ? ", the rest falls back to English" : "");
    std::string units;
    for (const auto& [unit, part] : content.unit_coverage.at(language))
      units += (units.empty() ? "" : ", ") + std::to_string(unit) + ": " + percent(part);
    std::cout << "; by unit " << units << "\n";
  }

  try {
    std::vector<DatabaseFile> databases;
    if (args.count("databases")) {
      const fs::path dir = args["databases"];
      fs::create_directories(dir);
      for (const auto& language : content_languages()) {
        const std::string image = build_database(content.rows.at(language));
        const std::string name = curriculum_asset_name(language, content.version);
        write_if_changed(dir / (name + "SQLite.db"), image);
        databases.push_back({language, name, image.size(), sha256_hex(image)});
      }
      // Files of other versions must not reach the asset pack.
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with("lm-curriculum-")) continue;
        const bool current = std::any_of(databases.begin(), databases.end(),
                                         [&](const DatabaseFile& db) { return file == db.name + "SQLite.db"; });
        if (!current) fs::remove(entry.path());
      }
    }
    const std::string dictionary_version =
        args.count("dictionary-version") ? args["dictionary-version"] : kDefaultDictionaryVersion;
    const lomaru::OrderedJson manifest = build_manifest(content, databases, dictionary_version);
    if (args.count("manifest")) write_if_changed(args["manifest"], manifest.dump(2) + "\n");
    if (args.count("generated")) write_if_changed(args["generated"], generated_source(manifest, content.catalog, content.units));
    if (args.count("stamp")) {
      std::ofstream stamp(args["stamp"], std::ios::trunc);
      stamp << manifest["fingerprint"].get<std::string>() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "content compiler: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
