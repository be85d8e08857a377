#pragma once
// The conversation module: the learner's conversation practice counts and
// time on the profile. Only this module writes these fields.
// Safe to use from any thread.
#include "core/store/module.h"

namespace lomaru::tutor {

class ConversationModule final : public store::Module {
 public:
  std::string_view name() const override { return "tutor"; }
  void register_commands(CommandRegistry&) override {}
  std::vector<store::ProfileField> profile_fields() const override {
    return {{"conversationPracticeCounts", "progress"}, {"conversationTotalTimeMs", "progress"}};
  }
};

}  // namespace lomaru::tutor
