#include "core/learning/progress_module.h"

namespace lomaru::learning {

namespace {

struct ReviewResult {
  std::string word;
  std::string lesson_id;
  int streak = 0;
  int64_t due_at = 0;
  LOMARU_RECORD(ReviewResult, field("word", &ReviewResult::word).max_length(512),
                field("lessonId", &ReviewResult::lesson_id).max_length(64),
                field("streak", &ReviewResult::streak).range(0, 99), field("dueAt", &ReviewResult::due_at))
};

}  // namespace

std::vector<store::ProfileField> ProgressModule::profile_fields() const {
  std::vector<store::ProfileField> fields;
  for (const char* name : {"testScores", "testRetakes", "reviewSchedule", "starredWords", "worksheetProgress"})
    fields.push_back({name, "progress"});
  for (const char* name : {"unitTestScores", "readingProgress"}) fields.push_back({name, ""});
  return fields;
}

Json ProgressModule::new_profile_fields(int64_t) const {
  return {{"testScores", Json::object()}, {"testRetakes", Json::object()}, {"reviewSchedule", Json::object()}};
}

Status ProgressModule::save_review_entry(const std::string& uid, const std::string& word, const ReviewEntry& entry) {
  if (!cloud_) return Error{"unavailable", "Nothing is stored without a data folder."};
  store::FieldUpdates updates;
  updates.emplace_back(store::FieldPath::of({"reviewSchedule", word}), encode(entry));
  return cloud_->update(store::Caller::learner(uid), "users/" + uid, std::move(updates));
}

void ProgressModule::register_commands(CommandRegistry& commands) {
  commands.define<ReviewResult, Empty>(
      "progress.saveReviewResult",
      "Writes one review-schedule entry of a Thai word; nothing happens without a lesson id or a word.",
      [this](const ReviewResult& args, const RequestContext& context) -> Result<Empty> {
        if (!context.signed_in()) return Error{"unauthenticated", "No account is signed in."};
        if (args.word.empty() || args.lesson_id.empty()) return Empty{};
        LOMARU_TRY(save_review_entry(context.uid, args.word, ReviewEntry{args.lesson_id, args.streak, args.due_at}));
        return Empty{};
      });
}

}  // namespace lomaru::learning
