/*
 * Checks the application context that build_app_context assembles from the embedded asset table,
 * together with the parsers its configuration relies on. Most tests read one shared, constant
 * context through ctx() and compare it with literal values, so a deliberate change to the embedded
 * settings needs the matching literal changed here. The remaining tests need no context: they pass
 * short texts to parse_configuration, parse_semver, parse_url and percent_decode and pin down
 * which inputs are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/config_error.h"
#include "config/embedded_assets.h"
#include "config/semver.h"

using namespace tavlin::config;
using tavlin::JsonValue;

namespace {

// The static is built on the first call, whichever test runs first, and later calls return the
// same object. Tests may therefore keep references and compare addresses inside it. If building
// throws, the static stays unbuilt and the next call tries again.
const AppContext& ctx() {
  static const AppContext c = build_app_context(embedded_asset_table());
  return c;
}

TEST(AppContext, Identity) {
  const AppConfiguration& c = ctx().configuration;
  EXPECT_EQ(c.product_name, "Tavlin");
  EXPECT_EQ(c.version, "1.0.23");
  EXPECT_EQ(c.identifier, "com.kest.tavlin");
  // An unset optional is expected here, which is different from an optional holding an empty
  // string.
  EXPECT_EQ(c.schema_reference, std::nullopt);
  EXPECT_EQ(c.executable_name, std::nullopt);

  const PackageIdentity& p = ctx().package;
  EXPECT_EQ(p.name, "Tavlin");
  EXPECT_EQ(p.description, "Tavlin - Data Automation tool");
  EXPECT_EQ(p.package_name, "Tavlin");
  EXPECT_FALSE(p.authors.empty());
  // The two empty lists say that the version has neither pre-release nor build identifiers.
  // Equality looks at those lists too, unlike compare_precedence, which ignores build identifiers.
  EXPECT_EQ(p.version, (SemVer{1, 0, 23, {}, {}}));
  // The neighbours 1.0.22 and 1.0.24 pin the order from both sides, so a comparison that always
  // gave one answer would fail one of the two lines.
  EXPECT_EQ(compare_precedence(p.version, *parse_semver("1.0.22")), std::strong_ordering::greater);
  EXPECT_EQ(compare_precedence(p.version, *parse_semver("1.0.24")), std::strong_ordering::less);

  // The product name is held three times, as separate texts.
  const std::string& title = c.application.windows.at(0).title;
  EXPECT_EQ(title, *c.product_name);
  EXPECT_NE(title.data(), c.product_name->data());
  EXPECT_NE(p.name.data(), c.product_name->data());
}

TEST(AppContext, IconsAndScripts) {
  // ASSERT ends the test here when there is no icon; the lines below dereference it.
  ASSERT_TRUE(ctx().window_icon);
  EXPECT_EQ(ctx().window_icon->width, 32u);
  EXPECT_EQ(ctx().window_icon->height, 32u);
  // Four bytes per pixel: 32 * 32 * 4 = 4096.
  EXPECT_EQ(ctx().window_icon->rgba.size(), 4096u);
  EXPECT_EQ(ctx().application_icon, std::nullopt);

  ASSERT_TRUE(ctx().global_scripts);
  const auto scripts = *ctx().global_scripts;
  // One base script plus one for each of the eight names below. The exact count has to be an
  // ASSERT because the loop indexes up to scripts[8].
  ASSERT_EQ(scripts.size(), 9u);
  // Script 0 defines the window.__TAVLIN__ object that the later scripts fetch as their api, so it
  // has to stand first.
  EXPECT_NE(scripts[0].find("Object.defineProperty(window, \"__TAVLIN__\""), std::string::npos);
  // The order of this list matters: scripts[i] must define members[i - 1], so script 1 defines
  // dialog and script 8 defines updater. Adding a name means changing the count above and the loop
  // bound as well.
  const char* members[] = {"dialog", "fs", "opener", "os", "process", "shell", "store", "updater"};
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_NE(scripts[i].find("const api = window.__TAVLIN__;"), std::string::npos) << i;
    EXPECT_NE(scripts[i].find(std::string("Object.defineProperty(api, \"") + members[i - 1] + "\""),
              std::string::npos)
        << i;
  }
}

TEST(AppContext, ApplicationAndSecuritySettings) {
  const ApplicationSettings& a = ctx().configuration.application;
  EXPECT_EQ(a.windows.size(), 1u);
  EXPECT_EQ(a.tray_icon, std::nullopt);
  EXPECT_TRUE(a.private_macos_api);
  EXPECT_TRUE(a.global_api);
  EXPECT_FALSE(a.gtk_application_id);

  const SecuritySettings& s = a.security;
  EXPECT_EQ(s.content_policy, std::nullopt);
  EXPECT_EQ(s.dev_content_policy, std::nullopt);
  EXPECT_FALSE(s.freeze_prototype);
  // The variant must hold the bool alternative; an empty list would not compare equal to false.
  // The outer parentheses keep the macro from splitting its arguments at the comma between the
  // template parameters.
  EXPECT_EQ(s.asset_policy_untouched, (std::variant<bool, std::vector<std::string>>(false)));
  EXPECT_FALSE(s.asset_protocol.enabled);
  EXPECT_TRUE(s.asset_protocol.scope.empty());
  EXPECT_FALSE(s.ipc_pattern.isolated);
  EXPECT_EQ(s.headers, std::nullopt);
  ASSERT_EQ(s.capabilities.size(), 1u);
  // get_if yields null when the entry holds another alternative, so the ASSERT has to come before
  // the first use of cap.
  const auto* cap = std::get_if<Capability>(&s.capabilities[0]);
  ASSERT_TRUE(cap) << "the capability is held inline";
  EXPECT_EQ(cap->identifier, "main-capability");
  EXPECT_EQ(cap->description, "");
  EXPECT_EQ(cap->remote, std::nullopt);
  EXPECT_TRUE(cap->local);
  EXPECT_EQ(cap->windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(cap->webviews.empty());
  EXPECT_EQ(cap->platforms, std::nullopt);
  // Comparing vectors checks order and count as well as names, so a permission added to the
  // capability fails here until it is listed. Some entries overlap: updater:default already grants
  // what updater:allow-check grants, which is why the permission tests see two grants for that
  // command.
  EXPECT_EQ(cap->permissions,
            (std::vector<std::string>{
                "shell:allow-open", "dialog:allow-open", "updater:default", "updater:allow-check",
                "updater:allow-download-and-install", "process:allow-restart", "process:allow-exit",
                "store:default", "core:window:allow-set-size", "core:window:allow-restore-size", "core:window:allow-center",
                "core:window:allow-set-position", "core:window:allow-set-min-size",
                "core:window:allow-set-max-size", "core:event:allow-listen",
                "core:event:allow-unlisten", "core:event:allow-emit"}));
}

TEST(AppContext, MainWindow) {
  const MainWindowConfig& w = ctx().configuration.application.windows.at(0);
  // The lookup must return a pointer to the stored window itself, not to a copy. The label has to
  // match as a whole, so "main2" gives null although it begins with "main".
  EXPECT_EQ(ctx().configuration.window("main"), &w);
  EXPECT_EQ(ctx().configuration.window("main2"), nullptr);
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, (WindowUrl{false, "index.html"}));
  EXPECT_EQ(w.user_agent, std::nullopt);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.center);
  EXPECT_EQ(w.x, std::nullopt);
  EXPECT_EQ(w.y, std::nullopt);
  EXPECT_EQ(w.width, 1688);
  EXPECT_EQ(w.height, 660);
  // Limits that are not configured stay unset instead of becoming 0, so a missing limit can be
  // told from a limit of zero.
  EXPECT_EQ(w.min_width, std::nullopt);
  EXPECT_EQ(w.min_height, std::nullopt);
  EXPECT_EQ(w.max_width, std::nullopt);
  EXPECT_EQ(w.max_height, std::nullopt);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.closable);
  EXPECT_EQ(w.title, "Tavlin");
  EXPECT_FALSE(w.fullscreen);
  EXPECT_TRUE(w.focus);
  EXPECT_TRUE(w.focusable);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.maximized);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.decorations);
  EXPECT_FALSE(w.always_on_bottom);
  EXPECT_FALSE(w.always_on_top);
  EXPECT_FALSE(w.visible_on_all_workspaces);
  EXPECT_FALSE(w.skip_taskbar);
  EXPECT_EQ(w.theme, std::nullopt);
  EXPECT_FALSE(w.incognito);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_EQ(w.devtools, std::nullopt);
  EXPECT_EQ(w.background_color, std::nullopt);
  EXPECT_FALSE(w.javascript_disabled);
}

TEST(AppContext, BuildAndBundle) {
  const BuildSettings& b = ctx().configuration.build;
  // The checks below reach through the optional, so a missing address has to end the test here.
  ASSERT_TRUE(b.dev_url);
  EXPECT_EQ(b.dev_url->scheme, "http");
  EXPECT_EQ(b.dev_url->host, "localhost");
  EXPECT_EQ(b.dev_url->port, 3000);
  EXPECT_EQ(b.dev_url->path, "/");
  EXPECT_EQ(b.frontend_dist, "../fend/out");
  EXPECT_EQ(b.runner, std::nullopt);
  EXPECT_EQ(b.before_dev_command, std::nullopt);
  EXPECT_EQ(b.before_build_command, std::nullopt);
  EXPECT_EQ(b.before_bundle_command, std::nullopt);
  EXPECT_EQ(b.features, std::nullopt);
  EXPECT_TRUE(b.watch_folders.empty());

  const BundleSettings& u = ctx().configuration.bundle;
  EXPECT_EQ(u.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                               "icons/128x128@2x.png", "icons/icon.icns",
                                               "icons/icon.ico"}));
  EXPECT_EQ(u.macos, JsonValue::object());
  EXPECT_EQ(u.ios, JsonValue::object());
  EXPECT_EQ(u.rpm, JsonValue::object());
}

TEST(AppContext, PluginSettings) {
  const AppConfiguration& c = ctx().configuration;
  std::vector<std::string> names;
  // Gathering the keys and comparing the whole list also catches a plugin that was added; looking
  // up the two expected names would miss it.
  for (const auto& [k, v] : c.plugin_settings) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"shell", "updater"}));
  for (const char* absent : {"dialog", "os", "store", "process"}) EXPECT_FALSE(c.plugin(absent));

  // dump() without arguments writes compact JSON, so the expected text has no spaces.
  EXPECT_EQ(c.plugin("shell")->dump(), R"({"open":".*"})");
  const JsonValue& u = *c.plugin("updater");
  std::vector<std::string> members;
  for (const auto& [k, v] : u.items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  ASSERT_TRUE(u["endpoints"].is_array());
  ASSERT_EQ(u["endpoints"].size(), 2u);
  for (const auto& e : u["endpoints"]) {
    // The endpoint goes through the project's own parse_url, so this also shows that the
    // configured addresses are ones it accepts.
    const auto url = parse_url(e.get<std::string>());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->path, "/tavlin/latest.json");
    EXPECT_EQ(url->query, std::nullopt);
    // Reserved names: nothing is ever fetched from a real host.
    EXPECT_EQ(url->host.substr(url->host.size() - 8), ".invalid");
  }
  const std::string key = u["pubkey"].get<std::string>();
  // 152 is a multiple of 4, as padded Base64 text has to be. With the alphabet check below, this
  // also rules out stray line breaks or spaces in the key.
  EXPECT_EQ(key.size(), 152u);
  EXPECT_EQ(key.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(u["windows"].dump(), R"({"installMode":"passive"})");
}

TEST(AppContext, TwoContextsAreEqualAndTheThreadBodyBuildsTheSame) {
  // Equality is by value: a second build from the same table must give the same context, and so
  // must the thread body on the next line.
  EXPECT_EQ(build_app_context(embedded_asset_table()), ctx());
  EXPECT_EQ(context_thread_main(embedded_asset_table()), ctx());
  // Equal addresses show that the context refers to the embedded entries in place and does not
  // copy them.
  EXPECT_EQ(ctx().assets.table().entries.data(), embedded_asset_table().entries.data());
  EXPECT_TRUE(ctx().assets.get("/index.html"));
}

TEST(AppConfigurationDocument, MalformedDocumentsAreConfigErrors) {
  // The texts cover a cut-off document, an unknown key at the top level and inside a window, a
  // missing identifier, a wrong value type, an unknown theme, a bad capability entry and a bad
  // address. Misspelt keys must be errors, since ignoring them would silently leave a default in
  // force.
  const char* bad[] = {
      "{",
      R"({"identifier": "x", "productNme": "y"})",
      R"({"version": "1"})",
      R"({"identifier": "x", "application": {"windows": [{"widht": 3}]}})",
      R"({"identifier": "x", "application": {"windows": [{"transparent": "yes"}]}})",
      R"({"identifier": "x", "application": {"windows": [{"theme": "blue"}]}})",
      R"({"identifier": "x", "application": {"security": {"capabilities": ["nope"]}}})",
      R"({"identifier": "x", "build": {"devUrl": "not a url"}})",
  };
  for (const char* doc : bad) EXPECT_THROW(parse_configuration(doc, {}), ConfigError) << doc;
  // The counterpart to the failures: the same minimal document with an empty window is accepted,
  // so the errors above come from the faulty member and not from the members left out.
  const AppConfiguration c =
      parse_configuration(R"({"identifier": "x", "application": {"windows": [{}]}})", {});
  // An empty window object must give exactly the defaults of MainWindowConfig. A default changed
  // in only one of the two places would show up here.
  EXPECT_EQ(c.application.windows.at(0), MainWindowConfig{});
}

TEST(SemVer, ParsingAndPrecedence) {
  // Among the refused texts are leading zeros, empty identifiers, a "v" prefix and a trailing
  // space. 18446744073709551616 is 2^64, one more than a 64-bit unsigned integer can hold, so
  // overflow must be refused and not wrap to 0.
  for (const char* bad : {"1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1..0",
                          "1.0.0-a..b", "v1.0.0", "1.0.0 ", "18446744073709551616.0.0"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
  const auto v = parse_semver("1.2.3-rc.1+build.7");
  ASSERT_TRUE(v);
  // Identifiers are split at the dots and kept as text, so "1" stays a string and to_string can
  // rebuild the input exactly.
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "7"}));
  EXPECT_EQ(to_string(*v), "1.2.3-rc.1+build.7");
  // Neighbours in this list each test one rule: a longer identifier list ranks above its own
  // prefix, numbers rank below words (alpha.1 before alpha.beta), numbers compare by value (beta.2
  // before beta.11), and a pre-release ranks below its release. Keep the list ascending when
  // adding to it.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.23",
                           "1.10.0", "2.0.0"};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_EQ(compare_precedence(*parse_semver(ordered[i]), *parse_semver(ordered[i + 1])),
              std::strong_ordering::less)
        << ordered[i];
  // Build identifiers do not count for precedence, so these two are equal in order although their
  // texts differ.
  EXPECT_EQ(compare_precedence(*parse_semver("1.0.0+a"), *parse_semver("1.0.0+b")),
            std::strong_ordering::equal);
}

TEST(Url, Parts) {
  // The scheme is lowercased while the host keeps its case. The user part is left out of the host,
  // the path stays percent-encoded, and query and fragment lose their leading marks.
  const auto u = parse_url("HTTPS://user@Host.example:8443/a%20b?x=1#f");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->host, "Host.example");
  EXPECT_EQ(u->port, 8443);
  EXPECT_EQ(u->path, "/a%20b");
  EXPECT_EQ(u->query, "x=1");
  EXPECT_EQ(u->fragment, "f");
  const auto f = parse_url("file:///home/me/x.tvl");
  ASSERT_TRUE(f);
  // has_authority tells an empty host after "//" from an address with no "//" at all, such as the
  // mailto one below.
  EXPECT_TRUE(f->has_authority);
  EXPECT_EQ(f->host, "");
  EXPECT_EQ(f->path, "/home/me/x.tvl");
  const auto m = parse_url("mailto:me@example.com");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->has_authority);
  // The last four fail for a scheme starting with a digit, a port above 65535, a space in the host
  // and a letter in the port.
  for (const char* bad : {"", "nourl", "1http://x", "http://x:99999/", "http://a b/", "http://x:1a/"})
    EXPECT_FALSE(parse_url(bad)) << bad;
  // Both hex cases decode, and only once. "%zz" is not hex and "%4" is cut short, so both stay as
  // they are.
  EXPECT_EQ(percent_decode("a%2Fb%2f%zz%4"), "a/b/%zz%4");
}

}  // namespace
