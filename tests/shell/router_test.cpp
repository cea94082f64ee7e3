/*
 * Sends page commands through a CommandRouter built on a fake application and checks both the
 * answers and the side effects. The fixture registers the plugins and the application's handler,
 * then sets the plugins up. After that, send() dispatches one command and returns the responder
 * holding its value or error. Tests read that answer as soon as dispatch returns, so the commands
 * used here must answer synchronously. What the commands did is read from the shared FakeApp,
 * which records window calls, scripts, the exit code and a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_app.h"
#include "main/commands.h"
#include "shell/command_router.h"
#include "shell/event_bus.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/process_plugin.h"
#include "shell/plugins/shell_open_plugin.h"
#include "shell/plugins/store_plugin.h"
#include "shell/plugins/updater_plugin.h"
#include "shell/plugins/window_plugin.h"

using namespace tavlin;
using tavlin::test::FakeApp;
using tavlin::test::invocation;
using tavlin::test::RecordingResponder;

namespace {

class Router : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's store
    // folder.
    folder_ = std::filesystem::temp_directory_path() / ("tavlin-router-" + std::to_string(::getpid()));
    router_ = std::make_unique<shell::CommandRouter>(app_.context().authority);
    router_->add_plugin(std::make_unique<shell::EventPlugin>());
    router_->add_plugin(std::make_unique<shell::WindowPlugin>());
    router_->add_plugin(std::make_unique<shell::ShellOpenPlugin>());
    router_->add_plugin(std::make_unique<shell::StorePlugin>(folder_));
    router_->add_plugin(std::make_unique<shell::UpdaterPlugin>());
    router_->add_plugin(std::make_unique<shell::ProcessPlugin>());
    router_->set_app_handler(app::handle_invoke);
    // Setup covers the plugins added so far, so it comes after the add_plugin calls. A failed
    // assertion here makes the test body be skipped, while TearDown still runs.
    ASSERT_TRUE(router_->setup_plugins(app_, app_.config()));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The defaults stand for the application's own page in window "main", so a test names a window
  // or origin only when that is what it checks. The responder is shared because the test reads it
  // after dispatch.
  std::shared_ptr<RecordingResponder> send(const std::string& cmd, JsonValue args = JsonValue::object(),
                                           const std::string& window = "main",
                                           config::PageOrigin origin = config::PageOrigin::app()) {
    auto r = std::make_shared<RecordingResponder>();
    router_->dispatch(app_, invocation(cmd, std::move(args)), window, window, origin, r);
    return r;
  }

  // Members are destroyed in reverse order, so the router and its plugins go before the
  // application they were set up with.
  FakeApp app_;
  std::filesystem::path folder_;
  std::unique_ptr<shell::CommandRouter> router_;
};

TEST_F(Router, RefusedCommandsGetTheAclTextAndRunNothing) {
  // Besides ungranted window commands, the list has a plugin name without a command and plugins
  // the fixture never registers. These too get the ACL text rather than "not found".
  for (const char* cmd : {"plugin:window|close", "plugin:window|minimize", "plugin:store",
                          "plugin:fs|read_text_file", "plugin:os|platform", "plugin:dialog|save"}) {
    auto r = send(cmd);
    EXPECT_EQ(r->error, "Command " + std::string(cmd) + " not allowed by ACL");
  }
  // "main2" begins with "main", so a permission check that compared only prefixes would let this
  // through.
  auto wrong_window = send("plugin:window|set_size", {{"width", 10}, {"height", 10}}, "main2");
  EXPECT_EQ(wrong_window->error, "Command plugin:window|set_size not allowed by ACL");
  // The window label is right here and only the origin differs, which shows that the application's
  // own commands are bound to an origin too.
  auto remote = send("call_backend", {{"fdata", "{}"}}, "main",
                     config::PageOrigin::remote("https://example.com/"));
  EXPECT_EQ(remote->error, "Command call_backend not allowed by ACL");
  EXPECT_TRUE(app_.main_window.calls.empty());
}

TEST_F(Router, UnknownButPermittedNamesAreNotFound) {
  // A name without the "plugin:" prefix is not refused by the ACL, so the answer is "not found".
  EXPECT_EQ(send("nope")->error, "Command nope not found");
  // Sent without arguments, the command may well fail; the only thing ruled out is the "not found"
  // answer.
  EXPECT_EQ(send("call_backend")->error.value_or("").find("not found"), std::string::npos);
}

// Walks the permission table itself, so a command granted later without a handler fails here with
// no change to the test.
TEST_F(Router, EveryGrantedCommandHasAHandler) {
  // dialog|open and updater|check need a display or the network; see the window test.
  for (const auto& [key, grants] : app_.context().authority.table().allowed) {
    if (key == "plugin:dialog|open" || key == "plugin:updater|check") continue;
    // No arguments are sent, so complaints about missing ones are expected and pass; just the two
    // texts below count as failures.
    auto r = send(key);
    const std::string err = r->error.value_or("");
    EXPECT_EQ(err.find("not found"), std::string::npos) << key << ": " << err;
    EXPECT_EQ(err.find("not allowed"), std::string::npos) << key << ": " << err;
  }
  // The fixture is new for this test, so the restart flag can only come from a command sent in the
  // loop.
  EXPECT_EQ(app_.exit_code, 0);
  EXPECT_TRUE(app_.restarted);
}

TEST_F(Router, WindowCommandsCheckTheirArguments) {
  EXPECT_TRUE(send("plugin:window|set_size", {{"width", 620}, {"height", 240}})->value);
  EXPECT_TRUE(send("plugin:window|center")->value);
  EXPECT_TRUE(send("plugin:window|set_position", {{"x", 5}, {"y", 7}})->value);
  // The limits take their numbers inside a "size" object, unlike set_size, and a null size lifts
  // the limit, recorded as "max none".
  EXPECT_TRUE(send("plugin:window|set_min_size", {{"size", {{"width", 300}, {"height", 200}}}})->value);
  EXPECT_TRUE(send("plugin:window|set_max_size", {{"size", nullptr}})->value);
  EXPECT_TRUE(send("plugin:window|restore_size")->value);
  EXPECT_EQ(app_.main_window.calls, (std::vector<std::string>{"size 620x240", "center", "position 5,7",
                                                              "min 300x200", "max none", "restore size"}));
  // Cleared so that the empty list checked below proves the bad arguments were stopped before
  // reaching the window.
  app_.main_window.calls.clear();
  // In turn: a zero, a negative, a number given as text, a huge value and a missing width.
  for (JsonValue bad : {JsonValue{{"width", 0}, {"height", 5}}, JsonValue{{"width", -1}, {"height", 5}},
                        JsonValue{{"width", "5"}, {"height", 5}}, JsonValue{{"width", 1e9}, {"height", 5}},
                        JsonValue{{"height", 5}}})
    EXPECT_TRUE(send("plugin:window|set_size", bad)->error) << bad.dump();
  EXPECT_TRUE(send("plugin:window|set_position", {{"x", 1}})->error);
  EXPECT_TRUE(app_.main_window.calls.empty());
  app_.has_window = false;
  EXPECT_TRUE(send("plugin:window|center")->error);
}

TEST_F(Router, EventsReachListenersUntilTheyUnlisten) {
  // 7 is the page's callback number and comes back as the first argument of runCallback. The
  // answer to listen is a separate id, needed to unlisten.
  auto listen = send("plugin:event|listen", {{"event", "open-manual"}, {"handler", 7}});
  ASSERT_TRUE(listen->value) << listen->error.value_or("");
  const uint64_t id = listen->json().get<uint64_t>();
  app_.emit("open-manual", nullptr);
  ASSERT_EQ(app_.scripts.size(), 1u);
  EXPECT_EQ(app_.scripts[0], "window.__TAVLIN_INTERNALS__&&window.__TAVLIN_INTERNALS__.runCallback(7,"
                             "{\"event\":\"open-manual\",\"id\":" + std::to_string(id) +
                                 ",\"payload\":null});");
  EXPECT_TRUE(send("plugin:event|emit", {{"event", "open-manual"}, {"payload", "caf\xc3\xa9"}})->value);
  ASSERT_EQ(app_.scripts.size(), 2u);
  EXPECT_NE(app_.scripts[1].find("\"payload\":\"caf\\u00e9\""), std::string::npos) << app_.scripts[1];
  EXPECT_TRUE(send("plugin:event|unlisten", {{"event", "open-manual"}, {"eventId", id}})->value);
  app_.emit("open-manual", nullptr);
  EXPECT_EQ(app_.scripts.size(), 2u);
  for (const char* bad : {"", "a b", "x;alert(1)", "\"q\""})
    EXPECT_TRUE(send("plugin:event|listen", {{"event", bad}, {"handler", 1}})->error) << bad;
  // The name has none of the characters refused above, so this case is about the negative callback
  // number.
  EXPECT_TRUE(send("plugin:event|listen", {{"event", "x"}, {"handler", -1}})->error);
}

TEST_F(Router, ShellOpenFollowsThePattern) {
  // The cast is unchecked and relies on the name "shell" belonging to a ShellOpenPlugin; the
  // router keeps ownership.
  auto* shell_plugin = static_cast<shell::ShellOpenPlugin*>(router_->plugin("shell"));
  ASSERT_TRUE(shell_plugin);
  EXPECT_EQ(shell_plugin->pattern(), ".*");
  // No refusal means the target may be opened. "x\ny" matters because a regex dot normally stops
  // at a line break, yet ".*" has to accept it.
  for (const char* target : {"https://example.com/contact", "/home/me/out", "mailto:a@b.c", "x\ny"})
    EXPECT_EQ(shell_plugin->refusal(target), std::nullopt) << target;
  EXPECT_TRUE(send("plugin:shell|open", JsonValue::object())->error);

  // A plugin outside the router, set up again with each configuration: without "open" it refuses a
  // link, with true it accepts links but not file paths, and an unclosed group makes setup fail.
  shell::ShellOpenPlugin off;
  const JsonValue none = JsonValue::object();
  ASSERT_TRUE(off.setup(app_, &none));
  EXPECT_EQ(off.refusal("https://example.com"), "Not allowed to open path https://example.com");
  const JsonValue links = {{"open", true}};
  ASSERT_TRUE(off.setup(app_, &links));
  EXPECT_EQ(off.refusal("https://example.com/x"), std::nullopt);
  EXPECT_TRUE(off.refusal("/etc/passwd"));
  const JsonValue broken = {{"open", "("}};
  EXPECT_FALSE(off.setup(app_, &broken));

  // A target that already has a scheme stays as it is, space included, while an absolute path
  // becomes a file URI with the space encoded as %20.
  EXPECT_EQ(shell::open_target_uri("https://example.com/a b").value(), "https://example.com/a b");
  EXPECT_EQ(shell::open_target_uri("/tmp/a b").value(), "file:///tmp/a%20b");
  EXPECT_FALSE(shell::open_target_uri(""));
}

}  // namespace
