#include "host/gtk_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/base/log.h"
#include "host/host_module.h"
#include "host/url_opener.h"

namespace lomaru::host {

struct GtkHostWindow::Widgets {
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* web_view = nullptr;
  GtkCssProvider* caption_css = nullptr;
  std::string origin;
};

namespace {
// Marks every page shown in the window as running inside the desktop host.
constexpr const char* kDesktopMarker = "window.__LOMARU_DESKTOP__ = true;";

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  delete work;
  return G_SOURCE_REMOVE;
}

std::string origin_of(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const auto path = url.find('/', scheme_end + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

// Links that leave the program (target "_blank", or another site) open in
// the system's handler instead of inside the window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  auto* widgets = static_cast<GtkHostWindow::Widgets*>(user_data);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) return FALSE;
  const std::string url = uri;
  const bool leaves = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || origin_of(url) != widgets->origin;
  if (!leaves) return FALSE;
  if (is_external_address(url)) {
    if (auto opened = open_external_address(url); !opened) log::warn(opened.error().message);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer user_data) {
  static_cast<EventHub*>(user_data)->emit(kWindowControlsEvent, std::optional<ControlsRect>());
  return FALSE;
}

void on_scale_factor(GObject*, GParamSpec*, gpointer user_data) {
  static_cast<EventHub*>(user_data)->emit(kWindowControlsEvent, std::optional<ControlsRect>());
}
// The window shows only our own interface, and it asks to notify only when the
// learner turned study reminders on: that answer is the consent. Other
// requests keep WebKit's default (denied).
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

// Whether GL would run on a GPU: a DRM render node exists and software GL is
// not forced. Without one, WebKit's GL compositing runs on the software
// rasteriser, which costs the page's process tens of MB and keeps a core busy
// while anything animates; plain CPU painting costs a fraction of that.
bool has_gpu() {
  if (const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE"); software && *software && *software != '0')
    return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The page's own timings (navigation, paints, resources) for LOMARU_TRACE_PAGE,
// printed on the monotonic clock: the page counts from its time origin, a
// wall-clock time, which the host maps back.
constexpr const char* kPageTimings = R"(JSON.stringify({
  origin: performance.timeOrigin,
  entries: performance.getEntries().map(e => [e.entryType, e.name.replace(location.origin, ""),
    e.startTime, e.responseEnd || e.startTime + e.duration, e.domContentLoadedEventEnd, e.loadEventStart])
}))";

void on_page_timings(GObject* view, GAsyncResult* result, gpointer) {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  const double wall_to_monotonic = monotonic_ms() - (wall.tv_sec * 1e3 + wall.tv_nsec / 1e6);
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    char* text = jsc_value_to_string(value);
    std::printf("startup-trace: page-timings %.3f %s\n", wall_to_monotonic, text);
    std::fflush(stdout);
    g_free(text);
    g_object_unref(value);
  }
}

// With LOMARU_TRACE_STARTUP set, prints the monotonic time (ms) at which the
// first page finished loading, for the start-up benchmark.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool reported = false;
  if (reported || !std::getenv("LOMARU_TRACE_STARTUP")) return;
  if (event == WEBKIT_LOAD_COMMITTED) std::printf("startup-trace: committed %.3f\n", monotonic_ms());
  if (event != WEBKIT_LOAD_FINISHED) return;
  reported = true;
  std::printf("startup-trace: loaded %.3f\n", monotonic_ms());
  std::printf("startup-trace: page %dx%d\n", gtk_widget_get_allocated_width(GTK_WIDGET(view)),
              gtk_widget_get_allocated_height(GTK_WIDGET(view)));
  std::fflush(stdout);
  // A while after the load, so the first screen's own work is in the record.
  if (std::getenv("LOMARU_TRACE_PAGE"))
    g_timeout_add(1500, +[](gpointer view) -> gboolean {
      webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kPageTimings, -1, nullptr, nullptr, nullptr,
                                          on_page_timings, nullptr);
      return G_SOURCE_REMOVE;
    }, view);
}
}  // namespace

GtkHostWindow::GtkHostWindow(EventHub& events) : events_(events), widgets_(std::make_unique<Widgets>()) {}

GtkHostWindow::~GtkHostWindow() {
  if (widgets_->caption_css) g_object_unref(widgets_->caption_css);
}

Result<std::unique_ptr<GtkHostWindow>> GtkHostWindow::create(EventHub& events, WindowSettings settings) {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"unavailable", "Could not open the window: no display."};
  std::unique_ptr<GtkHostWindow> self(new GtkHostWindow(events));
  auto& w = *self->widgets_;

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(w.window, "main");
  gtk_window_set_title(GTK_WINDOW(w.window), settings.title);
  gtk_window_set_resizable(GTK_WINDOW(w.window), TRUE);

  w.header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(w.header), settings.title);
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(w.header), TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(w.window), w.header);

  w.caption_css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(w.header), GTK_STYLE_PROVIDER(w.caption_css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

  auto* content = webkit_user_content_manager_new();
  auto* marker = webkit_user_script_new(kDesktopMarker, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, marker);
  webkit_user_script_unref(marker);
  w.web_view = webkit_web_view_new_with_user_content_manager(content);
  auto* web_settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(w.web_view));
  webkit_settings_set_enable_developer_extras(web_settings, std::getenv("LOMARU_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_media_stream(web_settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(web_settings, FALSE);
  if (!has_gpu())
    webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_widget_set_size_request(w.web_view, settings.min_width, settings.min_height);
  gtk_container_add(GTK_CONTAINER(w.window), w.web_view);

  // The header bar sits inside the window; size the window so the page gets the inner size.
  int header_height = 0;
  gtk_widget_get_preferred_height(w.header, nullptr, &header_height);
  gtk_window_set_default_size(GTK_WINDOW(w.window), settings.width, settings.height + header_height);

  g_signal_connect(w.web_view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(w.web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &events);
  g_signal_connect(w.window, "notify::scale-factor", G_CALLBACK(on_scale_factor), &events);
  g_signal_connect(w.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return self;
}

void GtkHostWindow::load(const std::string& url) {
  widgets_->origin = origin_of(url);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widgets_->web_view), url.c_str());
}

void GtkHostWindow::show() {
  gtk_widget_show_all(widgets_->window);
  gtk_window_present(GTK_WINDOW(widgets_->window));
  gtk_widget_grab_focus(widgets_->web_view);
}

void GtkHostWindow::run() { gtk_main(); }

void GtkHostWindow::run_on_main(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return;
  }
  g_main_context_invoke(nullptr, run_posted, new std::function<void()>(std::move(work)));
}

void GtkHostWindow::apply_caption(const CaptionColors& c) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", c.dark ? TRUE : FALSE, nullptr);
  char css[512];
  std::snprintf(css, sizeof css,
                "headerbar { background: rgb(%d,%d,%d); border-color: rgb(%d,%d,%d); color: rgb(%d,%d,%d); "
                "box-shadow: none; } headerbar * { color: rgb(%d,%d,%d); }",
                c.caption.red, c.caption.green, c.caption.blue, c.border.red, c.border.green, c.border.blue,
                c.text.red, c.text.green, c.text.blue, c.text.red, c.text.green, c.text.blue);
  gtk_css_provider_load_from_data(widgets_->caption_css, css, -1, nullptr);
}

std::optional<WindowControlsRect> GtkHostWindow::controls_rect() const {
  return std::nullopt;  // the system frame draws the caption outside the page
}

void GtkHostWindow::bring_to_front() {
  gtk_window_present(GTK_WINDOW(widgets_->window));
}

}  // namespace lomaru::host
