#pragma once
// The menu bar (Window, Legal, Help) and what its own items do.
#include <string_view>

#include "shell/app_handle.h"
#include "shell/menu_model.h"

namespace tavlin::app {

shell::MenuBar app_menu_bar();

// minimize / maximize (toggle) / fullscreen (toggle) act on the window "main";
// manual, legal and eula ask the page to show that document.
void handle_menu_event(shell::AppHandle& app, std::string_view item_id);

}  // namespace tavlin::app
