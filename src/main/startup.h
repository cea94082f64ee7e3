#pragma once
// Start-up: the plugins and handlers, the application context made on its own
// 8 MiB thread, the build, and the event loop.
#include <memory>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/asset_table.h"
#include "shell/app_handle.h"
#include "shell/builder.h"

namespace tavlin::app {

// Menu bar, then Backend and PendingTvl (from the command line).
Status setup_app(shell::AppHandle& app, const std::vector<std::string>& args);

// Runs context_thread_main on a thread with an 8 MiB stack and waits for it.
// A thread that cannot start, or a context that fails, ends the process (101).
config::AppContext make_app_context(config::AssetTable assets);

// Everything up to the event loop; a failed build ends the process (101).
// args: the raw command line, program path first. The toolkit must be initialised.
std::unique_ptr<shell::App> build_tavlin_app(const std::vector<std::string>& args,
                                             config::AssetTable assets);

// Opens the display and puts numbers back to the C form the toolkit's locale
// switch changed; false when there is no display.
bool init_toolkit();

// The whole program: toolkit, build, event loop, restart when asked.
int tavlin_main(int argc, char** argv, config::AssetTable assets);

}  // namespace tavlin::app
