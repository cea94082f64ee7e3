/*
 * Checks how the permission identifiers of a capability become a table of allowed and denied
 * commands, and how PermissionAuthority answers from that table for a given window and page
 * origin. The first tests use the authority of the built application context; a later one resolves
 * a small manifest written in place, where denial and nested sets can be tried. Identifier
 * splitting and label patterns are also tested alone, because resolving and matching rest on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/config_error.h"
#include "config/label_glob.h"
#include "config/permissions.h"

using namespace tavlin::config;

namespace {

// An empty asset table is enough, since the rules come from the configuration and not from the
// assets. The context is static so that the returned reference stays valid.
const PermissionAuthority& authority() {
  static const AppContext ctx = build_app_context(AssetTable{});
  return ctx.authority;
}

// The 31 allowed command keys in stored order, with the number of grants each.
const std::vector<std::pair<std::string, size_t>> kAllowed = {
    {"plugin:dialog|open", 1},         {"plugin:event|emit", 1},
    {"plugin:event|listen", 1},        {"plugin:event|unlisten", 1},
    {"plugin:process|exit", 1},        {"plugin:process|restart", 1},
    {"plugin:shell|open", 1},          {"plugin:store|clear", 1},
    {"plugin:store|delete", 1},        {"plugin:store|entries", 1},
    {"plugin:store|get", 1},           {"plugin:store|get_store", 1},
    {"plugin:store|has", 1},           {"plugin:store|keys", 1},
    {"plugin:store|length", 1},        {"plugin:store|load", 1},
    {"plugin:store|reload", 1},        {"plugin:store|reset", 1},
    {"plugin:store|save", 1},          {"plugin:store|set", 1},
    {"plugin:store|values", 1},        {"plugin:updater|check", 2},
    {"plugin:updater|download", 1},    {"plugin:updater|download_and_install", 2},
    {"plugin:updater|install", 1},     {"plugin:window|center", 1},
    {"plugin:window|restore_size", 1},
    {"plugin:window|set_max_size", 1}, {"plugin:window|set_min_size", 1},
    {"plugin:window|set_position", 1}, {"plugin:window|set_size", 1},
};

TEST(Permissions, TheCapabilityResolvesToExactlyTheAllowedKeys) {
  const CommandPermissions& t = authority().table();
  std::vector<std::pair<std::string, size_t>> got;
  // Grants are counted, not merged. updater:default and updater:allow-check both cover the check
  // command, so that key holds two; download comes from the default alone and holds one.
  for (const auto& [key, grants] : t.allowed) got.emplace_back(key, grants.size());
  // Comparing whole lists makes an additional command fail as surely as a missing one.
  EXPECT_EQ(got, kAllowed);
  // One expected value serves for every key because all grants stem from the same capability,
  // which is limited to the window "main".
  const CommandGrant expected{true, "", {"main"}, {}, std::nullopt};
  for (const auto& [key, grants] : t.allowed)
    for (const auto& g : grants) EXPECT_EQ(g, expected) << key;
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.command_scopes.empty());
  EXPECT_TRUE(t.global_scopes.empty());
  EXPECT_FALSE(t.app_commands);
}

TEST(Permissions, EveryAllowedKeyRunsFromTheMainWindow) {
  for (const auto& [key, n] : kAllowed) {
    // refusal returns nothing when the command may run and the message text when it may not, so an
    // empty result is the good case.
    EXPECT_EQ(authority().refusal(key, "main", "main", PageOrigin::app()), std::nullopt) << key;
    // grants_for must agree with refusal: a key that may run also has to deliver its grants.
    const auto grants = authority().grants_for(key, "main", "main", PageOrigin::app());
    ASSERT_TRUE(grants) << key;
    EXPECT_EQ(grants->size(), n) << key;
  }
}

TEST(Permissions, OtherCommandsAreRefusedWithTheCommandName) {
  // Three things are varied: the key (unlisted, incomplete or in another letter case), the window
  // label and the page origin. A listed command such as plugin:store|get is refused as soon as the
  // label differs or the page is remote, and the plain application commands are refused from a
  // remote page too.
  struct Case {
    const char* command;
    const char* window;
    bool remote;
  } cases[] = {
      {"plugin:window|close", "main", false},
      {"plugin:window|minimize", "main", false},
      {"plugin:store", "main", false},
      {"plugin:store|", "main", false},
      {"plugin:Store|get", "main", false},
      {"plugin:dialog|save", "main", false},
      {"plugin:dialog|message", "main", false},
      {"plugin:fs|read_text_file", "main", false},
      {"plugin:opener|open_url", "main", false},
      {"plugin:os|platform", "main", false},
      {"plugin:shell|execute", "main", false},
      {"plugin:event|emit_to", "main", false},
      {"plugin:store|get", "main2", false},
      {"plugin:store|get", "Main", false},
      {"plugin:store|get", "", false},
      {"plugin:store|get", "main", true},
      {"call_backend", "main", true},
      {"take_pending_tvl", "main", true},
  };
  for (const auto& c : cases) {
    const PageOrigin origin =
        c.remote ? PageOrigin::remote("https://example.com/") : PageOrigin::app();
    // The message carries the complete key as it was requested, including the plugin prefix.
    EXPECT_EQ(authority().refusal(c.command, c.window, "main", origin),
              "Command " + std::string(c.command) + " not allowed by ACL")
        << c.command << " " << c.window;
  }
}

TEST(Permissions, ApplicationCommandsRunFromTheOwnPage) {
  // "anything_else" is in no table and still runs: a name without the plugin prefix is accepted
  // from the application's own page.
  for (const char* cmd : {"call_backend", "take_pending_tvl", "anything_else"})
    EXPECT_EQ(authority().refusal(cmd, "main", "main", PageOrigin::app()), std::nullopt) << cmd;
  // No grants exist for such a command although it may run, so an empty result here must not be
  // read as a refusal.
  EXPECT_FALSE(authority().grants_for("call_backend", "main", "main", PageOrigin::app()));
}

TEST(Permissions, IdentifiersSplitAtTheirSeparator) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(split_permission_identifier("shell:allow-open"), P("shell", "allow-open"));
  // The split is at the last colon, and a second colon is accepted only after "core". That is why
  // "a:b:c" fails, and "core:default" fails because it names no core plugin.
  EXPECT_EQ(split_permission_identifier("core:window:allow-set-size"),
            P("core:window", "allow-set-size"));
  EXPECT_EQ(split_permission_identifier("updater:default"), P("updater", "default"));
  for (const char* bad : {"shell", "shell:", ":open", "core:default", "sh ell:open", "a:b:c",
                          "core::x", "shell:allow_open", "", "core:window:"})
    EXPECT_FALSE(split_permission_identifier(bad)) << bad;
  // The "core:" part is dropped in the command key. Commands are spelled with underscores, while
  // permission identifiers use hyphens and are refused with an underscore.
  EXPECT_EQ(command_key("core:window", "set_size"), "plugin:window|set_size");
  EXPECT_EQ(command_key("store", "get"), "plugin:store|get");
}

TEST(Permissions, DenyListsWinAndSetsResolveInOrder) {
  // Listing a command is enough for its allow- and deny- permissions to exist; "allow-read" is
  // defined nowhere else in this text. The default of notes goes through the set "all", so two
  // levels have to be resolved.
  const ManifestMap m = parse_manifests(R"({
    "notes": {"commands": ["read", "write"],
              "sets": {"all": {"members": ["allow-read", "allow-write"]}},
              "default": ["all"]},
    "core:thing": {"permissions": {"allow-both": {"allow": ["a", "b"]}},
                   "default": ["allow-both"]}
  })");
  Capability cap;
  cap.identifier = "c";
  cap.windows = {"w-*"};
  cap.permissions = {"notes:default", "notes:deny-write", "core:thing:default"};
  const PermissionAuthority auth(m, resolve_capability(cap, m));
  const auto& t = auth.table();
  // read and write from notes plus a and b from thing make four. The denied write stays among the
  // allowed keys and is listed in denied as well.
  EXPECT_EQ(t.allowed.size(), 4u);
  EXPECT_EQ(t.denied.size(), 1u);
  EXPECT_EQ(auth.refusal("plugin:notes|read", "w-1", "x", PageOrigin::app()), std::nullopt);
  // write is in both lists and is refused, so a denial must outrank a grant.
  EXPECT_TRUE(auth.refusal("plugin:notes|write", "w-1", "x", PageOrigin::app()));
  EXPECT_EQ(auth.refusal("plugin:thing|b", "w-2", "x", PageOrigin::app()), std::nullopt);
  // "v-2" does not match the capability's pattern "w-*", so the same command that runs in "w-2" is
  // refused here.
  EXPECT_TRUE(auth.refusal("plugin:thing|b", "v-2", "x", PageOrigin::app()));

  // In order: an unknown command, an unknown manifest, an identifier without a permission, and an
  // unknown name in a known manifest.
  for (const char* bad : {"notes:allow-delete", "paper:default", "notes", "core:thing:nothing"}) {
    cap.permissions = {bad};
    EXPECT_THROW(resolve_capability(cap, m), ConfigError) << bad;
  }
  // The permissions are made valid again so that the unclosed bracket in the window pattern is the
  // sole cause of the error.
  cap.permissions = {"notes:default"};
  cap.windows = {"[main"};
  EXPECT_THROW(resolve_capability(cap, m), ConfigError);
  EXPECT_THROW(parse_manifests(R"({"x": {"comands": []}})"), ConfigError);
  EXPECT_THROW(parse_capability(R"({"identifier": "x"})"), ConfigError);
}

TEST(LabelGlob, Patterns) {
  // A pattern must cover the whole text and respects letter case; "*" also matches nothing at all.
  // For "a*b*c" and "abxbc" the first star takes nothing and the second takes "xb". An unclosed
  // bracket matches nothing, not even its own spelling.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true},     {"main", "main2", false},  {"main", "Main", false},
      {"main*", "main2", true},   {"*", "", true},           {"m?in", "main", true},
      {"m?in", "min", false},     {"[mn]ain", "nain", true}, {"[!m]ain", "main", false},
      {"[a-c]x", "bx", true},     {"[a-c]x", "dx", false},   {"\\*", "*", true},
      {"\\*", "a", false},        {"*-*", "a-b-c", true},    {"a*b*c", "abxbc", true},
      {"a*b*c", "abxb", false},   {"[main", "[main", false}, {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern;
  EXPECT_FALSE(glob_valid("[main"));
  EXPECT_FALSE(glob_valid("main\\"));
  // A "]" directly after the opening bracket is a member of the set, so this pattern is complete
  // and stands for "]x".
  EXPECT_TRUE(glob_valid("[]]x"));
}

}  // namespace
