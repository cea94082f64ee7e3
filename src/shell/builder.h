#pragma once
// Builds and runs the application: plugins, the setup hook, menu-event
// listeners and the command handler, then the windows of the configuration
// with their web views, served from the embedded front end.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "shell/app_handle.h"
#include "shell/command_router.h"
#include "shell/plugin.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tavlin::shell {

using SetupHook = std::function<Status(AppHandle& app)>;
using MenuEventHandler = std::function<void(AppHandle& app, std::string_view item_id)>;
using RunEventHandler = std::function<void(AppHandle& app, const RunEvent& event)>;

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop until the application ends; the process's exit status.
  virtual int run(RunEventHandler on_run_event) = 0;
  virtual AppHandle& handle() = 0;
  virtual bool restart_requested() const = 0;
  // The toolkit objects, for the start-up and for tests that drive the window.
  virtual GtkApplication* gtk_application() = 0;
  virtual GtkWindow* gtk_window(std::string_view label) = 0;
  virtual WebKitWebView* web_view(std::string_view label) = 0;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> p) {
    plugins_.push_back(std::move(p));
    return *this;
  }
  Builder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  Builder& on_menu_event(MenuEventHandler handler) {
    menu_handlers_.push_back(std::move(handler));
    return *this;
  }
  Builder& invoke_handler(AppCommandHandler handler) {
    invoke_ = std::move(handler);
    return *this;
  }
  // Consumes the builder and the context. The toolkit must be initialised.
  Result<std::unique_ptr<App>> build(config::AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  std::vector<MenuEventHandler> menu_handlers_;
  AppCommandHandler invoke_;
};

}  // namespace tavlin::shell
