#pragma once
// Page listeners of named events. The page registers a callback id per
// listener; emitting calls each listener's callback with
// { event, id, payload }. A page load drops every listener.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"

namespace tavlin::shell {

class EventBus {
 public:
  // Receives the script that runs one listener's callback in the page.
  using ScriptSink = std::function<void(const std::string& script)>;
  explicit EventBus(ScriptSink sink) : sink_(std::move(sink)) {}

  // Names of letters, digits and "-", "/", ":", "_".
  static bool valid_event_name(std::string_view name);

  uint64_t listen(std::string event, uint64_t handler_id);
  bool unlisten(std::string_view event, uint64_t event_id);
  void clear() { listeners_.clear(); }
  // Number of listeners reached.
  size_t emit(std::string_view event, const JsonValue& payload);
  size_t listener_count(std::string_view event) const;

 private:
  struct Listener {
    std::string event;
    uint64_t id;
    uint64_t handler;
  };
  ScriptSink sink_;
  std::vector<Listener> listeners_;
  uint64_t next_id_ = 1;
};

}  // namespace tavlin::shell
