// Helpers of the real-window tests: run the loop until something holds, run
// script in the page, save what the window shows.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "base/json_value.h"

namespace tavlin::test::window {

namespace fs = std::filesystem;

// Runs the loop until the condition holds; false after `seconds`.
inline bool wait_until(const std::function<bool()>& done, double seconds = 20) {
  const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

inline void pump(double seconds) {
  wait_until([] { return false; }, seconds);
}

// Runs an async function body in the page; {value} or {error} as JSON.
inline JsonValue page(WebKitWebView* view, const std::string& expression) {
  const std::string body = "try { return JSON.stringify({value: await (" + expression +
                           ")}); } catch (e) { return JSON.stringify({error: String(e)}); }";
  struct State {
    bool done = false;
    std::string text;
  } st;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* err = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
        if (v) {
          gchar* t = jsc_value_to_string(v);
          s->text = t ? t : "";
          g_free(t);
          g_object_unref(v);
        } else {
          s->text = JsonValue{{"error", std::string("script failed: ") + (err ? err->message : "?")}}.dump();
          g_clear_error(&err);
        }
        s->done = true;
      },
      &st);
  if (!wait_until([&] { return st.done; })) return JsonValue{{"error", "timed out: " + expression}};
  return JsonValue::parse(st.text);
}

inline JsonValue value_of(WebKitWebView* view, const std::string& expression) {
  JsonValue r = page(view, expression);
  EXPECT_FALSE(r.contains("error")) << expression << " -> " << r.dump();
  return r.contains("value") ? r["value"] : JsonValue();
}

inline std::string error_of(WebKitWebView* view, const std::string& expression) {
  JsonValue r = page(view, expression);
  EXPECT_TRUE(r.contains("error")) << expression << " -> " << r.dump();
  return r.value("error", std::string());
}

inline bool received(WebKitWebView* view, const std::string& event, const JsonValue& payload) {
  const JsonValue all = value_of(view, "window.received");
  for (const auto& e : all)
    if (e["event"] == event && e["payload"] == payload) return true;
  return false;
}

// The visible page as WebKit last drew it; null when it gave none in time.
// The caller destroys the surface.
inline cairo_surface_t* page_snapshot(WebKitWebView* view) {
  struct Snap {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } snap;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<Snap*>(data);
        s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
        s->done = true;
      },
      &snap);
  if (!wait_until([&] { return snap.done; })) return nullptr;
  return snap.surface;
}

// The window as the X server shows it, with the page as WebKit last drew it
// laid over the web view's area: WebKit's first frames can reach the X
// server later than the test gets here.
inline void save_screenshot(GtkWindow* window, WebKitWebView* view, const fs::path& file) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  ASSERT_TRUE(gdk);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                               gdk_window_get_height(gdk));
  ASSERT_TRUE(shot);
  cairo_surface_t* surface = page_snapshot(view);
  ASSERT_TRUE(surface);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(window), 0, 0, &x, &y);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  GdkPixbuf* page = gdk_pixbuf_get_from_surface(surface, 0, 0, w, h);
  cairo_surface_destroy(surface);
  ASSERT_TRUE(page);
  gdk_pixbuf_composite(page, shot, x, y, std::min(w, gdk_pixbuf_get_width(shot) - x),
                       std::min(h, gdk_pixbuf_get_height(shot) - y), x, y, 1, 1,
                       GDK_INTERP_NEAREST, 255);
  g_object_unref(page);
  GError* err = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", &err, nullptr)) << (err ? err->message : "");
  g_clear_error(&err);
  g_object_unref(shot);
}

// A home of its own for the run: the store and WebKit's caches stay out of the
// user's. Empty when the folder cannot be made.
inline fs::path make_test_home() {
  char tmpl[] = "/tmp/tavlin-window-XXXXXX";
  if (!mkdtemp(tmpl)) return {};
  const fs::path home = tmpl;
  setenv("HOME", tmpl, 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  return home;
}

// Chooses an item of the menu bar, as a click on it does.
inline void choose_menu(GtkApplication* app, const char* id) {
  g_action_group_activate_action(G_ACTION_GROUP(app), "menu-event", g_variant_new_string(id));
}

}  // namespace tavlin::test::window
