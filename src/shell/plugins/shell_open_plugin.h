#pragma once
// Shell plugin: opens a web address or a path with the desktop's default
// application. Targets must match the configured "open" pattern; nothing is
// ever run through a command line.
#include <optional>
#include <string>

#include "shell/plugin.h"

namespace tavlin::shell {

class ShellOpenPlugin : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  Status setup(AppHandle& app, const JsonValue* settings) override;
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;

  // The pattern targets must match (searched anywhere in the target); nothing
  // when opening is off.
  const std::optional<std::string>& pattern() const { return pattern_; }
  // Nothing when the target may be opened, else the refusal text.
  std::optional<std::string> refusal(const std::string& target) const;

 private:
  std::optional<std::string> pattern_;
};

// A web address (has a scheme) is kept; a path becomes a file URI.
Result<std::string> open_target_uri(const std::string& target);

}  // namespace tavlin::shell
