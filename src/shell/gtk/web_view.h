#pragma once
// The web view of a window: the application's own scheme served from the
// asset table, the page's command channel, the shell's page scripts (own origin
// and top frame only), navigation kept on the own origin, and file drops.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/asset_table.h"
#include "config/permissions.h"
#include "shell/invoke.h"

namespace tavlin::shell {

class WebViewHost {
 public:
  virtual ~WebViewHost() = default;
  virtual void on_command(WebKitWebView* view, const Invocation& inv,
                          const config::PageOrigin& origin, const ResponderPtr& reply) = 0;
  // A new page was committed: listeners of the old one are gone.
  virtual void on_page_committed(WebKitWebView* view) = 0;
  virtual void on_file_drop(WebKitWebView* view, const std::vector<std::string>& paths, int x,
                            int y) = 0;
  virtual const config::AssetTable& asset_table() const = 0;
};

struct WebViewOptions {
  const config::MainWindowConfig* window = nullptr;
  std::vector<std::string> scripts;  // injected at document start, in order
  std::string ipc_token;
};

// Registers the scheme on the context once; every view shares the context.
WebKitWebView* create_web_view(WebViewHost* host, const WebViewOptions& options);

// True for the application's own pages ("tavlin://localhost" and below).
bool is_own_origin(std::string_view uri);

// Local paths of the file URIs of a drop; other URIs are skipped.
std::vector<std::string> dropped_paths(const std::vector<std::string>& uris);

}  // namespace tavlin::shell
