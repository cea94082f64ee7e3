/*
 * Turns permission manifests and capabilities into a table of command grants, and answers from
 * that table whether a page may run a command. Parsing checks the shape of each document;
 * resolve_capability then follows permission names through the manifests and files grants under
 * the key that command_key builds. PermissionAuthority looks commands up under that same key, so
 * both sides must spell it alike. Bad configuration throws ConfigError, while a refused command is
 * an ordinary return value.
 */
#include "config/permissions.h"

#include <algorithm>

#include "config/config_error.h"
#include "config/label_glob.h"

namespace tavlin::config {
namespace {

// Underscores are not allowed, which is why command names are dashed before they become permission
// names. The colon passes here, and callers that cannot accept it test for it themselves.
bool valid_identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == ':'))
      return false;
  return true;
}

// The result refers into obj, so the parsed document must outlive it.
const JsonValue& member(const JsonValue& obj, const char* key, const std::string& where) {
  if (!obj.is_object() || !obj.contains(key))
    throw ConfigError(where + ": missing \"" + key + "\"");
  return obj.at(key);
}

std::vector<std::string> string_list(const JsonValue& v, const std::string& where) {
  if (!v.is_array()) throw ConfigError(where + ": expected a list of texts");
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) throw ConfigError(where + ": expected a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Rethrows the parser's exception as ConfigError and puts the document's name in front of the
// message.
JsonValue parse_json(std::string_view text, const std::string& what) {
  try {
    return JsonValue::parse(text);
  } catch (const std::exception& e) {
    throw ConfigError(what + " is not valid JSON: " + e.what());
  }
}

// Refuses unknown members so that a misspelling stops the start-up: a permission with "dney" would
// otherwise lose its denial without notice.
void check_keys(const JsonValue& obj, std::initializer_list<const char*> allowed,
                const std::string& where) {
  if (!obj.is_object()) throw ConfigError(where + ": expected an object");
  for (const auto& [k, v] : obj.items()) {
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }))
      throw ConfigError(where + ": unknown member \"" + k + "\"");
  }
}

}  // namespace

std::optional<std::pair<std::string, std::string>> split_permission_identifier(
    std::string_view id) {
  if (!valid_identifier_chars(id)) return std::nullopt;
  // Core identifiers split at the last colon, others at the first: "core:window:allow-close" gives
  // "core:window" and "allow-close", "store:default" gives "store" and "default".
  const size_t sep = id.substr(0, 5) == "core:" ? id.rfind(':') : id.find(':');
  if (sep == std::string_view::npos) return std::nullopt;
  std::string prefix(id.substr(0, sep));
  std::string name(id.substr(sep + 1));
  // Refuses a missing half, the bare prefix "core" and stray colons. "core:default" fails because
  // its prefix is just "core", and "a:b:c" fails because its name would be "b:c".
  if (prefix.empty() || name.empty() || prefix == "core" || prefix.back() == ':' ||
      name.find(':') != std::string::npos || prefix.find("::") != std::string::npos)
    return std::nullopt;
  if (prefix.substr(0, 5) != "core:" && prefix.find(':') != std::string::npos) return std::nullopt;
  return std::make_pair(std::move(prefix), std::move(name));
}

std::string command_key(std::string_view manifest_key, std::string_view command) {
  // The "core:" part is dropped from the key: "core:window" with "close" gives
  // "plugin:window|close", and "store" with "get" gives "plugin:store|get".
  if (manifest_key.substr(0, 5) == "core:") manifest_key.remove_prefix(5);
  std::string key = "plugin:";
  key += manifest_key;
  key += '|';
  key += command;
  return key;
}

ManifestMap parse_manifests(std::string_view json_text) {
  const JsonValue doc = parse_json(json_text, "the permission manifests");
  if (!doc.is_object()) throw ConfigError("the permission manifests: expected an object");
  ManifestMap out;
  for (const auto& [key, m] : doc.items()) {
    const std::string where = "manifest \"" + key + "\"";
    if (!valid_identifier_chars(key)) throw ConfigError(where + ": invalid key");
    check_keys(m, {"commands", "permissions", "sets", "default"}, where);
    PermissionManifest pm;
    // The commands and the explicit permissions both enter through here, so an explicit "allow-x"
    // that repeats a generated one is an error and does not replace it.
    auto add = [&](Permission p) {
      if (!valid_identifier_chars(p.identifier) || p.identifier.find(':') != std::string::npos)
        throw ConfigError(where + ": invalid permission name \"" + p.identifier + "\"");
      // Copied first, because p is moved from in the next statement and the error text still needs
      // the name.
      const std::string id = p.identifier;
      if (!pm.permissions.emplace(id, std::move(p)).second)
        throw ConfigError(where + ": permission \"" + id + "\" defined twice");
    };
    if (m.contains("commands")) {
      for (const std::string& c : string_list(m.at("commands"), where)) {
        // Only the permission's name is dashed. "read_file" yields "allow-read-file" and
        // "deny-read-file", and both still carry the command as "read_file".
        std::string dashed = c;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        add(Permission{"allow-" + dashed, {c}, {}});
        add(Permission{"deny-" + dashed, {}, {c}});
      }
    }
    if (m.contains("permissions")) {
      for (const auto& [name, p] : m.at("permissions").items()) {
        check_keys(p, {"allow", "deny"}, where + " permission \"" + name + "\"");
        Permission perm{name, {}, {}};
        if (p.contains("allow")) perm.allow = string_list(p.at("allow"), where);
        if (p.contains("deny")) perm.deny = string_list(p.at("deny"), where);
        add(std::move(perm));
      }
    }
    if (m.contains("sets")) {
      for (const auto& [name, s] : m.at("sets").items()) {
        check_keys(s, {"description", "members"}, where + " set \"" + name + "\"");
        // Members stay plain texts here. Whether they exist is found out only when a capability
        // reaches the set.
        PermissionSet set{name, s.value("description", std::string()),
                          string_list(member(s, "members", where), where)};
        pm.permission_sets.emplace(name, std::move(set));
      }
    }
    if (m.contains("default"))
      pm.default_set = PermissionSet{"default", "", string_list(m.at("default"), where)};
    out.emplace(key, std::move(pm));
  }
  return out;
}

Capability parse_capability(std::string_view json_text) {
  const JsonValue doc = parse_json(json_text, "the capability");
  const std::string where = "capability";
  check_keys(doc,
             {"identifier", "description", "remote", "local", "windows", "webviews", "permissions",
              "platforms"},
             where);
  Capability cap;
  const JsonValue& id = member(doc, "identifier", where);
  // The type is tested before get, which would otherwise throw the JSON library's own error
  // instead of ConfigError.
  if (!id.is_string() || id.get<std::string>().empty())
    throw ConfigError(where + ": the identifier must be a text");
  cap.identifier = id.get<std::string>();
  cap.description = doc.value("description", std::string());
  // Without this member cap.remote stays unset, and resolve_capability then creates no grants for
  // remote pages.
  if (doc.contains("remote")) {
    const JsonValue& r = doc.at("remote");
    cap.remote = string_list(member(r, "urls", where + " remote"), where);
  }
  if (doc.contains("local")) {
    if (!doc.at("local").is_boolean()) throw ConfigError(where + ": \"local\" must be a flag");
    cap.local = doc.at("local").get<bool>();
  }
  if (doc.contains("windows")) cap.windows = string_list(doc.at("windows"), where);
  if (doc.contains("webviews")) cap.webviews = string_list(doc.at("webviews"), where);
  // The one list that must be present; a capability may leave out its windows, webviews and
  // platforms.
  cap.permissions = string_list(member(doc, "permissions", where), where);
  if (doc.contains("platforms")) cap.platforms = string_list(doc.at("platforms"), where);
  return cap;
}

CommandPermissions resolve_capability(const Capability& cap, const ManifestMap& manifests,
                                      std::string_view platform) {
  // Label patterns are checked before the platform test, so a bad one fails on each platform and
  // not just on those the capability names.
  for (const auto* list : {&cap.windows, &cap.webviews})
    for (const auto& pattern : *list)
      if (!glob_valid(pattern))
        throw ConfigError("capability \"" + cap.identifier + "\": bad label pattern \"" + pattern +
                          "\"");
  CommandPermissions out;
  // No platform list means that the capability applies everywhere. A list without this platform
  // gives an empty result, not an error, and its permission names are not looked up.
  if (cap.platforms && std::find(cap.platforms->begin(), cap.platforms->end(), platform) ==
                           cap.platforms->end())
    return out;

  // One grant template per kind of origin: a local capability with two remote URLs makes three,
  // and each command it reaches receives all three. With neither local nor remote pages the list
  // is empty and nothing is recorded.
  std::vector<CommandGrant> contexts;
  if (cap.local) contexts.push_back(CommandGrant{true, {}, cap.windows, cap.webviews, {}});
  if (cap.remote)
    for (const auto& url : *cap.remote)
      contexts.push_back(CommandGrant{false, url, cap.windows, cap.webviews, {}});

  // Walks one permission or set of one manifest, following set members.
  auto reach = [&](auto&& self, const std::string& manifest_key, const std::string& name,
                   int depth) -> void {
    // Stops sets that contain each other, which would otherwise recurse without end. The walk
    // starts at depth 0, so the 17th nested step throws.
    if (depth > 16) throw ConfigError("permission sets nest too deeply at " + manifest_key);
    const auto mit = manifests.find(manifest_key);
    if (mit == manifests.end()) throw ConfigError("unknown permission manifest \"" + manifest_key + "\"");
    const PermissionManifest& m = mit->second;
    const PermissionSet* set = nullptr;
    // Tested first, so "default" means the manifest's default set even if a permission has that
    // name. After it, a permission wins over a set of the same name.
    if (name == "default") {
      if (!m.default_set) throw ConfigError("\"" + manifest_key + "\" has no default set");
      set = &*m.default_set;
    } else if (auto p = m.permissions.find(name); p != m.permissions.end()) {
      // Commands are filed under the manifest being walked, which may differ from the one the
      // capability named. A permission reached along two paths adds its grants twice.
      for (const auto& c : p->second.allow)
        for (const auto& g : contexts) out.allowed[command_key(manifest_key, c)].push_back(g);
      for (const auto& c : p->second.deny)
        for (const auto& g : contexts) out.denied[command_key(manifest_key, c)].push_back(g);
      return;
    } else if (auto s = m.permission_sets.find(name); s != m.permission_sets.end()) {
      set = &s->second;
    } else {
      throw ConfigError("unknown permission \"" + manifest_key + ":" + name + "\"");
    }
    for (const auto& member_id : set->members) {
      // A member with a colon names its own manifest; one without stays in the current manifest.
      if (member_id.find(':') != std::string::npos) {
        auto parts = split_permission_identifier(member_id);
        if (!parts) throw ConfigError("invalid permission identifier \"" + member_id + "\"");
        self(self, parts->first, parts->second, depth + 1);
      } else {
        self(self, manifest_key, member_id, depth + 1);
      }
    }
  };
  for (const auto& id : cap.permissions) {
    auto parts = split_permission_identifier(id);
    if (!parts) throw ConfigError("invalid permission identifier \"" + id + "\"");
    // The lambda is passed to itself because it has no name of its own to call inside its body.
    reach(reach, parts->first, parts->second, 0);
  }
  return out;
}

std::optional<std::vector<CommandGrant>> PermissionAuthority::grants_for(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  const std::string key(command);
  // One denied entry blocks the command for each window, web view and origin; the labels and URL
  // stored in the denied grants are not consulted.
  if (table_.denied.count(key)) return std::nullopt;
  const auto it = table_.allowed.find(key);
  if (it == table_.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> out;
  for (const CommandGrant& g : it->second) {
    // The two kinds of origin do not mix: a local page takes only local grants, and a remote page
    // only grants whose URL pattern matches its address.
    const bool context_ok =
        origin.local ? g.local : (!g.local && glob_match(g.url_pattern, origin.url));
    if (!context_ok) continue;
    const auto matches = [](const std::vector<std::string>& patterns, std::string_view label) {
      return std::any_of(patterns.begin(), patterns.end(),
                         [&](const std::string& p) { return glob_match(p, label); });
    };
    // Either label is enough. An empty pattern list matches nothing, so a capability that lists
    // neither windows nor web views grants nothing.
    if (matches(g.webviews, webview_label) || matches(g.windows, window_label)) out.push_back(g);
  }
  // No fitting grant is reported just like an unknown command, so a returned list has at least one
  // entry.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> PermissionAuthority::refusal(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const PageOrigin& origin) const {
  // Plugin commands and requests from remote pages are tested. An application command from a local
  // page is tested only when app_commands is on, and otherwise passes without a lookup.
  const bool tested = command.substr(0, 7) == "plugin:" || table_.app_commands || !origin.local;
  // An empty result means that the command may run; a text is the reason for refusing it.
  if (!tested || grants_for(command, window_label, webview_label, origin)) return std::nullopt;
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace tavlin::config
