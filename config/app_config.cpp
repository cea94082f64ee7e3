/*
 * Turns the JSON configuration document into an AppConfiguration, starting from the defaults in
 * the structs and overwriting what the document gives. Each object with fixed members gets its own
 * ObjectReader: every read registers its key, and finish() then rejects members that no read
 * registered. finish() therefore has to come after the last read of that object, and a new setting
 * needs a read before it. Wrong types, unknown members and unresolved capabilities throw
 * ConfigError, so a caller receives either a complete configuration or none.
 */
#include "config/app_config.h"

#include <algorithm>
#include <functional>

#include "config/config_error.h"

namespace tavlin::config {
namespace {

// Reads the members of one object through a table of readers; a member the
// table does not know is an error, so a misspelt key cannot pass unnoticed.
class ObjectReader {
 public:
  ObjectReader(const JsonValue& obj, std::string where) : obj_(obj), where_(std::move(where)) {
    // Checked first because the lookups by key and the loop in finish() need an object.
    if (!obj_.is_object()) fail("expected an object");
  }

  // Puts the object's name in front, as in: window: "x" must be a number. Being noreturn, it lets
  // callers use the value right after a failed check.
  [[noreturn]] void fail(const std::string& what) const { throw ConfigError(where_ + ": " + what); }

  // Registers the key even when it is absent, so optional members need no further handling, and an
  // absent one leaves its target untouched. The reader runs before on() returns, so its lambda may
  // capture locals by reference.
  void on(const char* key, std::function<void(const JsonValue&)> read) {
    known_.push_back(key);
    if (obj_.contains(key)) read(obj_.at(key));
  }
  void flag(const char* key, bool& out) {
    on(key, [&](const JsonValue& v) {
      if (!v.is_boolean()) fail(std::string("\"") + key + "\" must be a flag");
      out = v.get<bool>();
    });
  }
  // For fields that always hold a value: null is an error here, while the std::optional overload
  // below takes null as not given. The type of the target field chooses between them.
  void number(const char* key, double& out) {
    on(key, [&](const JsonValue& v) {
      if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number");
      out = v.get<double>();
    });
  }
  void number(const char* key, std::optional<double>& out) {
    on(key, [&](const JsonValue& v) {
      if (v.is_null()) return;
      if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number");
      out = v.get<double>();
    });
  }
  void text(const char* key, std::string& out) {
    on(key, [&](const JsonValue& v) {
      if (!v.is_string()) fail(std::string("\"") + key + "\" must be a text");
      out = v.get<std::string>();
    });
  }
  void text(const char* key, std::optional<std::string>& out) {
    on(key, [&](const JsonValue& v) {
      if (v.is_null()) return;
      if (!v.is_string()) fail(std::string("\"") + key + "\" must be a text");
      out = v.get<std::string>();
    });
  }
  void texts(const char* key, std::vector<std::string>& out) {
    on(key, [&](const JsonValue& v) { out = text_list(v, key); });
  }
  // Also called directly by readers that accept another shape besides a list, such as a flag or
  // null. One element that is not a text rejects the whole list.
  std::vector<std::string> text_list(const JsonValue& v, const char* key) const {
    if (!v.is_array()) fail(std::string("\"") + key + "\" must be a list of texts");
    std::vector<std::string> out;
    for (const auto& e : v) {
      if (!e.is_string()) fail(std::string("\"") + key + "\" must be a list of texts");
      out.push_back(e.get<std::string>());
    }
    return out;
  }
  // Looks only at this object's own members; nested objects are checked by their own readers.
  void finish() const {
    for (const auto& [k, v] : obj_.items())
      if (std::find(known_.begin(), known_.end(), k) == known_.end())
        fail("unknown member \"" + k + "\"");
  }
  const std::string& where() const { return where_; }

 private:
  // Held by reference, so the JSON value has to outlive the reader.
  const JsonValue& obj_;
  std::string where_;
  std::vector<std::string> known_;
};

SecuritySettings parse_security(const JsonValue& v, const std::vector<Capability>& capabilities) {
  SecuritySettings s;
  ObjectReader r(v, "security");
  r.text("contentPolicy", s.content_policy);
  r.text("devContentPolicy", s.dev_content_policy);
  r.flag("freezePrototype", s.freeze_prototype);
  // Either a flag or a list of texts; anything else fails in text_list.
  r.on("assetPolicyUntouched", [&](const JsonValue& a) {
    if (a.is_boolean())
      s.asset_policy_untouched = a.get<bool>();
    else
      s.asset_policy_untouched = r.text_list(a, "assetPolicyUntouched");
  });
  r.on("assetProtocol", [&](const JsonValue& a) {
    ObjectReader ar(a, "security assetProtocol");
    ar.flag("enabled", s.asset_protocol.enabled);
    ar.texts("scope", s.asset_protocol.scope);
    ar.finish();
  });
  // The text "direct" keeps the defaults. Otherwise an object is expected: {"isolated": "folder"}
  // stores the folder name and switches isolated on.
  r.on("ipcPattern", [&](const JsonValue& p) {
    if (p == "direct") return;
    ObjectReader pr(p, "security ipcPattern");
    pr.text("isolated", s.ipc_pattern.isolation_folder);
    pr.finish();
    s.ipc_pattern.isolated = true;
  });
  r.on("capabilities", [&](const JsonValue& list) {
    for (const std::string& id : r.text_list(list, "capabilities")) {
      // The first capability with the identifier wins, and a full copy is stored, so the settings
      // do not depend on the caller's list afterwards. An identifier without a match is an error.
      auto it = std::find_if(capabilities.begin(), capabilities.end(),
                             [&](const Capability& c) { return c.identifier == id; });
      if (it == capabilities.end()) r.fail("no capability file defines \"" + id + "\"");
      s.capabilities.emplace_back(*it);
    }
  });
  r.on("headers", [&](const JsonValue& h) {
    // Kept as raw JSON without a check of its shape; null counts as not given.
    if (!h.is_null()) s.headers = h;
  });
  r.finish();
  return s;
}

}  // namespace

// The first window with the label, or null. The pointer leads into application.windows, so it is
// good only while that list is unchanged and the configuration exists.
const MainWindowConfig* AppConfiguration::window(std::string_view label) const {
  for (const auto& w : application.windows)
    if (w.label == label) return &w;
  return nullptr;
}

const JsonValue* AppConfiguration::plugin(std::string_view name) const {
  // The map compares std::string keys only, so the view has to be copied into a string for the
  // lookup.
  auto it = plugin_settings.find(std::string(name));
  return it == plugin_settings.end() ? nullptr : &it->second;
}

MainWindowConfig parse_window(const JsonValue& v) {
  MainWindowConfig w;
  ObjectReader r(v, "window");
  r.text("label", w.label);
  r.flag("create", w.create);
  r.on("url", [&](const JsonValue& u) {
    if (!u.is_string()) r.fail("\"url\" must be a text");
    const std::string s = u.get<std::string>();
    const auto parsed = parse_url(s);
    // Only an address that parses with scheme http or https is external; "index.html" stays a page
    // of the application. The text is stored as written in both cases.
    w.url = WindowUrl{parsed && (parsed->scheme == "http" || parsed->scheme == "https"), s};
  });
  r.text("userAgent", w.user_agent);
  r.flag("dragDropEnabled", w.drag_drop_enabled);
  r.flag("center", w.center);
  r.number("x", w.x);
  r.number("y", w.y);
  r.number("width", w.width);
  r.number("height", w.height);
  r.number("minWidth", w.min_width);
  r.number("minHeight", w.min_height);
  r.number("maxWidth", w.max_width);
  r.number("maxHeight", w.max_height);
  r.flag("resizable", w.resizable);
  r.flag("closable", w.closable);
  r.text("title", w.title);
  r.flag("fullscreen", w.fullscreen);
  r.flag("focus", w.focus);
  r.flag("focusable", w.focusable);
  r.flag("transparent", w.transparent);
  r.flag("maximized", w.maximized);
  r.flag("visible", w.visible);
  r.flag("decorations", w.decorations);
  r.flag("alwaysOnBottom", w.always_on_bottom);
  r.flag("alwaysOnTop", w.always_on_top);
  r.flag("visibleOnAllWorkspaces", w.visible_on_all_workspaces);
  r.flag("skipTaskbar", w.skip_taskbar);
  r.text("theme", w.theme);
  // Tested after the read, when null or an absent key has left the theme unset, which is allowed.
  if (w.theme && *w.theme != "light" && *w.theme != "dark") r.fail("\"theme\" is light or dark");
  r.flag("incognito", w.incognito);
  r.flag("zoomHotkeysEnabled", w.zoom_hotkeys_enabled);
  // Read by hand because flag() fills a plain bool, while this field must also be able to stay
  // unset. Null is refused here.
  r.on("devtools", [&](const JsonValue& d) {
    if (!d.is_boolean()) r.fail("\"devtools\" must be a flag");
    w.devtools = d.get<bool>();
  });
  r.on("backgroundColor", [&](const JsonValue& c) {
    if (!c.is_array() || c.size() != 4) r.fail("\"backgroundColor\" is [red, green, blue, alpha]");
    std::array<uint8_t, 4> rgba{};
    for (size_t i = 0; i < 4; ++i) {
      // The unsigned test comes first, so -1 and 1.5 are refused before the range is compared; the
      // narrowing below then loses nothing.
      if (!c[i].is_number_unsigned() || c[i].get<uint64_t>() > 255)
        r.fail("\"backgroundColor\" parts are 0 to 255");
      rgba[i] = uint8_t(c[i].get<uint64_t>());
    }
    w.background_color = rgba;
  });
  r.flag("javascriptDisabled", w.javascript_disabled);
  r.finish();
  // Judges the final values, defaults included: an empty object passes as "main" at 800 by 600,
  // while an explicit empty label or a width of 0 fails.
  if (w.label.empty() || w.width <= 0 || w.height <= 0) r.fail("a window needs a label and a size");
  return w;
}

AppConfiguration parse_configuration(std::string_view document_json,
                                     const std::vector<Capability>& capabilities) {
  JsonValue doc;
  try {
    doc = JsonValue::parse(document_json);
  } catch (const std::exception& e) {
    // Callers need to handle only ConfigError, as the parser's own exception is turned into one.
    throw ConfigError(std::string("the configuration document is not valid JSON: ") + e.what());
  }
  AppConfiguration c;
  ObjectReader r(doc, "configuration");
  r.text("schemaReference", c.schema_reference);
  r.text("productName", c.product_name);
  r.text("executableName", c.executable_name);
  r.text("version", c.version);
  r.text("identifier", c.identifier);
  // The default is empty, so a missing identifier and an empty one are both caught here.
  if (c.identifier.empty()) r.fail("\"identifier\" is required");

  r.on("application", [&](const JsonValue& a) {
    ObjectReader ar(a, "application");
    ar.on("windows", [&](const JsonValue& list) {
      if (!list.is_array()) ar.fail("\"windows\" must be a list");
      // Windows keep the document's order, and the first faulty one stops the whole read.
      for (const auto& w : list) c.application.windows.push_back(parse_window(w));
    });
    ar.on("security", [&](const JsonValue& s) {
      c.application.security = parse_security(s, capabilities);
    });
    ar.on("trayIcon", [&](const JsonValue& t) {
      if (!t.is_null()) c.application.tray_icon = t;
    });
    ar.flag("privateMacosApi", c.application.private_macos_api);
    ar.flag("globalApi", c.application.global_api);
    ar.flag("gtkApplicationId", c.application.gtk_application_id);
    ar.finish();
  });

  r.on("build", [&](const JsonValue& b) {
    ObjectReader br(b, "build");
    br.on("devUrl", [&](const JsonValue& u) {
      if (u.is_null()) return;
      if (!u.is_string()) br.fail("\"devUrl\" must be a text");
      c.build.dev_url = parse_url(u.get<std::string>());
      // Parsing alone is not enough: the address also needs an authority part, so mailto:x is
      // refused.
      if (!c.build.dev_url || !c.build.dev_url->has_authority)
        br.fail("\"devUrl\" is not a URL: " + u.get<std::string>());
    });
    br.text("frontendDist", c.build.frontend_dist);
    br.text("runner", c.build.runner);
    br.text("beforeDevCommand", c.build.before_dev_command);
    br.text("beforeBuildCommand", c.build.before_build_command);
    br.text("beforeBundleCommand", c.build.before_bundle_command);
    br.on("features", [&](const JsonValue& f) {
      // Null leaves features unset, which differs from an empty list; watchFolders below has no
      // such state and refuses null.
      if (!f.is_null()) c.build.features = br.text_list(f, "features");
    });
    br.texts("watchFolders", c.build.watch_folders);
    br.finish();
  });

  r.on("bundle", [&](const JsonValue& b) {
    ObjectReader br(b, "bundle");
    br.texts("icons", c.bundle.icons);
    // Three members with the same rule share one reader, each paired with the field it fills. A
    // given object replaces the empty default as a whole.
    for (auto [key, slot] : {std::pair{"macos", &c.bundle.macos}, std::pair{"ios", &c.bundle.ios},
                             std::pair{"rpm", &c.bundle.rpm}}) {
      // key and slot are copied into the lambda by name because they are structured bindings,
      // which lambdas could not capture directly before C++20.
      br.on(key, [&, key = key, slot = slot](const JsonValue& v) {
        if (!v.is_object()) br.fail(std::string("\"") + key + "\" must be an object");
        *slot = v;
      });
    }
    br.finish();
  });

  r.on("plugins", [&](const JsonValue& p) {
    if (!p.is_object()) r.fail("\"plugins\" must be an object");
    // Plugin names are free, so there is no reader with known keys here; each value is stored as
    // raw JSON for plugin() to hand out.
    for (const auto& [name, value] : p.items()) c.plugin_settings.emplace(name, value);
  });
  r.finish();
  return c;
}

}  // namespace tavlin::config
