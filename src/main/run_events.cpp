#include "main/run_events.h"

#include "main/app_state.h"
#include "shell/request_queue.h"

namespace tavlin::app {

void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::OpenFiles) return;
  const auto path = opened_tvl_path(event.urls);
  if (!path) return;
  // The path is left and announced after the answers of the requests before
  // it (at once when none is waiting); the window comes to the front now.
  app.requests().in_turn([&app, path = *path] {
    if (PendingTvl* pending = app.state().try_get<PendingTvl>()) {
      std::lock_guard guard(pending->lock);
      pending->path = path;
    }
    app.emit("open-tvl-file", path);
  });
  if (shell::Window* w = app.window("main")) {
    (void)w->show();
    (void)w->set_focus();
  }
}

}  // namespace tavlin::app
