/*
 * Turns the compiled content JSON into an in-memory course catalog of units and lessons, and
 * builds language-specific placeholder units from it. catalog_from_json parses the units array and
 * the lessons array, and compiled_catalog parses the compiled JSON once and keeps the result for
 * the program's lifetime. placeholder_units then joins each unit to its lessons by id and lays one
 * language's variant over each lesson.
 */
#include "core/content/compiled_catalog.h"

#include <stdexcept>

#include "core/content/lesson_id.h"

namespace lomaru::content {

const Json& compiled_content_json();  // content_manifest.cpp

std::vector<int> CompiledCatalog::unit_ids() const {
  std::vector<int> ids;
  for (const auto& unit : units) ids.push_back(unit.id);
  return ids;
}

namespace {
// Copies every code-to-text pair of a JSON object in the object's iteration order; a non-string
// value throws, which catalog_from_json turns into its error.
LocalizedText texts_from_json(const Json& json) {
  LocalizedText out;
  for (const auto& [code, text] : json.items()) out.emplace_back(code, text.get<std::string>());
  return out;
}
}  // namespace

// Any missing key or mistyped value throws. The catch turns it into one invalid-content error, so
// a caller gets either the whole catalog or none of it.
Result<CompiledCatalog> catalog_from_json(const Json& units, const Json& lessons) {
  try {
    CompiledCatalog catalog;
    for (const auto& unit : units) catalog.units.push_back({unit.at("id").get<int>(), texts_from_json(unit.at("title"))});
    for (const auto& lesson : lessons) {
      CatalogRecord record;
      record.id = lesson.at("id").get<std::string>();
      record.title = texts_from_json(lesson.at("title"));
      record.content_summary = content_summary_from_json(lesson.at("contentSummary"));
      // A lesson without "variants" is read as having an empty object, so it gets no variants.
      for (const auto& [language, variant] : lesson.value("variants", Json::object()).items()) {
        CatalogVariant v;
        if (variant.contains("contentSummary")) v.content_summary = content_summary_from_json(variant["contentSummary"]);
        if (variant.contains("menuImage")) v.menu_image = variant["menuImage"].get<std::string>();
        record.variants[language] = std::move(v);
      }
      catalog.lessons.push_back(std::move(record));
    }
    return catalog;
  } catch (const std::exception& e) {
    return Error{"invalid-content", std::string("The compiled lesson catalog could not be read: ") + e.what()};
  }
}

const CompiledCatalog& compiled_catalog() {
  // The lambda runs on the first call only, and the language makes that initialisation
  // thread-safe. If it throws, nothing is stored and the next call parses again.
  static const CompiledCatalog catalog = [] {
    const Json& all = compiled_content_json();
    auto parsed = catalog_from_json(all.at("units"), all.at("catalog"));
    if (!parsed) throw std::runtime_error(parsed.error().message);
    return std::move(parsed).value();
  }();
  return catalog;
}

// Scans every lesson once per unit, so each unit keeps the lessons in catalog order.
std::vector<Unit> placeholder_units(const CompiledCatalog& catalog, const std::string& language) {
  std::vector<Unit> units;
  for (const auto& catalog_unit : catalog.units) {
    Unit unit{catalog_unit.id, catalog_unit.title, {}};
    for (const auto& record : catalog.lessons) {
      if (!lesson_belongs_to_unit(record.id, unit.id)) continue;
      Lesson lesson;
      lesson.id = record.id;
      lesson.title = record.title;
      lesson.content_summary = record.content_summary;
      // A variant replaces the summary only when it has one, but its menu image is always taken,
      // even when absent; a lesson with no variant for the language has no menu image.
      if (const auto variant = record.variants.find(language); variant != record.variants.end()) {
        if (variant->second.content_summary) lesson.content_summary = variant->second.content_summary;
        lesson.menu_image = variant->second.menu_image;
      }
      unit.lessons.push_back(std::move(lesson));
    }
    units.push_back(std::move(unit));
  }
  return units;
}

}  // namespace lomaru::content
