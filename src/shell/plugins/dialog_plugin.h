#pragma once
// File-dialog plugin: the desktop's open dialog (through the portal when there
// is one), with file-type filters that ignore letter case.
#include <functional>
#include <string>
#include <vector>

#include "shell/plugin.h"

typedef struct _GtkWindow GtkWindow;

namespace tavlin::shell {

class DialogPlugin : public Plugin {
 public:
  // parent: the window the dialog belongs to, looked up when a dialog opens.
  explicit DialogPlugin(std::function<GtkWindow*()> parent = {}) : parent_(std::move(parent)) {}
  std::string_view name() const override { return "dialog"; }
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;

 private:
  std::function<GtkWindow*()> parent_;
};

// A glob that matches the extension in any letter case: "tvl" -> "*.[tT][vV][lL]";
// "*" matches every file.
std::string extension_glob(std::string_view extension);

}  // namespace tavlin::shell
