// lomaru: the desktop window, or (--serve, --browser) the interface served to a browser.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "core/app/settings_boot.h"
#include "core/base/log.h"
#include "core/thai/thai_cli.h"
#include "host/app.h"
#include "host/asset_store.h"
#include "host/data_dir.h"
#include "host/options.h"
#include "host/server.h"
#include "host/url_opener.h"
#ifdef LOMARU_WITH_WINDOW
#include "host/gtk_window.h"
#endif

using namespace lomaru;
using namespace lomaru::host;

namespace {

// With LOMARU_TRACE_STARTUP set, marks a step of start-up with the monotonic time (ms).
void trace_startup(const char* step) {
  static const bool enabled = std::getenv("LOMARU_TRACE_STARTUP") != nullptr;
  if (!enabled) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("startup-trace: %s %.3f\n", step, now.tv_sec * 1e3 + now.tv_nsec / 1e6);
  std::fflush(stdout);
}

// What the start document needs before first paint: theme mode, accent,
// Thai typeface, auth hint, has-opened-app flag and language.
LoopbackServer::BootScript boot_script(App& app) {
  return [&app] { return app::boot_script_text(app::read_boot_settings(*app.settings)); };
}

int fail(const std::string& message) {
  std::cerr << "lomaru: " << message << "\n";
  return 1;
}

// Serves until SIGINT or SIGTERM.
int serve(App& app, const Options& options, const assets::AssetStore& assets) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts

  LoopbackServer server(assets, app.commands, app.events, boot_script(app));
  auto port = server.start(options.port);
  if (!port) return fail(port.error().message);
  std::cout << "Lomaru is serving on " << server.origin() << "/\n"
            << "Open " << server.launch_url() << " in a browser.\n"
            << std::flush;
  if (options.mode == Mode::Browser) {
    if (auto opened = open_external_address(server.launch_url()); !opened) log::warn(opened.error().message);
  }
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}

#ifdef LOMARU_WITH_WINDOW
// The window as the commands see it: the real one once it exists, no window
// before that. Only the page calls window commands, and it loads after the
// window is attached.
class WindowSlot final : public Window {
 public:
  void attach(Window* window) { window_.store(window); }
  void run_on_main(std::function<void()> work) override {
    if (Window* w = window_.load()) w->run_on_main(std::move(work));
  }
  void apply_caption(const CaptionColors& colours) override {
    if (Window* w = window_.load()) w->apply_caption(colours);
  }
  std::optional<WindowControlsRect> controls_rect() const override {
    Window* w = window_.load();
    return w ? w->controls_rect() : std::nullopt;
  }
  void bring_to_front() override {
    if (Window* w = window_.load()) w->bring_to_front();
  }

 private:
  std::atomic<Window*> window_{nullptr};
};

int run_window(const Options& options, const std::filesystem::path& data_dir, const assets::AssetStore& assets) {
  App app;
  WindowSlot slot;
  // The services and the server start beside GTK's own start-up, which takes
  // the longer; the page is loaded once both are ready.
  LoopbackServer server(assets, app.commands, app.events, boot_script(app));
  Result<int> port = Error{"unavailable", "The server did not start."};
  std::thread services([&] {
    install_app(app, {data_dir}, &slot);
    trace_startup("app-installed");
    port = server.start(options.port);
    trace_startup("server-started");
  });
  auto window = GtkHostWindow::create(app.events);
  trace_startup("window-created");
  services.join();
  if (!window || !port) {
    server.stop();
    return fail(!window ? window.error().message : port.error().message);
  }
  auto& win = *window.value();
  slot.attach(&win);
  // The page's process starts with the load; the caption and the window
  // are set up while it does.
  win.load(server.launch_url());
  trace_startup("load-requested");
  win.apply_caption(caption_for(kInitialCaption));
  win.show();
  trace_startup("shown");
  win.run();
  server.stop();
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  trace_startup("main");
  auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::cerr << "lomaru: " << parsed.error().message << "\n" << kUsage;
    return 2;
  }
  const Options& options = parsed.value();
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "Lomaru 3.0.0\n";
    return 0;
  }
  if (options.mode == Mode::Segment) return thai::run_segment_cli(std::cin, std::cout);
  if (options.mode == Mode::Romanize)
    return thai::run_romanize_cli(std::cin, std::cout, *thai::parse_romanization_style(options.style), options.rules_only);
  std::signal(SIGPIPE, SIG_IGN);
  auto data_dir = prepare_data_dir(options.data_dir);
  if (!data_dir) return fail(data_dir.error().message);
  const auto& assets = assets::AssetStore::embedded();

  if (options.mode != Mode::Window) {
    App app;
    install_app(app, {data_dir.value()}, nullptr);
    return serve(app, options, assets);
  }
#ifdef LOMARU_WITH_WINDOW
  return run_window(options, data_dir.value(), assets);
#else
  return fail("this build has no window; use --serve or --browser.");
#endif
}
