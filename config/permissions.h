#pragma once
// Which core and plugin commands a page may invoke: the permission manifests
// of the shell's modules and plugins, the window's capability, the command
// table it resolves to, and the authority consulted at every invoke.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"

namespace tavlin::config {

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
  bool operator==(const Permission&) const = default;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // permissions or sets, in order
  bool operator==(const PermissionSet&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  bool operator==(const PermissionManifest&) const = default;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

struct Capability {
  std::string identifier;
  std::string description;
  std::optional<std::vector<std::string>> remote;  // URL patterns of remote pages
  bool local = true;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
  std::vector<std::string> permissions;
  std::optional<std::vector<std::string>> platforms;
  bool operator==(const Capability&) const = default;
};

struct CommandGrant {
  bool local = true;                 // false: remote, with url_pattern
  std::string url_pattern;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::optional<uint64_t> scope_id;
  bool operator==(const CommandGrant&) const = default;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>>;

struct CommandPermissions {
  GrantTable allowed;  // key "plugin:<module>|<command>", byte order
  GrantTable denied;
  std::map<uint64_t, JsonValue> command_scopes;
  std::map<std::string, JsonValue> global_scopes;
  bool app_commands = false;  // the application defines permissions for its own commands
  bool operator==(const CommandPermissions&) const = default;
};

// Where the calling page comes from: the application's own front end, or a
// remote page with its URL.
struct PageOrigin {
  bool local = true;
  std::string url;
  static PageOrigin app() { return {true, {}}; }
  static PageOrigin remote(std::string u) { return {false, std::move(u)}; }
};

// "core:window:allow-set-size" -> {"core:window", "allow-set-size"}; nothing
// for identifiers outside [A-Za-z0-9:-] or without both parts.
std::optional<std::pair<std::string, std::string>> split_permission_identifier(std::string_view id);

// "core:window" + "set_size" -> "plugin:window|set_size".
std::string command_key(std::string_view manifest_key, std::string_view command);

// Readers of the configuration's own JSON files; a malformed file is a ConfigError.
ManifestMap parse_manifests(std::string_view json_text);
Capability parse_capability(std::string_view json_text);

// The table a capability grants. Unknown manifests or permissions, cycles of
// sets and label patterns that do not parse are ConfigErrors.
CommandPermissions resolve_capability(const Capability& cap, const ManifestMap& manifests,
                                      std::string_view platform = "linux");

class PermissionAuthority {
 public:
  PermissionAuthority() = default;
  PermissionAuthority(ManifestMap manifests, CommandPermissions table)
      : manifests_(std::move(manifests)), table_(std::move(table)) {}

  // The grants that let this window's web view call the command from this
  // origin, as copies; nothing when none applies or the command is denied.
  std::optional<std::vector<CommandGrant>> grants_for(std::string_view command,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const PageOrigin& origin) const;

  // The invoke test: nothing when the command may run, else the text the page
  // receives ("Command {name} not allowed by ACL"). Core and plugin commands
  // are always tested; the application's own commands only from remote pages.
  std::optional<std::string> refusal(std::string_view command, std::string_view window_label,
                                     std::string_view webview_label,
                                     const PageOrigin& origin) const;

  const ManifestMap& manifests() const { return manifests_; }
  const CommandPermissions& table() const { return table_; }
  bool operator==(const PermissionAuthority&) const = default;

 private:
  ManifestMap manifests_;
  CommandPermissions table_;
};

}  // namespace tavlin::config
