/* The floor for the window benchmarks: a bare WebKitGTK window showing a
   static page, with the same start-up trace as lomaru. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void trace(const char *step) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("startup-trace: %s %.3f\n", step, now.tv_sec * 1e3 + now.tv_nsec / 1e6);
  fflush(stdout);
}

/* The page's own timings, as lomaru prints them with LOMARU_TRACE_PAGE. */
static void on_page_timings(GObject *view, GAsyncResult *result, gpointer data) {
  (void)data;
  struct timespec mono, wall;
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &wall);
  double offset = (mono.tv_sec - wall.tv_sec) * 1e3 + (mono.tv_nsec - wall.tv_nsec) / 1e6;
  JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (!value) return;
  char *text = jsc_value_to_string(value);
  printf("startup-trace: page-timings %.3f %s\n", offset, text);
  fflush(stdout);
  g_free(text);
  g_object_unref(value);
}

static gboolean read_page_timings(gpointer view) {
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(view),
      "JSON.stringify({origin: performance.timeOrigin, entries: performance.getEntries().map(e => [e.entryType, "
      "e.name, e.startTime, e.responseEnd || e.startTime + e.duration, e.domContentLoadedEventEnd, e.loadEventStart])})",
      -1, NULL, NULL, NULL, on_page_timings, NULL);
  return G_SOURCE_REMOVE;
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event == WEBKIT_LOAD_COMMITTED) trace("committed");
  if (event != WEBKIT_LOAD_FINISHED) return;
  trace("loaded");
  if (getenv("LOMARU_TRACE_PAGE")) g_timeout_add(1500, read_page_timings, view);
}

int main(int argc, char **argv) {
  trace("main");
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 832);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  trace("window-created");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><body style='background:#1a1a1a;color:#eee'><h1>floor</h1></body>", NULL);
  gtk_widget_show_all(window);
  trace("load-requested");
  gtk_main();
  return 0;
}
