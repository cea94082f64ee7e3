/*
 * Stands in for the window, the application and the command responder, so that handlers can be
 * driven and then inspected through plain fields. FakeApp owns a real event bus, state registry
 * and request queue, while the window, menu and process control only record. Work sent to the
 * queue runs on its worker, and pump_until must turn the main context before the answers arrive.
 * Gate holds that worker in place while a test looks at the state in between.
 */
#pragma once
// An application without a display for handler tests: windows record what was
// asked of them, emitted events are kept, page scripts are collected.
#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "shell/app_handle.h"
#include "shell/event_bus.h"
#include "shell/invoke.h"
#include "shell/request_queue.h"

namespace tavlin::test {

class FakeWindow : public shell::Window {
 public:
  std::vector<std::string> calls;
  bool maximized = false;
  bool fullscreen = false;
  // Makes both state queries fail while the setters keep working and logging.
  bool queries_fail = false;

  std::string label() const override { return "main"; }
  Status minimize() override { return log("minimize"); }
  Status maximize() override {
    // The flag is updated along with the log, so a later query sees the new state and a toggle can
    // be followed.
    maximized = true;
    return log("maximize");
  }
  Status unmaximize() override {
    maximized = false;
    return log("unmaximize");
  }
  Result<bool> is_maximized() const override {
    if (queries_fail) return AppError("no window state");
    return maximized;
  }
  Result<bool> is_fullscreen() const override {
    if (queries_fail) return AppError("no window state");
    return fullscreen;
  }
  Status set_fullscreen(bool on) override {
    fullscreen = on;
    return log(on ? "fullscreen on" : "fullscreen off");
  }
  Status show() override { return log("show"); }
  Status set_focus() override { return log("focus"); }
  Status set_size(double w, double h) override { return log("size " + num(w) + "x" + num(h)); }
  Status restore_size() override { return log("restore size"); }
  Status center() override { return log("center"); }
  Status set_position(double x, double y) override { return log("position " + num(x) + "," + num(y)); }
  Status set_min_size(std::optional<std::pair<double, double>> s) override {
    return log(s ? "min " + num(s->first) + "x" + num(s->second) : "min none");
  }
  Status set_max_size(std::optional<std::pair<double, double>> s) override {
    return log(s ? "max " + num(s->first) + "x" + num(s->second) : "max none");
  }

 private:
  // Cuts the fraction off, so set_size(800.9, 600) is logged as "size 800x600".
  static std::string num(double v) { return std::to_string(int(v)); }
  Status log(std::string c) {
    calls.push_back(std::move(c));
    return ok_status();
  }
};

struct Emitted {
  std::string event;
  JsonValue payload;
};

class FakeApp : public shell::AppHandle {
 public:
  FakeApp() : context_(config::build_app_context(config::AssetTable{})) {
    // Without a started queue no request would be answered, and a constructor cannot use the fatal
    // test assertions, so the process ends.
    if (!queue_.start()) std::abort();
  }

  FakeWindow main_window;
  bool has_window = true;
  std::vector<Emitted> emitted;
  std::vector<std::string> scripts;  // what listeners' callbacks would run
  std::optional<int> exit_code;
  bool restarted = false;
  std::optional<shell::MenuBar> menu;

  shell::Window* window(std::string_view label) override {
    // Points to a member, so it is valid only as long as the app and is not the caller's to
    // delete.
    return has_window && label == "main" ? &main_window : nullptr;
  }
  void emit(std::string_view event, const JsonValue& payload) override {
    // Recorded before the bus runs, so the event is kept whether or not anything listens.
    emitted.push_back({std::string(event), payload});
    bus_.emit(event, payload);
  }
  shell::EventBus& events() override { return bus_; }
  shell::StateRegistry& state() override { return state_; }
  shell::RequestQueue& requests() override { return queue_; }
  Status set_menu(const shell::MenuBar& bar) override {
    menu = bar;
    return ok_status();
  }
  const config::AppConfiguration& config() const override { return context_.configuration; }
  const config::PackageIdentity& package() const override { return context_.package; }
  void exit(int code) override { exit_code = code; }
  void restart() override { restarted = true; }

  config::AppContext& context() { return context_; }

 private:
  config::AppContext context_;
  // The callback writes to scripts, which is declared earlier and therefore outlives the bus.
  shell::EventBus bus_{[this](const std::string& s) { scripts.push_back(s); }};
  shell::StateRegistry state_;
  // Answers on the default main context; last, so it stops before the state goes.
  shell::RequestQueue queue_;
};

// Keeps the answer of one command.
class RecordingResponder : public shell::Responder {
 public:
  std::optional<std::string> value;  // JSON text
  std::optional<std::string> error;
  // Null stands for no answer, for an error and for the JSON text null alike.
  JsonValue json() const { return value ? JsonValue::parse(*value) : JsonValue(); }

 protected:
  void send_value(const std::string& text) override { value = text; }
  void send_error(const std::string& message) override { error = message; }
};

// Runs the default main context (where the request queue answers) until the
// condition holds; false after `seconds`.
inline bool pump_until(const std::function<bool()>& done, double seconds = 60) {
  const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
  // The condition is tested before the first turn, so an answer already given costs no iteration.
  // A condition that stays false simply runs the loop for the given time.
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    // Does not block when nothing is ready, so the deadline above is still checked.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(200);
  }
  return true;
}

// A request that waits, on the queue's worker, until the test opens the gate.
struct Gate {
  std::promise<void> open;
  // Needs open to be declared first, because members are initialized in declaration order. The
  // future can be taken only once, so it is shared to let several jobs wait on it.
  std::shared_future<void> opened = open.get_future().share();
  std::atomic<bool> entered{false};

  shell::RequestQueue::Work work(std::string text) {
    // Captures the gate by pointer, so the gate must live until the job has returned.
    return [this, text] {
      entered = true;
      opened.wait();
      return text;
    };
  }
  // Once this returns a job is on the worker, so it can no longer be refused as waiting work.
  void wait_entered() {
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

inline shell::Invocation invocation(std::string command, JsonValue args = JsonValue::object()) {
  return shell::Invocation{std::move(command), std::move(args)};
}

}  // namespace tavlin::test
