/*
 * Keeps the listeners in order of registration and reaches them by handing script text to the
 * sink, one script per listener. The id returned by listen is what unlisten needs, together with
 * the same event name.
 */
#include "shell/event_bus.h"

#include <algorithm>

namespace tavlin::shell {

bool EventBus::valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

uint64_t EventBus::listen(std::string event, uint64_t handler_id) {
  // Ids only count up, and clear() does not reset them, so a late unlisten from an earlier page
  // cannot hit a newer listener.
  const uint64_t id = next_id_++;
  listeners_.push_back(Listener{std::move(event), id, handler_id});
  return id;
}

bool EventBus::unlisten(std::string_view event, uint64_t event_id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == event_id && l.event == event;
  });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

size_t EventBus::emit(std::string_view event, const JsonValue& payload) {
  // A listener may unlisten while it runs; deliver to the set present now.
  std::vector<Listener> targets;
  for (const auto& l : listeners_)
    if (l.event == event) targets.push_back(l);
  for (const auto& l : targets) {
    JsonValue data = {{"event", std::string(event)}, {"id", l.id}, {"payload", payload}};
    // ASCII-only JSON is also a valid script expression.
    const std::string json = data.dump(-1, ' ', true, JsonValue::error_handler_t::replace);
    // The leading test makes the script do nothing in a page that lacks the internals object.
    sink_("window.__TAVLIN_INTERNALS__&&window.__TAVLIN_INTERNALS__.runCallback(" +
          std::to_string(l.handler) + "," + json + ");");
  }
  return targets.size();
}

size_t EventBus::listener_count(std::string_view event) const {
  return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                              [&](const Listener& l) { return l.event == event; }));
}

}  // namespace tavlin::shell
