#pragma once
// The operating system's name and kind, handed to the page with its scripts
// (the page reads them without a command).
#include "base/json_value.h"

namespace tavlin::shell {

// { platform, type, family, arch, version, eol, exeExtension }
JsonValue os_info();

}  // namespace tavlin::shell

#include "shell/plugin.h"

namespace tavlin::shell {

// The operating-system information plugin: its values reach the page with the
// shell's scripts, so it serves no command.
class OsPlugin : public Plugin {
 public:
  std::string_view name() const override { return "os"; }
  bool handle(AppHandle&, std::string_view, const Invocation&, const ResponderPtr&) override {
    return false;
  }
};

}  // namespace tavlin::shell
