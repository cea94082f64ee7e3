/*
 * Starts the plugins in the order they were added and matches page commands to them by name, where
 * the first plugin of a name wins. A handler that returns false has not taken the command, so
 * dispatch rejects the reply itself; after true it leaves the reply alone.
 */
#include "shell/command_router.h"

namespace tavlin::shell {

Status CommandRouter::setup_plugins(AppHandle& app, const config::AppConfiguration& configuration) {
  for (const auto& p : plugins_) {
    Status s = p->setup(app, configuration.plugin(p->name()));
    if (!s) return AppError(s.error()).context("plugin " + std::string(p->name()) + " failed to start");
  }
  return ok_status();
}

Plugin* CommandRouter::plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

void CommandRouter::dispatch(AppHandle& app, const Invocation& inv, std::string_view window_label,
                             std::string_view webview_label, const config::PageOrigin& origin,
                             const ResponderPtr& reply) {
  std::optional<std::string> refusal;
  {
    // Released before a handler runs, so a slow command does not hold up the next permission
    // lookup.
    std::lock_guard lock(authority_lock_);
    refusal = authority_.refusal(inv.command, window_label, webview_label, origin);
  }
  if (refusal) return reply->reject(*refusal);

  const std::string not_found = "Command " + inv.command + " not found";
  std::string_view cmd = inv.command;
  if (cmd.substr(0, 7) == "plugin:") {
    cmd.remove_prefix(7);
    // "plugin:store|get" gives plugin "store" and command "get"; without a bar there is no plugin
    // and the reply is "not found".
    const auto bar = cmd.find('|');
    Plugin* p = bar == std::string_view::npos ? nullptr : plugin(cmd.substr(0, bar));
    if (!p || !p->handle(app, cmd.substr(bar + 1), inv, reply)) reply->reject(not_found);
    return;
  }
  if (!app_handler_ || !app_handler_(app, inv, reply)) reply->reject(not_found);
}

}  // namespace tavlin::shell
