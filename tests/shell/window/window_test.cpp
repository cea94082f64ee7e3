// The application in a real window: the test page is served from its own
// asset table, and the test drives the page through WebKit while the
// application's event loop runs.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <functional>
#include <sstream>
#include <utility>

#include "base/json_value.h"
#include "config/asset_table.h"
#include "main/run_events.h"
#include "main/startup.h"
#include "processor/processor.h"
#include "shell/request_queue.h"
#include "window_support.h"

namespace tavlin::test {
config::AssetTable window_test_page();
}

using namespace tavlin;
namespace fs = std::filesystem;

using namespace tavlin::test::window;

namespace {

fs::path g_home;  // fresh home and data folders for the run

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
  choose_menu(app.gtk_application(), "manual");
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

  // The user's place, away from where centring puts the window.
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().setPosition(40, 30)");
  auto position = [&] {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return std::make_pair(x, y);
  };
  EXPECT_TRUE(wait_until([&] { return position() == std::make_pair(40, 30); }))
      << position().first << "," << position().second;
  pump(0.3);
  const std::pair<int, int> place = position();

  // The page area takes the size the page asks for.
  const JsonValue normal = value_of(view, "[window.innerWidth, window.innerHeight]");
  ASSERT_NE(normal, JsonValue::array({620, 240}));
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().setSize(620, 240)");
  EXPECT_TRUE(wait_until([&] {
    return value_of(view, "[window.innerWidth, window.innerHeight]") == JsonValue::array({620, 240});
  })) << value_of(view, "[window.innerWidth, window.innerHeight]").dump();
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().center()");

  // A second size the page asks for keeps the user's own size to go back to.
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().setSize(620, 560)");
  EXPECT_TRUE(wait_until([&] {
    return value_of(view, "[window.innerWidth, window.innerHeight]") == JsonValue::array({620, 560});
  })) << value_of(view, "[window.innerWidth, window.innerHeight]").dump();
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().restoreSize()");
  EXPECT_TRUE(wait_until([&] { return value_of(view, "[window.innerWidth, window.innerHeight]") == normal; }))
      << value_of(view, "[window.innerWidth, window.innerHeight]").dump() << " not back to " << normal.dump();
  // And to the user's place, which the centring had left.
  EXPECT_TRUE(wait_until([&] { return position() == place; }))
      << position().first << "," << position().second << " not back to " << place.first << "," << place.second;
  // With nothing set since, a restore leaves the size alone.
  value_of(view, "window.__TAVLIN__.window.getCurrentWindow().restoreSize()");
  pump(0.3);
  EXPECT_EQ(value_of(view, "[window.innerWidth, window.innerHeight]"), normal);

  // Maximize from the menu toggles (the window manager answers).
  choose_menu(app.gtk_application(), "maximize");
  EXPECT_TRUE(wait_until([&] { return gtk_window_is_maximized(window); }));
  choose_menu(app.gtk_application(), "maximize");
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

// Rows of the table the window saves while other work waits behind it.
constexpr int kSlowRows = 50000;

// A request that holds the worker until the test opens it: how long a save
// takes is no measure of anything (it is fast in the optimised build).
struct Gate {
  std::atomic<bool> started{false};
  std::atomic<bool> open{false};
};

std::shared_ptr<Gate> hold_worker(shell::App& app) {
  auto gate = std::make_shared<Gate>();
  app.handle().requests().submit(
      [gate] {
        gate->started = true;
        while (!gate->open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("{}");
      },
      [](Result<std::string>) {});
  return gate;
}

void run_busy_checks(shell::App& app) {
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.gtk_window("main");
  ASSERT_TRUE(view && window);
  ASSERT_TRUE(wait_until([&] { return value_of(view, "window.listening === true") == true; }));
  const auto invoke = [](const JsonValue& request) {
    return "window.__TAVLIN_INTERNALS__.invoke('call_backend', {fdata: " + JsonValue(request.dump()).dump() + "})";
  };

  const fs::path dir = g_home / "busy";
  fs::create_directories(dir);
  {
    std::ofstream csv(dir / "big.csv");
    csv << "name,city,age\n";
    for (int i = 0; i < kSlowRows; ++i) csv << "person " << i << ",city " << i % 97 << "," << i % 90 << "\n";
  }
  const JsonValue loaded = JsonValue::parse(
      value_of(view, invoke({{"master_file", (dir / "big.csv").string()}})).get<std::string>());
  ASSERT_EQ(loaded["status"], "ok") << loaded.dump();

  // The main thread's own clock: the longest gap between its ticks.
  struct Ticks {
    gint64 last = g_get_monotonic_time();
    gint64 longest = 0;
  } ticks;
  const guint tick_source = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Ticks*>(data);
        const gint64 now = g_get_monotonic_time();
        t->longest = std::max(t->longest, now - t->last);
        t->last = now;
        return G_SOURCE_CONTINUE;
      },
      &ticks);

  // The slow save, a command answered at once, and a file opened by the system
  // and a request sent while the save runs: they come after it, in order.
  const auto save = [&](const char* name) {
    page(view, "(" + invoke({{"save_current_file", (dir / "big.csv").string()}, {"new_file_name", name}}) +
                   ".then(t => window.order.push('save ' + JSON.parse(t).status)), 1)");
  };
  value_of(view, "(window.order = [], window.__TAVLIN__.event.listen('open-tvl-file', () => window.order.push('opened')))");
  const auto gate = hold_worker(app);
  ASSERT_TRUE(wait_until([&] { return gate->started.load(); }));
  save("first.xlsx");
  GFile* file = g_file_new_for_path("/tmp/Next.tvl");
  g_application_open(G_APPLICATION(app.gtk_application()), &file, 1, "");
  g_object_unref(file);
  page(view, "(" + invoke({{"get_col_types", true}}) +
                 ".then(t => window.order.push('types ' + JSON.parse(t).status)), 1)");
  EXPECT_EQ(value_of(view, "window.__TAVLIN_INTERNALS__.invoke('take_pending_tvl')"
                           ".then(() => window.order.slice())"),
            JsonValue::array()) << "answered while a request runs";
  ticks.longest = 0;
  pump(1);
  EXPECT_LT(ticks.longest, 300000) << "the main thread stalled for " << ticks.longest / 1000 << " ms";
  EXPECT_TRUE(app.handle().requests().busy());
  gate->open = true;
  EXPECT_TRUE(wait_until([&] { return value_of(view, "window.order.length") == 3; }, 120));
  EXPECT_EQ(value_of(view, "window.order"), JsonValue::array({"save ok", "opened", "types ok"}));
  g_source_remove(tick_source);

  // Closing the window while a request runs waits for it; the save sent
  // before it has completed.
  save("big.xlsx");
  const auto last = hold_worker(app);
  ASSERT_TRUE(wait_until([&] { return last->started.load(); }));
  g_timeout_add(
      300,
      [](gpointer data) -> gboolean {
        static_cast<Gate*>(data)->open = true;
        return G_SOURCE_REMOVE;
      },
      last.get());
  gtk_window_close(window);
}

TEST(ShellWindow, TheWindowStaysLiveWhileARequestRunsAndClosingWaitsForIt) {
  auto app = app::build_tavlin_app({"tavlin"}, test::window_test_page());
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* a = static_cast<shell::App*>(data);
        run_busy_checks(*a);
        if (::testing::Test::HasFailure()) a->handle().exit(1);
        return G_SOURCE_REMOVE;
      },
      app.get(), nullptr);
  EXPECT_EQ(app->run(app::handle_run_event), 0);
  app.reset();

  // The whole file, as the processor reads it back; no temporary is left.
  processor::Processor p;
  const fs::path dir = g_home / "busy";
  const JsonValue back =
      JsonValue::parse(p.process(JsonValue{{"master_file", (dir / "big.xlsx").string()}}.dump()));
  ASSERT_EQ(back["status"], "ok") << back.dump().substr(0, 400);
  EXPECT_EQ(back["stats"][0], kSlowRows) << back["stats"].dump();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.csv", "big.xlsx", "first.xlsx"}));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_home = make_test_home();
  if (g_home.empty()) return 1;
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
