/*
 * Brings the application up, runs its event loop and, when asked, replaces the process with a
 * fresh start of the same program. tavlin_main prepares the toolkit before build_tavlin_app
 * registers the plugins and handlers and obtains the context from a separate thread. setup_app is
 * registered as the setup hook and supplies the menu and the state that the command and event
 * handlers later look up by type.
 */
#include "main/startup.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "main/app_state.h"
#include "main/commands.h"
#include "main/menu.h"
#include "main/run_events.h"
#include "shell/os_info.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/process_plugin.h"
#include "shell/plugins/shell_open_plugin.h"
#include "shell/plugins/store_plugin.h"
#include "shell/plugins/updater_plugin.h"

namespace tavlin::app {
namespace {

constexpr size_t kContextStack = 8u << 20;

// Shared by make_app_context and its thread without a lock: the creator touches it only before the
// thread starts and after the join. An empty context after the join means failure holds the
// reason.
struct ContextJob {
  config::AssetTable assets;
  std::optional<config::AppContext> context;
  std::string failure;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  pthread_setname_np(pthread_self(), "tavlin-context");
  // An exception leaving a thread's start function would terminate the process, so it is turned
  // into text for the creator to print.
  try {
    job->context.emplace(config::context_thread_main(job->assets));
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

Status setup_app(shell::AppHandle& app, const std::vector<std::string>& args) {
  if (Status s = app.set_menu(app_menu_bar()); !s) return s;
  app.state().manage<Backend>();
  app.state().manage<PendingTvl>(startup_tvl_path(args));
  return ok_status();
}

config::AppContext make_app_context(config::AssetTable assets) {
  ContextJob job{assets, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // The pthread calls return their error code instead of setting errno, hence strerror on rc.
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  // The job lives on this stack frame, so the thread must have finished before the function reads
  // it or returns.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "tavlin: the generated application context failed during its creation: %s\n",
                 job.failure.c_str());
    std::exit(101);
  }
  return std::move(*job.context);
}

std::unique_ptr<shell::App> build_tavlin_app(const std::vector<std::string>& args,
                                             config::AssetTable assets) {
  shell::Builder builder;
  builder.plugin(std::make_unique<shell::DialogPlugin>())
      .plugin(std::make_unique<shell::ShellOpenPlugin>())
      .plugin(std::make_unique<shell::OsPlugin>())
      .plugin(std::make_unique<shell::StorePlugin>())
      .plugin(std::make_unique<shell::UpdaterPlugin>())
      .plugin(std::make_unique<shell::ProcessPlugin>())
      .setup([args](shell::AppHandle& app) { return setup_app(app, args); })
      .on_menu_event(handle_menu_event)
      .invoke_handler(handle_invoke);
  auto app = builder.build(make_app_context(assets));
  if (!app) {
    std::fprintf(stderr, "tavlin: building the application failed: %s\n",
                 app.error().message().c_str());
    std::exit(101);
  }
  return std::move(*app);
}

bool init_toolkit() {
  g_set_prgname("tavlin");
  g_set_application_name("Tavlin");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  // The toolkit switched to the user's locale; numbers stay in the C form.
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

int tavlin_main(int argc, char** argv, config::AssetTable assets) {
  // Arguments are read here, as the system gives them; the toolkit never sees them.
  const std::vector<std::string> args(argv, argv + argc);
  if (!init_toolkit()) {
    std::fprintf(stderr, "tavlin: cannot open the display\n");
    return 1;
  }

  auto app = build_tavlin_app(args, assets);
  const int status = app->run(handle_run_event);
  // Read now because the next line destroys the application.
  const bool restart = app->restart_requested();
  // A successful execv runs no destructors, so the application is torn down beforehand.
  app.reset();
  if (restart) {
    // Passes the original argv, so a project path given at first start is seen again. Control
    // reaches the next line only if execv fails.
    execv("/proc/self/exe", argv);
    std::perror("tavlin: restart failed");
    return 1;
  }
  return status;
}

}  // namespace tavlin::app
