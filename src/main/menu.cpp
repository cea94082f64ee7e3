/*
 * Defines the menu bar and carries out its text items. The two functions are tied together by the
 * id strings: an id in app_menu_bar without a matching branch in handle_menu_event does nothing
 * and reports nothing. Standard items such as Undo and Quit have no branch here.
 */
#include "main/menu.h"

namespace tavlin::app {

using shell::MenuItem;
using shell::PredefinedItem;

shell::MenuBar app_menu_bar() {
  return shell::MenuBar{{
      {"Window",
       {MenuItem::text("minimize", "Minimize"), MenuItem::text("maximize", "Maximize"),
        MenuItem::text("fullscreen", "Fullscreen"), MenuItem::separator(),
        MenuItem::standard(PredefinedItem::Undo), MenuItem::standard(PredefinedItem::Redo),
        MenuItem::separator(), MenuItem::standard(PredefinedItem::Cut),
        MenuItem::standard(PredefinedItem::Copy), MenuItem::standard(PredefinedItem::Paste),
        MenuItem::separator(), MenuItem::standard(PredefinedItem::SelectAll),
        MenuItem::separator(), MenuItem::standard(PredefinedItem::Quit)}},
      {"Legal", {MenuItem::text("legal", "Open Source Notices"), MenuItem::text("eula", "EULA")}},
      {"Help", {MenuItem::text("manual", "Manual")}},
  }};
}

void handle_menu_event(shell::AppHandle& app, std::string_view id) {
  shell::Window* w = app.window("main");
  // Without the main window the document items are ignored too, although they only emit events.
  if (!w) return;
  // Failures of the window operations are not reported.
  if (id == "minimize") {
    (void)w->minimize();
  } else if (id == "maximize") {
    // Unmaximizes only when the query succeeds and says maximized; a failed query leads to
    // maximize.
    const auto maximized = w->is_maximized();
    if (maximized && *maximized)
      (void)w->unmaximize();
    else
      (void)w->maximize();
  } else if (id == "fullscreen") {
    // A failed query counts as not fullscreen, so the item then turns fullscreen on.
    const auto full = w->is_fullscreen();
    (void)w->set_fullscreen(full ? !*full : true);
  } else if (id == "manual") {
    app.emit("open-manual", nullptr);
  } else if (id == "legal") {
    app.emit("open-legal", nullptr);
  } else if (id == "eula") {
    app.emit("open-eula", nullptr);
  }
}

}  // namespace tavlin::app
