#pragma once
// The content module: the curriculum commands of the one catalogue. None of
// them takes SQL: the statements live in the core. The curriculum follows the
// interface language of each request: every command first switches the
// service to that language when it changed.
//
// Safe to use from any thread.
#include "core/content/curriculum_service.h"
#include "core/store/module.h"

namespace lomaru::content {

class ContentModule final : public store::Module {
 public:
  explicit ContentModule(CurriculumService& curriculum) : curriculum_(curriculum) {}

  std::string_view name() const override { return "content"; }
  void register_commands(CommandRegistry& commands) override;

 private:
  CurriculumService& curriculum_;
};

}  // namespace lomaru::content
