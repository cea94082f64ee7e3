#pragma once
// The application's configuration document: identity, the one window, how
// pages and commands are secured, build and bundle settings and the settings
// handed to the shell's plugins. Fixed at build time (tavlin.conf.json and the
// capability files are compiled in) and read once at start.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_value.h"
#include "config/permissions.h"
#include "config/url.h"

namespace tavlin::config {

// A page of the application (a path among the embedded files) or a web address.
struct WindowUrl {
  bool external = false;
  std::string value;
  bool operator==(const WindowUrl&) const = default;
};

// The window options this shell offers; keys in the document are the camelCase
// names. Values not given are the shell's defaults below.
struct MainWindowConfig {
  std::string label = "main";
  bool create = true;
  WindowUrl url{false, "index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool resizable = true;
  bool closable = true;
  std::string title = "";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  std::optional<std::string> theme;  // "light" or "dark"; absent: follow the system
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  std::optional<bool> devtools;      // absent: the build's default
  std::optional<std::array<uint8_t, 4>> background_color;  // RGBA
  bool javascript_disabled = false;
  bool operator==(const MainWindowConfig&) const = default;
};

struct AssetProtocolSettings {
  bool enabled = false;
  std::vector<std::string> scope;
  bool operator==(const AssetProtocolSettings&) const = default;
};

struct IpcPattern {
  bool isolated = false;  // false: direct
  std::string isolation_folder;
  bool operator==(const IpcPattern&) const = default;
};

// A capability written out in full, or a reference to one by identifier.
using CapabilityEntry = std::variant<Capability, std::string>;

struct SecuritySettings {
  std::optional<std::string> content_policy;
  std::optional<std::string> dev_content_policy;
  bool freeze_prototype = false;
  std::variant<bool, std::vector<std::string>> asset_policy_untouched = false;
  AssetProtocolSettings asset_protocol;
  IpcPattern ipc_pattern;
  std::vector<CapabilityEntry> capabilities;
  std::optional<JsonValue> headers;
  bool operator==(const SecuritySettings&) const = default;
};

struct ApplicationSettings {
  std::vector<MainWindowConfig> windows;
  SecuritySettings security;
  std::optional<JsonValue> tray_icon;
  bool private_macos_api = false;
  bool global_api = false;
  bool gtk_application_id = false;
  bool operator==(const ApplicationSettings&) const = default;
};

struct BuildSettings {
  std::optional<Url> dev_url;
  std::string frontend_dist;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> watch_folders;
  bool operator==(const BuildSettings&) const = default;
};

struct BundleSettings {
  std::vector<std::string> icons;
  JsonValue macos = JsonValue::object();  // packaging defaults
  JsonValue ios = JsonValue::object();
  JsonValue rpm = JsonValue::object();
  bool operator==(const BundleSettings&) const = default;
};

struct AppConfiguration {
  std::optional<std::string> schema_reference;
  std::optional<std::string> product_name;
  std::optional<std::string> executable_name;
  std::optional<std::string> version;
  std::string identifier;
  ApplicationSettings application;
  BuildSettings build;
  BundleSettings bundle;
  std::map<std::string, JsonValue> plugin_settings;  // plugin name -> its settings
  bool operator==(const AppConfiguration&) const = default;

  const MainWindowConfig* window(std::string_view label) const;
  const JsonValue* plugin(std::string_view name) const;
};

// Reads the document; capability references are replaced by the capability of
// that identifier from `capabilities` (so they are held inline). A malformed
// document, an unknown member or a missing capability is a ConfigError.
AppConfiguration parse_configuration(std::string_view document_json,
                                     const std::vector<Capability>& capabilities);

MainWindowConfig parse_window(const JsonValue& window);

}  // namespace tavlin::config
