#pragma once
// Process plugin: the page ends the application with a status, or restarts it.
#include "shell/plugin.h"

namespace tavlin::shell {

class ProcessPlugin : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;
};

}  // namespace tavlin::shell
