#pragma once
// Processor: answers each request text of the front end with one reply text
// and keeps the state of the loaded file between requests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "processor/df_state.h"

namespace tavlin::processor {

class Processor {
 public:
  // Empty until a file is loaded and after reset_master.
  std::optional<DfState> df;

  // Parses, dispatches and writes the reply. Never fails and never throws:
  // every failure, out-of-memory included, becomes a failure reply.
  std::string process(std::string_view request_text) noexcept;

  // Chooses the action by the first action key present and runs it.
  JsonValue dispatch(const JsonValue& request);
  // The reply text of an action whose handler writes it itself, when that
  // action may run; otherwise empty and the reply is dispatch's object.
  std::optional<std::string> ready_text(const JsonValue& request);
};

// The action keys in the order they are tested.
std::vector<std::string_view> action_keys();
// The action a request runs: its first action key in that order; empty when
// it has none or is no object.
std::string_view first_action_key(const JsonValue& request);

// Deepest nesting of arrays and objects a request may have.
inline constexpr int kMaxRequestDepth = 512;

}  // namespace tavlin::processor
