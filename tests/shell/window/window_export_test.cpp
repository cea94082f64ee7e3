// The application with the front end it embeds, in a real window: the page
// comes up opaque, and the Help > Manual item shows the manual over it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>

#include "config/embedded_assets.h"
#include "main/run_events.h"
#include "main/startup.h"
#include "table/json_value.h"
#include "window_support.h"

using namespace tavlin;
using namespace tavlin::test::window;

namespace {

fs::path g_home;

const fs::path kShots = fs::path(TAVLIN_BINARY_DIR);

bool has(WebKitWebView* view, const std::string& selector) {
  return value_of(view, "document.querySelector(" + JsonValue(selector).dump() + ") !== null") == true;
}

void run_checks(shell::App& app) {
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.gtk_window("main");
  ASSERT_TRUE(view && window);
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_STREQ(webkit_web_view_get_uri(view), "tavlin://localhost/");

  // The real page: a theme on its root and an opaque background in a
  // transparent window, and its main page rather than the not-found view.
  ASSERT_TRUE(wait_until([&] { return value_of(view, "document.documentElement.dataset.theme") == "light"; }));
  EXPECT_EQ(value_of(view, "getComputedStyle(document.body).backgroundColor"), "rgb(238, 241, 247)");
  EXPECT_EQ(value_of(view, "document.body.textContent.includes('could not be found')"), false);
  pump(1);
  save_screenshot(window, view, kShots / "window-main.png");

  // The menu item reaches the page once its listeners are in place.
  ASSERT_TRUE(wait_until([&] {
    choose_menu(app.gtk_application(), "manual");
    pump(0.3);
    return has(view, "[data-overlay=\"manual\"]");
  }));
  // Over the whole page area.
  EXPECT_EQ(value_of(view, "(() => { const r = document.querySelector('[data-overlay]').getBoundingClientRect();"
                           " return [r.left, r.top, r.width === innerWidth, r.height === innerHeight]; })()"),
            JsonValue::array({0, 0, true, true}));
  EXPECT_TRUE(has(view, "[data-overlay] button[aria-label=\"Close manual\"]"));
  pump(1);
  save_screenshot(window, view, kShots / "window-manual.png");

  // Its close button brings the page back.
  value_of(view, "document.querySelector('[data-overlay] button[aria-label=\"Close manual\"]').click()");
  EXPECT_TRUE(wait_until([&] { return !has(view, "[data-overlay]"); }));

  page(view, "window.__TAVLIN__.process.exit(3)");
}

TEST(ShellWindowExport, TheEmbeddedPageShowsTheManualFromTheMenu) {
#ifndef TAVLIN_REAL_EXPORT
  GTEST_SKIP() << "the front end is not built: the application embeds the test export";
#endif
  auto app = app::build_tavlin_app({"tavlin"}, config::embedded_asset_table());
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* a = static_cast<shell::App*>(data);
        run_checks(*a);
        if (::testing::Test::HasFailure()) a->handle().exit(1);
        return G_SOURCE_REMOVE;
      },
      app.get(), nullptr);
  EXPECT_EQ(app->run(app::handle_run_event), 3);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_home = make_test_home();
  if (g_home.empty()) return 1;
  if (!app::init_toolkit()) {
    std::fprintf(stderr, "no display: run this test under Xvfb (run-under-xvfb.sh)\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(g_home, ec);
  return result;
}
