#pragma once
// The host's module: its fixed commands (set_title_bar_color,
// window_caption_state, window_controls, open_url, start_sign_in_listener) and
// events ("window-controls", "desktop-sign-in").
// Safe to use from any thread; window work is posted to the main thread.
#include <mutex>
#include <optional>

#include "core/base/event_hub.h"
#include "core/store/module.h"
#include "host/caption.h"
#include "host/window.h"

namespace lomaru::host {

// Remembers the last caption the page asked for, so serve mode (no window)
// and tests can see what the window would show.
struct CaptionState {
  std::mutex mutex;
  std::optional<CaptionColors> last;
};

// The caption every window starts with, before the page sets its own.
inline constexpr Rgb kInitialCaption{22, 22, 22};

// Where the window's own caption buttons sit over the page.
struct ControlsRect {
  double x = 0, y = 0, width = 0, height = 0;
  LOMARU_RECORD(WindowControlsRect, field("x", &ControlsRect::x), field("y", &ControlsRect::y),
                field("width", &ControlsRect::width), field("height", &ControlsRect::height))
};

inline constexpr EventType<std::optional<ControlsRect>> kWindowControlsEvent{
    "window-controls", "Where the window's caption buttons now sit, after a resize or a change of scale; null when the system draws them."};
inline constexpr EventType<std::string> kDesktopSignInEvent{
    "desktop-sign-in", "The address the browser sign-in returned to, for the page to complete the sign-in."};

class HostModule final : public store::Module {
 public:
  // `window` may be null (serve mode).
  HostModule(EventHub& events, Window* window, CaptionState& caption)
      : events_(events), window_(window), caption_(caption) {}

  std::string_view name() const override { return "host"; }
  void register_commands(CommandRegistry& commands) override;

 private:
  EventHub& events_;
  Window* window_;
  CaptionState& caption_;
};

}  // namespace lomaru::host
