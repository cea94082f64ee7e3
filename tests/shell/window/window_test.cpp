// The application in a real window: the test page is served from its own
// asset table, and the test drives the page through WebKit while the
// application's event loop runs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/asset_table.h"
#include "main/run_events.h"
#include "main/startup.h"
#include "table/json_value.h"

namespace tavlin::test {
config::AssetTable window_test_page();
}

using namespace tavlin;
namespace fs = std::filesystem;

namespace {

fs::path g_home;  // fresh home and data folders for the run

// Runs the loop until the condition holds; false after `seconds`.
bool wait_until(const std::function<bool()>& done, double seconds = 20) {
  const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

void pump(double seconds) {
  wait_until([] { return false; }, seconds);
}

// Runs an async function body in the page; {value} or {error} as JSON.
JsonValue page(WebKitWebView* view, const std::string& expression) {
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

JsonValue value_of(WebKitWebView* view, const std::string& expression) {
  JsonValue r = page(view, expression);
  EXPECT_FALSE(r.contains("error")) << expression << " -> " << r.dump();
  return r.contains("value") ? r["value"] : JsonValue();
}

std::string error_of(WebKitWebView* view, const std::string& expression) {
  JsonValue r = page(view, expression);
  EXPECT_TRUE(r.contains("error")) << expression << " -> " << r.dump();
  return r.value("error", std::string());
}

bool received(WebKitWebView* view, const std::string& event, const JsonValue& payload) {
  const JsonValue all = value_of(view, "window.received");
  for (const auto& e : all)
    if (e["event"] == event && e["payload"] == payload) return true;
  return false;
}

// The window as the X server shows it, with the page as WebKit last drew it
// laid over the web view's area: WebKit's first frames can reach the X
// server later than the test gets here.
void save_screenshot(GtkWindow* window, WebKitWebView* view, const fs::path& file) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  ASSERT_TRUE(gdk);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                               gdk_window_get_height(gdk));
  ASSERT_TRUE(shot);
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
  ASSERT_TRUE(wait_until([&] { return snap.done; }));
  ASSERT_TRUE(snap.surface);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(window), 0, 0, &x, &y);
  const int w = cairo_image_surface_get_width(snap.surface);
  const int h = cairo_image_surface_get_height(snap.surface);
  GdkPixbuf* page = gdk_pixbuf_get_from_surface(snap.surface, 0, 0, w, h);
  cairo_surface_destroy(snap.surface);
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

void run_checks(shell::App& app) {
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.gtk_window("main");
  ASSERT_TRUE(view && window);
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_STREQ(webkit_web_view_get_uri(view), "tavlin://localhost/");
  EXPECT_STREQ(gtk_window_get_title(window), "Tavlin");
  ASSERT_TRUE(wait_until([&] { return value_of(view, "window.listening === true") == true; }));

  // The shell's page interface, with the operating system's name.
  EXPECT_EQ(value_of(view, "Object.keys(window.__TAVLIN__)"),
            JsonValue::array({"core", "event", "window", "dialog", "fs", "opener", "os", "process",
                              "shell", "store", "updater"}));
  EXPECT_EQ(value_of(view, "window.__TAVLIN__.os.platform()"), "linux");

  // One request through the processor and back.
  const fs::path csv = g_home / "people.csv";
  std::ofstream(csv) << "name,age\nAda,36\nAlan,41\n";
  const std::string request = JsonValue{{"master_file", csv.string()}}.dump();
  const JsonValue text = value_of(
      view, "window.__TAVLIN_INTERNALS__.invoke('call_backend', {fdata: " + JsonValue(request).dump() + "})");
  ASSERT_TRUE(text.is_string()) << text.dump();
  const JsonValue reply = JsonValue::parse(text.get<std::string>());
  EXPECT_EQ(reply["status"], "ok") << reply.dump();
  EXPECT_EQ(reply["columns"], JsonValue::array({"name", "age"}));
  value_of(view, "window.note('call_backend: ' + " + JsonValue(reply["status"].dump()).dump() + ")");

  // The project path from the command line, handed out once and unchanged.
  EXPECT_EQ(value_of(view, "window.__TAVLIN_INTERNALS__.invoke('take_pending_tvl')"), "start.TVL");
  EXPECT_EQ(value_of(view, "window.__TAVLIN_INTERNALS__.invoke('take_pending_tvl')"), nullptr);

  // Refused and unknown commands.
  EXPECT_EQ(error_of(view, "window.__TAVLIN_INTERNALS__.invoke('plugin:window|close')"),
            "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(error_of(view, "window.__TAVLIN__.fs.readTextFile('/etc/hostname')"),
            "Command plugin:fs|read_text_file not allowed by ACL");
  EXPECT_EQ(error_of(view, "window.__TAVLIN_INTERNALS__.invoke('nope')"), "Command nope not found");
  // Messages that do not come from the shell's own script count as remote.
  EXPECT_EQ(error_of(view, "window.webkit.messageHandlers.tavlin.postMessage({cmd: 'take_pending_tvl'})"
                           ".catch(e => Promise.reject(e.message))"),
            "Command take_pending_tvl not allowed by ACL");
  value_of(view, "window.note('refused: Command plugin:window|close not allowed by ACL')");

  // A menu item reaches the page's listener.
  g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), "menu-event",
                                 g_variant_new_string("manual"));
  EXPECT_TRUE(wait_until([&] { return received(view, "open-manual", nullptr); }));

  // A project file handed over by the desktop.
  GFile* file = g_file_new_for_path("/tmp/tavlin test/Other.tvl");
  g_application_open(G_APPLICATION(app.gtk_application()), &file, 1, "");
  g_object_unref(file);
  EXPECT_TRUE(wait_until([&] { return received(view, "open-tvl-file", "/tmp/tavlin test/Other.tvl"); }));
  EXPECT_EQ(value_of(view, "window.__TAVLIN_INTERNALS__.invoke('take_pending_tvl')"),
            "/tmp/tavlin test/Other.tvl");

  // Files from the scheme, with their headers; the query is ignored.
  EXPECT_EQ(value_of(view, "fetch('/data.txt?_rsc=1').then(async r => [r.status, "
                           "r.headers.get('content-type'), await r.text()])"),
            JsonValue::array({200, "text/plain", "route data\n"}));
  EXPECT_EQ(value_of(view, "window.isSecureContext"), true);

  // The settings store writes into the application's data folder.
  EXPECT_EQ(value_of(view, "(async () => { const s = await window.__TAVLIN__.store.load('settings.json');"
                           " await s.set('ui', {dark_mode: true}); await s.save();"
                           " return await s.get('ui'); })()"),
            JsonValue({{"dark_mode", true}}));
  EXPECT_TRUE(fs::exists(g_home / "data" / "com.kest.tavlin" / "settings.json"));

  pump(0.5);
  save_screenshot(window, view, fs::path(TAVLIN_BINARY_DIR) / "shell-window.png");

  // The page area takes the size the page asks for.
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().setSize(620, 240)");
  EXPECT_TRUE(wait_until([&] {
    return value_of(view, "[window.innerWidth, window.innerHeight]") == JsonValue::array({620, 240});
  })) << value_of(view, "[window.innerWidth, window.innerHeight]").dump();
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().center()");

  // Maximize from the menu toggles (the window manager answers).
  g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), "menu-event",
                                 g_variant_new_string("maximize"));
  EXPECT_TRUE(wait_until([&] { return gtk_window_is_maximized(window); }));
  g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), "menu-event",
                                 g_variant_new_string("maximize"));
  EXPECT_TRUE(wait_until([&] { return !gtk_window_is_maximized(window); }));

  // Navigation away from the application's origin is refused.
  page(view, "(location.href = 'https://example.com/', 1)");
  pump(1);
  EXPECT_STREQ(webkit_web_view_get_uri(view), "tavlin://localhost/");

  // The page ends the application with a status of its choice.
  page(view, "window.__TAVLIN__.process.exit(3)");
}

TEST(ShellWindow, NumbersKeepTheDecimalPointAfterTheToolkitStarts) {
  EXPECT_STREQ(localeconv()->decimal_point, ".");
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  EXPECT_STREQ(text, "2.5");
}

TEST(ShellWindow, TheApplicationRunsInARealWindow) {
  auto app = app::build_tavlin_app({"tavlin", "data.csv", "start.TVL"}, test::window_test_page());
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* a = static_cast<shell::App*>(data);
        run_checks(*a);
        if (::testing::Test::HasFatalFailure()) a->handle().exit(1);
        return G_SOURCE_REMOVE;
      },
      app.get(), nullptr);
  const int status = app->run(app::handle_run_event);
  EXPECT_EQ(status, 3);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A home of its own: the store and WebKit's caches stay out of the user's.
  char tmpl[] = "/tmp/tavlin-window-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_home = tmpl;
  setenv("HOME", tmpl, 1);
  setenv("XDG_DATA_HOME", (g_home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (g_home / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
  // A comma-decimal locale when the machine has one (CI generates ru_RU).
  if (locale_t ru = newlocale(LC_ALL_MASK, "ru_RU.UTF-8", nullptr)) {
    freelocale(ru);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
  }
  if (!app::init_toolkit()) {
    std::fprintf(stderr, "no display: run this test under Xvfb (run-under-xvfb.sh)\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(g_home, ec);
  return result;
}
