#pragma once
// The desktop window on Linux: GTK 3 with WebKitGTK.
#include <memory>
#include <string>

#include "core/base/event_hub.h"
#include "core/base/result.h"
#include "host/window.h"

namespace lomaru::host {

struct WindowSettings {
  const char* title = "Lomaru";
  int width = 1280;  // inner size, logical pixels
  int height = 832;
  int min_width = 390;
  int min_height = 640;
};

// Lives on the main thread; other threads reach it only through run_on_main().
class GtkHostWindow final : public Window {
 public:
  // Initialises GTK and builds the window "main"; fails when there is no display.
  static Result<std::unique_ptr<GtkHostWindow>> create(EventHub& events, WindowSettings settings = {});
  ~GtkHostWindow() override;

  // Starts loading the page; the window stays hidden until show().
  void load(const std::string& url);
  void show();
  // Runs the window's event loop until the window is closed.
  void run();

  void run_on_main(std::function<void()> work) override;
  void apply_caption(const CaptionColors& colours) override;
  std::optional<WindowControlsRect> controls_rect() const override;
  void bring_to_front() override;

  struct Widgets;

 private:
  explicit GtkHostWindow(EventHub& events);
  EventHub& events_;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace lomaru::host
