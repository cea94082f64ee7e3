#pragma once
// Files the desktop hands the running application: the first project file is
// left for the page and announced to it in turn behind the requests already
// sent, and the window comes to the front.
#include "shell/app_handle.h"

namespace tavlin::app {

void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event);

}  // namespace tavlin::app
