#pragma once
// The curriculum commands of the one catalogue. None of them takes SQL: the
// statements live in the core.
#include <functional>
#include <string>

#include "core/base/command_registry.h"
#include "core/content/curriculum_service.h"

namespace lomaru::content {

// The interface language the learner selected. The curriculum follows it:
// every command first switches the service to that language when it changed.
using SelectedLanguage = std::function<std::string()>;

void register_content_commands(CommandRegistry& registry, CurriculumService& curriculum,
                               SelectedLanguage selected_language = {});

}  // namespace lomaru::content
