#pragma once
// Settings-store plugin: the page's key-value stores, kept as JSON files in the
// application's data folder (the user's data folder joined with the
// application's identifier).
#include <filesystem>
#include <memory>

#include "shell/plugin.h"
#include "shell/plugins/store.h"

namespace tavlin::shell {

class StorePlugin : public Plugin {
 public:
  // Without a folder, setup uses the application's data folder.
  explicit StorePlugin(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}
  std::string_view name() const override { return "store"; }
  Status setup(AppHandle& app, const JsonValue* settings) override;
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;
  StoreRegistry* registry() { return registry_.get(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<StoreRegistry> registry_;
};

// The user's data folder (XDG) joined with the identifier.
std::filesystem::path app_data_folder(std::string_view identifier);

}  // namespace tavlin::shell
