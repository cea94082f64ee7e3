#pragma once
// A plugin serves the page commands "plugin:<name>|<command>".
#include <string_view>

#include "shell/app_handle.h"
#include "shell/invoke.h"

namespace tavlin::shell {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Once, when the application is built; settings is the configuration's value
  // under the plugin's name, or null. A failure stops the build.
  virtual Status setup(AppHandle& app, const JsonValue* settings) {
    (void)app;
    (void)settings;
    return ok_status();
  }
  // Runs a command of this plugin and answers through the responder, now or
  // later; false when the plugin has no such command.
  virtual bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
                      const ResponderPtr& reply) = 0;
};

}  // namespace tavlin::shell
