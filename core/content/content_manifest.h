#pragma once
// The content files the program knows: one record per file with its length and
// SHA-256, compiled into the program by the content build.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::content {

enum class ContentKind { Curriculum, Dictionary, DictionarySearch };

std::string content_kind_code(ContentKind kind);  // "curriculum", "dictionary", "dictionarySearch"
std::optional<ContentKind> content_kind_from_code(std::string_view code);

struct ContentAsset {
  std::string name;     // "lm-curriculum-en-<version>"
  std::string version;  // the content version inside the name
  std::string locale;
  bool embedded = false;
  std::string url;  // address path: "/assets/databases/" + name + "SQLite.db", …
  uint64_t bytes = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::optional<int> lesson_count;
  std::optional<int> entry_count;
  std::optional<std::string> format;  // "dictionary-search-json" for search files

  // The name up to its version: files that start with it are the same file
  // in other versions.
  std::string name_before_version() const;
};

struct ContentManifest {
  int schema_version = 1;  // the user version every content database carries
  std::string fingerprint;
  std::vector<std::string> lesson_ids;  // course order
  std::map<std::string, ContentAsset> curriculum;
  std::map<std::string, ContentAsset> dictionary;
  std::map<std::string, ContentAsset> dictionary_search;
  std::map<std::string, std::map<std::string, ContentAsset>> dictionary_details;  // locale → shard digit

  // A locale with a curriculum entry stands; any other resolves to "en".
  std::string resolve_locale(std::string_view locale) const;
  // The asset of a kind for a locale (resolved), or null.
  const ContentAsset* find(ContentKind kind, std::string_view locale) const;
};

Result<ContentManifest> manifest_from_json(const Json& json);
Json to_json(const ContentAsset& asset);
Json to_json(const ContentManifest& manifest);

// The manifest the content build compiled into this program.
const ContentManifest& compiled_manifest();

}  // namespace lomaru::content
