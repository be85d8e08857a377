#pragma once
// The lesson catalog compiled into the program: every lesson's id, title in all
// thirteen languages and content summary, and the unit titles. Listing the
// course needs no database.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/content/lesson.h"

namespace lomaru::content {

struct CatalogVariant {
  std::optional<ContentSummary> content_summary;
  std::optional<std::string> menu_image;
};

struct CatalogRecord {
  std::string id;
  LocalizedText title;
  ContentSummary content_summary;
  std::map<std::string, CatalogVariant> variants;  // language → what differs there
};

struct CatalogUnit {
  int id = 0;
  LocalizedText title;
};

struct CompiledCatalog {
  std::vector<CatalogUnit> units;
  std::vector<CatalogRecord> lessons;  // course order

  std::vector<int> unit_ids() const;
};

Result<CompiledCatalog> catalog_from_json(const Json& units, const Json& lessons);

// The catalog the content build compiled into this program.
const CompiledCatalog& compiled_catalog();

// Placeholder units for a language: titles and summaries from the catalog
// (with that language's variant), no vocabulary, worksheet or listening.
std::vector<Unit> placeholder_units(const CompiledCatalog& catalog, const std::string& language);

}  // namespace lomaru::content
