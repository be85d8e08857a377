#pragma once
// The progress module: test scores and retakes, unit tests, the review
// schedule, starred words and saved worksheets on the profile. Only this
// module writes these fields, each change in one document-store write that
// addresses its own entry, so other entries survive.
// Safe to use from any thread.
#include <memory>

#include "core/store/module.h"

namespace lomaru::learning {

// One entry of the review schedule.
struct ReviewEntry {
  std::string lesson_id;
  int streak = 0;
  std::optional<int64_t> due_at;
  LOMARU_RECORD(ReviewEntry, field("lessonId", &ReviewEntry::lesson_id).max_length(64),
                field("streak", &ReviewEntry::streak).range(0, 99), field("dueAt", &ReviewEntry::due_at).or_null())
};

class ProgressModule final : public store::Module {
 public:
  // `cloud` may be null (no data folder): then nothing is stored.
  explicit ProgressModule(std::shared_ptr<store::CloudStore> cloud) : cloud_(std::move(cloud)) {}

  std::string_view name() const override { return "learning"; }
  void register_commands(CommandRegistry& commands) override;
  std::vector<store::ProfileField> profile_fields() const override;
  Json new_profile_fields(int64_t now_ms) const override;

  // Writes reviewSchedule[word] = entry for `uid`, the word being one path
  // segment whatever characters it holds.
  Status save_review_entry(const std::string& uid, const std::string& word, const ReviewEntry& entry);

 private:
  std::shared_ptr<store::CloudStore> cloud_;
};

}  // namespace lomaru::learning
