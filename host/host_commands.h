#pragma once
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"
#include "host/window.h"

namespace lomaru::host {

// Remembers the last caption the page asked for, so serve mode (no window)
// and tests can see what the window would show.
struct CaptionState {
  std::mutex mutex;
  std::optional<CaptionColors> last;
};

// Registers the host's fixed commands: set_title_bar_color, window_controls,
// open_url and start_sign_in_listener. `window` may be null (serve mode).
void register_host_commands(CommandRegistry& registry, EventHub& events, Window* window,
                            CaptionState& caption);

// The caption every window starts with, before the page sets its own.
inline constexpr Rgb kInitialCaption{22, 22, 22};

}  // namespace lomaru::host
