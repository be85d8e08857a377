#pragma once
// The lesson queries over the curriculum databases, with the payload memory:
// each lesson payload is read and parsed once per locale and id, and concurrent
// requests for it share one query.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/content/content_query.h"

namespace lomaru::content {

// A parsed payload; null when the database has no such lesson.
using LessonPayload = std::shared_ptr<const Json>;

// Where the curriculum service reads lessons from.
// Implementations may be called from any thread.
class LessonSource {
 public:
  virtual ~LessonSource() = default;
  virtual Result<LessonPayload> get_lesson_payload(const std::string& lesson_id, const std::string& locale) = 0;
  // Every lesson's catalog record, in course order.
  virtual Result<std::vector<Json>> list_lesson_catalog(const std::string& locale) = 0;
  // The unit's payloads in lesson order; they also fill the payload memory.
  virtual Result<std::vector<LessonPayload>> get_unit_lesson_payloads(int unit_id, const std::string& locale) = 0;
  virtual void clear_lesson_payload_cache() = 0;
};

// Safe to use from any thread: every statement runs on the content query worker.
class LessonQueries final : public LessonSource {
 public:
  explicit LessonQueries(ContentQueryService& queries) : queries_(queries) {}

  Result<LessonPayload> get_lesson_payload(const std::string& lesson_id, const std::string& locale) override;
  Result<std::vector<Json>> list_lesson_catalog(const std::string& locale) override;
  Result<std::vector<LessonPayload>> get_unit_lesson_payloads(int unit_id, const std::string& locale) override;
  void clear_lesson_payload_cache() override;

 private:
  struct Entry {
    uint64_t serial = 0;
    std::shared_future<Result<LessonPayload>> payload;
  };

  ContentQueryService& queries_;
  std::mutex mutex_;
  std::map<std::string, Entry> payloads_;  // "locale:lessonId"
  uint64_t next_serial_ = 1;
};

}  // namespace lomaru::content
