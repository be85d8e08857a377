#pragma once
// The desktop window behind a small interface, so that another platform's
// window can take the GTK one's place without touching the core.
#include <functional>
#include <optional>
#include <string>

#include "host/caption.h"

namespace lomaru::host {

// Where the window's own caption buttons sit over the page, in CSS pixels.
struct WindowControlsRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Window operations run on the main thread; run_on_main() may be called from any thread.
class Window {
 public:
  virtual ~Window() = default;
  // Runs `work` on the window's main loop: at once when called there,
  // otherwise posted to it.
  virtual void run_on_main(std::function<void()> work) = 0;
  // Window operations; call on the main loop only.
  virtual void apply_caption(const CaptionColors& colours) = 0;
  virtual std::optional<WindowControlsRect> controls_rect() const = 0;
  virtual void bring_to_front() = 0;
};

}  // namespace lomaru::host
