// The application with the front end it embeds, in a real window: the page
// comes up opaque, Help > Manual shows the manual over it, a dropped CSV file
// loads into the preview, and a project named on the command line opens with
// its grouping. Each test builds its own application: ctest runs them in
// separate processes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json_value.h"
#include "config/embedded_assets.h"
#include "main/run_events.h"
#include "main/startup.h"
#include "processor/processor.h"
#include "window_support.h"

using namespace tavlin;
using namespace tavlin::test::window;

namespace {

fs::path g_home;

const fs::path kShots = fs::path(TAVLIN_BINARY_DIR);

bool has(WebKitWebView* view, const std::string& selector) {
  return value_of(view, "document.querySelector(" + JsonValue(selector).dump() + ") !== null") == true;
}

// The preview's rows as the page shows them, one text per cell.
JsonValue preview_rows(WebKitWebView* view) {
  return value_of(view,
                  "[...document.querySelectorAll('[data-testid=\"preview-row\"]')]"
                  ".map(r => [...r.children].map(c => c.textContent.trim()))");
}

// True once the preview shows rows whose cells include each of `cells`.
bool shows_rows(WebKitWebView* view, const std::vector<std::string>& cells) {
  const JsonValue rows = preview_rows(view);
  for (const auto& want : cells) {
    bool found = false;
    for (const auto& row : rows)
      for (const auto& cell : row) found = found || cell == want;
    if (!found) return false;
  }
  return true;
}

fs::path people_csv() { return g_home / "people.csv"; }
fs::path long_csv() { return g_home / "long.csv"; }
constexpr int kLongRows = 700000;
fs::path people_project() { return g_home / "people.tvl"; }

// A small table, and a project of it grouped by city, written by the same
// processor the application uses.
void write_fixtures() {
  std::ofstream(people_csv()) << "name,city,age\nAda,London,36\nAlan,London,41\nGrace,Arlington,85\n";
  processor::Processor p;
  const JsonValue load = JsonValue::parse(p.process(JsonValue{{"master_file", people_csv().string()}}.dump()));
  ASSERT_EQ(load["status"], "ok") << load.dump();
  const JsonValue settings = {
      {"header_row", 0},
      {"sel_cols", JsonValue::array()},
      {"filter_sets", JsonValue::array()},
      {"new_cols", JsonValue::array()},
      {"group_by", JsonValue::array({"city"})},
      {"result_cols", JsonValue::array({{{"id", "r1"}, {"agg", "Sum"}, {"column", "age"}, {"name", "age Sum"}}})},
      {"conditions", JsonValue::array()},
      {"having", JsonValue::array()},
      {"order_by", JsonValue::array()},
      {"total_column", false},
      {"total_row", false}};
  const JsonValue save = JsonValue::parse(p.process(
      JsonValue{{"save_tvl", people_project().string()},
                {"settings", settings},
                {"source_info", {{"original_file_name", "people.csv"}, {"original_file_type", "csv"}}}}
          .dump()));
  ASSERT_EQ(save["status"], "ok") << save.dump();
  ASSERT_TRUE(fs::exists(people_project()));
}

// Dark pixels (text) in a rectangle of the page as WebKit painted it.
int dark_pixels(WebKitWebView* view, int left, int top, int width, int height) {
  cairo_surface_t* surface = page_snapshot(view);
  if (!surface) return -1;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int dark = 0;
  for (int y = std::max(0, top); y < std::min(h, top + height); ++y)
    for (int x = std::max(0, left); x < std::min(w, left + width); ++x) {
      uint32_t px = 0;
      std::memcpy(&px, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
      const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
      if (r + g + b < 3 * 128) ++dark;
    }
  cairo_surface_destroy(surface);
  return dark;
}

// Runs the checks once the loop runs; the application's exit status.
int run_app(std::vector<std::string> args, void (*checks)(shell::App&)) {
  auto app = app::build_tavlin_app(args, config::embedded_asset_table());
  struct Run {
    shell::App* app;
    void (*checks)(shell::App&);
  } run{app.get(), checks};
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Run*>(data);
        r->checks(*r->app);
        if (::testing::Test::HasFailure()) r->app->handle().exit(1);
        return G_SOURCE_REMOVE;
      },
      &run, nullptr);
  return app->run(app::handle_run_event);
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

  // A CSV file dropped on the window, delivered as the shell delivers drops,
  // loads and its first rows show.
  app.handle().emit("tavlin://drag-drop", JsonValue{{"type", "drop"},
                                                    {"paths", JsonValue::array({people_csv().string()})},
                                                    {"position", {{"x", 300}, {"y", 200}}}});
  EXPECT_TRUE(wait_until([&] { return shows_rows(view, {"Ada", "Alan", "Grace"}); }))
      << preview_rows(view).dump();
  EXPECT_EQ(value_of(view, "document.querySelector('[data-testid=\"file-chip\"]').textContent"), "people.csv");
  pump(1);
  save_screenshot(window, view, kShots / "window-drop.png");

  page(view, "window.__TAVLIN__.process.exit(3)");
}

void run_project_checks(shell::App& app) {
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.gtk_window("main");
  ASSERT_TRUE(view && window);
  // The page takes the project from the pending slot and replays its grouping.
  EXPECT_TRUE(wait_until([&] { return shows_rows(view, {"London", "77", "Arlington", "85"}); }, 30))
      << preview_rows(view).dump();
  EXPECT_EQ(value_of(view, "document.querySelector('[data-testid=\"preview-table\"]').textContent.includes('age Sum')"),
            true);
  pump(1);
  save_screenshot(window, view, kShots / "window-project.png");
  page(view, "window.__TAVLIN__.process.exit(3)");
}

// The row at the preview's bottom edge: its "#" text and its box.
JsonValue bottom_row(WebKitWebView* view) {
  return value_of(view,
                  "(() => { const box = document.querySelector('[data-testid=\"preview-scroll\"]');"
                  " const r = box.getBoundingClientRect();"
                  " const row = document.elementFromPoint(r.left + 20, r.bottom - 12)?.closest('[data-testid=\"preview-row\"]'); const cell = row?.firstElementChild;"
                  " if (!cell) return null; const c = row.getBoundingClientRect();"
                  " return { text: cell.textContent, left: c.left, top: c.top, width: c.width, height: c.height,"
                  " scrollHeight: box.scrollHeight }; })()");
}

// The row numbered `number` when it sits whole inside the preview: its name
// cell's text and its box; null otherwise.
JsonValue whole_row(WebKitWebView* view, int number) {
  return value_of(view,
                  "(() => { const b = document.querySelector('[data-testid=\"preview-scroll\"]');"
                  " const r = b.getBoundingClientRect(); "
                  " const head = Math.max(...[...b.querySelectorAll('thead th')].map(th => th.getBoundingClientRect().bottom));"
                  " const row = [...b.querySelectorAll('[data-testid=\"preview-row\"]')]"
                  ".find(x => x.cells[0].textContent === '" + std::to_string(number) + "');"
                  " if (!row) return null; const c = row.getBoundingClientRect();"
                  " if (c.top < head - 0.5 || c.bottom > r.top + b.clientTop + b.clientHeight + 0.5) return null;"
                  " return { text: row.cells[2].textContent, left: c.left, top: c.top, width: c.width, height: c.height }; })()");
}

// A 700,000-row result in Full: the scroll bar's bottom shows the last row,
// a row from the middle comes on screen by the bar at 100 % and at 70 %, and
// WebKit paints them (it stops painting past 2^24 pixels of scroll height).
void run_long_checks(shell::App& app) {
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.gtk_window("main");
  ASSERT_TRUE(view && window);
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  // Dropped again only if the page's listener was not in place yet.
  ASSERT_TRUE(wait_until(
      [&] {
        app.handle().emit("tavlin://drag-drop", JsonValue{{"type", "drop"},
                                                          {"paths", JsonValue::array({long_csv().string()})},
                                                          {"position", {{"x", 300}, {"y", 200}}}});
        return wait_until([&] { return shows_rows(view, {"r1"}); }, 30);
      },
      120))
      << preview_rows(view).dump();
  page(view, "document.querySelector('[data-testid=\"row-mode-full\"]').click()");
  ASSERT_TRUE(wait_until([&] { return has(view, "[data-testid=\"preview-row\"]"); }));
  const std::string last = std::to_string(kLongRows);
  ASSERT_TRUE(wait_until(
      [&] {
        page(view, "(() => { const b = document.querySelector('[data-testid=\"preview-scroll\"]');"
                   " b.scrollTop = b.scrollHeight; })()");
        pump(0.3);
        const JsonValue row = bottom_row(view);
        return row.is_object() && row["text"] == last;
      },
      60))
      << bottom_row(view).dump();
  pump(1);
  const JsonValue row = bottom_row(view);
  EXPECT_LT(row["scrollHeight"].get<double>(), 16777216.0);
  EXPECT_GT(dark_pixels(view, static_cast<int>(row["left"].get<double>()), static_cast<int>(row["top"].get<double>()),
                        static_cast<int>(row["width"].get<double>()), static_cast<int>(row["height"].get<double>())),
            10)
      << "the last row is not painted: " << row.dump();
  save_screenshot(window, view, kShots / "window-long.png");

  // Sets the bar where `row` stands fourth from the top.
  auto scroll_to_row = [&](int row) {
    page(view, "(() => { const b = document.querySelector('[data-testid=\"preview-scroll\"]');"
               " const head = b.querySelector('thead').getBoundingClientRect().height;"
               " const rowPx = b.querySelector('[data-testid=\"preview-row\"]').getBoundingClientRect().height;"
               " const lastFirst = " + std::to_string(kLongRows) + " - (b.clientHeight - head) / rowPx;"
               " b.scrollTop = Math.round(" + std::to_string(row - 4) + " / lastFirst * (b.scrollHeight - b.clientHeight)); })()");
  };
  constexpr int kMiddleRow = 350000;
  scroll_to_row(kMiddleRow);
  ASSERT_TRUE(wait_until([&] { return whole_row(view, kMiddleRow).is_object(); }, 30)) << bottom_row(view).dump();
  pump(1);
  const JsonValue middle = whole_row(view, kMiddleRow);
  ASSERT_TRUE(middle.is_object());
  EXPECT_EQ(middle["text"], "r" + std::to_string(kMiddleRow));
  EXPECT_GT(dark_pixels(view, static_cast<int>(middle["left"].get<double>()), static_cast<int>(middle["top"].get<double>()),
                        static_cast<int>(middle["width"].get<double>()),
                        static_cast<int>(middle["height"].get<double>())),
            10)
      << "the middle row is not painted: " << middle.dump();
  save_screenshot(window, view, kShots / "window-long-middle.png");

  // At 70 % a row is 19.6 pixels: a row from the middle comes on screen and is
  // painted, and one-pixel steps leave the panel standing.
  for (int i = 0; i < 3; ++i)
    page(view, "window.dispatchEvent(new KeyboardEvent('keydown', { key: '-', ctrlKey: true, bubbles: true }))");
  ASSERT_TRUE(wait_until([&] {
    return value_of(view, "document.querySelector('[data-testid=\"preview-counts\"]').textContent.includes('70%')") == true;
  }));
  constexpr int kZoomedRow = 233333;
  scroll_to_row(kZoomedRow);
  for (int step = 0; step < 6; ++step) {
    page(view, "document.querySelector('[data-testid=\"preview-scroll\"]').scrollTop += 1");
    pump(0.1);
  }
  // Inside the zoomed table WebKit's rectangles are not screen pixels: the
  // row is found on screen, pixel row by pixel row, down the "#" column.
  const std::string on_screen =
      "(() => { const b = document.querySelector('[data-testid=\"preview-scroll\"]'); const r = b.getBoundingClientRect();"
      " let y0 = null, y1 = null, row = null;"
      " for (let y = Math.ceil(r.top); y < r.top + b.clientTop + b.clientHeight; y++) {"
      "   const hit = document.elementFromPoint(r.left + 20, y)?.closest('[data-testid=\"preview-row\"]');"
      "   if (hit && hit.cells[0].textContent === '" + std::to_string(kZoomedRow) + "') { row = hit; if (y0 === null) y0 = y; y1 = y; } }"
      " if (!row) return null;"
      " return { text: row.cells[2].textContent, left: Math.round(r.left), top: y0, width: Math.min(300, Math.round(r.width)), height: y1 - y0 + 1 }; })()";
  ASSERT_TRUE(wait_until([&] { return value_of(view, on_screen).is_object(); }, 30)) << bottom_row(view).dump();
  pump(1);
  EXPECT_EQ(value_of(view, "document.body.innerText.includes('could not be shown')"), false);
  const JsonValue zoomed = value_of(view, on_screen);
  ASSERT_TRUE(zoomed.is_object());
  EXPECT_EQ(zoomed["text"], "r" + std::to_string(kZoomedRow));
  // 28 × 0.7 = 19.6 pixels on screen, whole.
  EXPECT_GE(zoomed["height"].get<double>(), 19);
  EXPECT_LE(zoomed["height"].get<double>(), 20);
  EXPECT_GT(dark_pixels(view, static_cast<int>(zoomed["left"].get<double>()), static_cast<int>(zoomed["top"].get<double>()),
                        static_cast<int>(zoomed["width"].get<double>()),
                        static_cast<int>(zoomed["height"].get<double>())),
            10)
      << "the middle row at 70 % is not painted: " << zoomed.dump();
  save_screenshot(window, view, kShots / "window-long-70.png");
  page(view, "window.__TAVLIN__.process.exit(3)");
}

TEST(ShellWindowExport, TheEmbeddedPageShowsTheManualAndLoadsADroppedFile) {
#ifndef TAVLIN_REAL_EXPORT
  GTEST_SKIP() << "the front end is not built: the application embeds the test export";
#endif
  ASSERT_NO_FATAL_FAILURE(write_fixtures());
  EXPECT_EQ(run_app({"tavlin"}, run_checks), 3);
}

TEST(ShellWindowExport, AProjectOnTheCommandLineOpensWithItsGrouping) {
#ifndef TAVLIN_REAL_EXPORT
  GTEST_SKIP() << "the front end is not built: the application embeds the test export";
#endif
  ASSERT_NO_FATAL_FAILURE(write_fixtures());
  EXPECT_EQ(run_app({"tavlin", people_project().string()}, run_project_checks), 3);
}

TEST(ShellWindowExport, ALongResultShowsItsLastRowInFull) {
#ifndef TAVLIN_REAL_EXPORT
  GTEST_SKIP() << "the front end is not built: the application embeds the test export";
#endif
  {
    std::ofstream out(long_csv());
    out << "id,name\n";
    for (int i = 1; i <= kLongRows; ++i) out << i << ",r" << i << "\n";
  }
  EXPECT_EQ(run_app({"tavlin"}, run_long_checks), 3);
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
