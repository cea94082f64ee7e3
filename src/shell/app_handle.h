#pragma once
// What commands, plugins and event handlers may do with the running
// application and its windows. The GTK layer implements it; tests use fakes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_value.h"
#include "config/app_config.h"
#include "config/app_context.h"
#include "shell/menu_model.h"
#include "shell/state_registry.h"

namespace tavlin::shell {

class EventBus;
class RequestQueue;

// Sizes and positions are logical pixels of the page's area.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Status minimize() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Status set_fullscreen(bool on) = 0;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
  virtual Status set_size(double width, double height) = 0;
  // Back to the size and position the window had before the page first set a
  // size (the user's own, kept while the page sizes and centres the window for
  // a compact use; the position where the window manager lets windows be
  // moved); nothing when the page has set none since the last restore.
  virtual Status restore_size() = 0;
  virtual Status center() = 0;
  virtual Status set_position(double x, double y) = 0;
  // Nothing clears the limit.
  virtual Status set_min_size(std::optional<std::pair<double, double>> size) = 0;
  virtual Status set_max_size(std::optional<std::pair<double, double>> size) = 0;
};

// Events of the run loop handed to the application's run-event handler.
struct RunEvent {
  enum class Kind { Ready, OpenFiles, Exit };
  Kind kind = Kind::Ready;
  std::vector<std::string> urls;  // OpenFiles: file URLs in the order the desktop gave them
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Window* window(std::string_view label) = 0;
  // Sends an event to every page listener of that name.
  virtual void emit(std::string_view event, const JsonValue& payload) = 0;
  virtual EventBus& events() = 0;
  virtual StateRegistry& state() = 0;
  // The line of work that runs off the main thread (the processor's requests)
  // and of the main-thread steps that must wait their turn behind it.
  virtual RequestQueue& requests() = 0;
  virtual Status set_menu(const MenuBar& bar) = 0;
  virtual const config::AppConfiguration& config() const = 0;
  virtual const config::PackageIdentity& package() const = 0;
  // Ends the event loop; the process exits with the code, or starts again.
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

}  // namespace tavlin::shell
