#pragma once
// The menu bar as a GMenu: text items activate "app.menu-event" with their id;
// predefined items use the shell's editing and quit actions and shortcuts.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/menu_model.h"

namespace tavlin::shell {

struct MenuActions {
  std::function<void(const std::string& item_id)> on_item;
  std::function<void(PredefinedItem)> on_predefined;
};

// Adds the actions and shortcuts to the application (once).
void install_menu_actions(GtkApplication* app, MenuActions* actions);
// A new menu model for the bar; the caller owns the reference.
GMenuModel* build_menu_model(const MenuBar& bar);

}  // namespace tavlin::shell
