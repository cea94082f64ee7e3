#pragma once
// Core window module: size, position, size limits and centring of the
// calling window, in logical pixels of the page's area.
#include <string>

#include "shell/plugin.h"

namespace tavlin::shell {

class WindowPlugin : public Plugin {
 public:
  // The label of the window whose page calls (one window per application).
  explicit WindowPlugin(std::string label = "main") : label_(std::move(label)) {}
  std::string_view name() const override { return "window"; }
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;

 private:
  std::string label_;
};

}  // namespace tavlin::shell
