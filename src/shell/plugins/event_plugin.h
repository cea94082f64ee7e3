#pragma once
// Core event module: the page listens to, stops listening to and emits named events.
#include "shell/plugin.h"

namespace tavlin::shell {

class EventPlugin : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;
};

}  // namespace tavlin::shell
