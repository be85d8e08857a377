#pragma once
// The content services of one program run: the query service over the content
// files, the lesson queries and the curriculum service. Nothing touches the
// disk until the first query.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/content/content_files.h"
#include "core/content/content_query.h"
#include "core/content/curriculum_service.h"
#include "core/content/lesson_queries.h"

namespace lomaru::content {

struct ContentRuntimeOptions {
  std::filesystem::path data_dir;  // empty: nothing is stored, databases open in memory
  EmbeddedAssetReader embedded;
  AudioStorage audio;
  // The origin the dictionary files are downloaded from; empty: none.
  std::string content_host;
  // Replaces the HTTPS downloader (tests).
  ContentDownloader download;
  // Turns a verified dictionary search file into a database image.
  std::function<Result<std::string>(std::string_view)> search_file_to_database;
};

// Safe to use from any thread once built.
class ContentRuntime {
 public:
  explicit ContentRuntime(ContentRuntimeOptions options);


  ContentQueryService& queries() { return queries_; }
  LessonQueries& lessons() { return lessons_; }
  CurriculumService& curriculum() { return curriculum_; }

 private:
  ContentQueryService queries_;
  LessonQueries lessons_;
  CurriculumService curriculum_;
};

// The reader of the assets embedded in the program. The host registers it at
// start-up; without it, embedded content files cannot be read.
void set_embedded_asset_reader(EmbeddedAssetReader reader);
EmbeddedAssetReader embedded_asset_reader();

}  // namespace lomaru::content
