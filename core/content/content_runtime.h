#pragma once
// The content services of one program run: the query service over the content
// files, the lesson queries and the curriculum service. Nothing touches the
// disk until the first query.
#include <filesystem>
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
};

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
