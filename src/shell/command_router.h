#pragma once
// Every command from the page passes here: the permission test for the calling
// window and origin, then the plugin or the application's own handler.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/permissions.h"
#include "shell/plugin.h"

namespace tavlin::shell {

// The application's command handler: false when it does not know the command.
using AppCommandHandler =
    std::function<bool(AppHandle& app, const Invocation& inv, const ResponderPtr& reply)>;

class CommandRouter {
 public:
  explicit CommandRouter(config::PermissionAuthority authority)
      : authority_(std::move(authority)) {}

  void add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  void set_app_handler(AppCommandHandler handler) { app_handler_ = std::move(handler); }
  // Hands every plugin its settings; the first failure is returned.
  Status setup_plugins(AppHandle& app, const config::AppConfiguration& configuration);
  Plugin* plugin(std::string_view name) const;

  void dispatch(AppHandle& app, const Invocation& inv, std::string_view window_label,
                std::string_view webview_label, const config::PageOrigin& origin,
                const ResponderPtr& reply);

 private:
  mutable std::mutex authority_lock_;  // held for the lookup only
  config::PermissionAuthority authority_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  AppCommandHandler app_handler_;
};

}  // namespace tavlin::shell
