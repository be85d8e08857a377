#pragma once
// The curriculum commands of the one catalogue. None of them takes SQL: the
// statements live in the core.
#include "core/base/command_registry.h"
#include "core/content/curriculum_service.h"

namespace lomaru::content {

void register_content_commands(CommandRegistry& registry, CurriculumService& curriculum);

}  // namespace lomaru::content
