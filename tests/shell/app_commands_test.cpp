/*
 * Drives the application's handlers against a FakeApp: choosing a project path from arguments or
 * opened URLs, answering page commands, building and handling the menu, and reacting to run
 * events. ready_app runs setup_app on a fresh fake, and invoke sends a command and pumps the main
 * context until the responder holds an answer. Startup and OpenFiles events leave a waiting
 * project path that take_pending_tvl hands out and clears. Backend requests run on the queue's
 * worker, so their answers show up only while the main context is pumped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fake_app.h"
#include "main/app_state.h"
#include "main/commands.h"
#include "main/menu.h"
#include "main/run_events.h"
#include "main/startup.h"

using namespace tavlin;
using namespace tavlin::app;
using tavlin::test::FakeApp;
using tavlin::test::Gate;
using tavlin::test::invocation;
using tavlin::test::pump_until;
using tavlin::test::RecordingResponder;

namespace {

struct Answer {
  bool handled;
  std::shared_ptr<RecordingResponder> reply;
};

// Runs a command and waits for its answer (call_backend answers from the queue).
Answer invoke(FakeApp& app, shell::Invocation inv) {
  // Shared ownership lets the handler keep the responder until a later turn of the main loop.
  auto reply = std::make_shared<RecordingResponder>();
  const bool handled = handle_invoke(app, inv, reply);
  if (handled) {
    EXPECT_TRUE(pump_until([&] { return reply->answered(); })) << inv.command;
  }
  return {handled, reply};
}

// Builds a fresh app on each call and keeps it in a static, so at most one app made here is alive
// and the reference from an earlier call dangles after the next one. The old app is deleted first,
// which stops its queue before the new one starts.
FakeApp& ready_app(std::vector<std::string> args = {"tavlin"}) {
  static FakeApp* app = nullptr;
  delete app;
  app = new FakeApp();
  EXPECT_TRUE(setup_app(*app, args));
  return *app;
}

// The program name is skipped even when it ends in .tvl, and the first argument with that
// extension wins, in any letter case. Something must stand before the dot in the last path
// component: dir/.tvl is refused, while ..tvl passes with a single dot as its stem. A trailing
// slash does not hide the extension, and a byte that is not valid UTF-8, such as E9 here, becomes
// the replacement character EF BF BD.
TEST(StartupPath, FirstProjectArgumentAfterTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> pending;
  } cases[] = {
      {{"tavlin", "a.csv", "Report.TVL"}, "Report.TVL"},
      {{"tavlin", "one.tvl", "two.tvl"}, "one.tvl"},
      {{"tavlin", "archive.tvl.bak"}, std::nullopt},
      {{"tavlin", ".tvl"}, std::nullopt},
      {{"tavlin", "dir/.tvl"}, std::nullopt},
      {{"tavlin", "/home/me/projects"}, std::nullopt},
      {{"tavlin", "x.tv"}, std::nullopt},
      {{"tavlin", "x.tvlx"}, std::nullopt},
      {{"tavlin", "a.b/c.tVl"}, "a.b/c.tVl"},
      {{"tavlin", "..tvl"}, "..tvl"},
      {{"tavlin", "dir.tvl/"}, "dir.tvl/"},
      {{"tavlin", "caf\xE9.tvl"}, "caf\xEF\xBF\xBD.tvl"},
      {{"/opt/app.tvl"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(startup_tvl_path(c.args), c.pending) << c.args.size();
}

// URLs that are malformed, have another scheme, name a remote host or lack the extension are
// passed over until one fits. An absent host and localhost both count as local. Percent escapes
// are decoded, so %20 gives a space and %FF, which is not valid UTF-8, gives the replacement
// character.
TEST(OpenedPath, FirstLocalProjectUrl) {
  struct Case {
    std::vector<std::string> urls;
    std::optional<std::string> path;
  } cases[] = {
      {{"file:///data/a.csv", "file:///data/B.TVL"}, "/data/B.TVL"},
      {{"file://localhost/Users/me/My%20Project.tvl"}, "/Users/me/My Project.tvl"},
      {{"file://server/share/x.tvl"}, std::nullopt},
      {{"file:///x.tvl.zip"}, std::nullopt},
      {{"mailto:me@example.com", "https://example.com/x.tvl"}, std::nullopt},
      {{"file:///a/%FF.tvl"}, "/a/\xEF\xBF\xBD.tvl"},
      {{"not a url", "file:///ok.tvl", "file:///second.tvl"}, "/ok.tvl"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(opened_tvl_path(c.urls), c.path) << c.urls.size();
}

TEST(Commands, CallBackendRoundTripsThroughTheProcessor) {
  FakeApp& app = ready_app();
  const auto dir = std::filesystem::temp_directory_path() / "tavlin-shell-commands";
  std::filesystem::create_directories(dir);
  const auto csv = dir / "people.csv";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the backend reads it.
  std::ofstream(csv) << "name,age\nAda,36\nAlan,41\n";

  // Two requests in a row: the second sees the file the first loaded.
  JsonValue load = {{"master_file", csv.string()}};
  auto a = invoke(app, invocation("call_backend", {{"fdata", load.dump()}}));
  ASSERT_TRUE(a.handled);
  ASSERT_TRUE(a.reply->value) << a.reply->error.value_or("");
  // The answer is encoded twice: json() parses the outer text into a string, and that string is
  // parsed again to reach the reply object.
  const JsonValue reply = JsonValue::parse(a.reply->json().get<std::string>());
  EXPECT_EQ(reply["status"], "ok") << reply.dump();
  EXPECT_EQ(reply["columns"], JsonValue::array({"name", "age"}));

  auto b = invoke(app, invocation("call_backend", {{"fdata", R"({"reset_master": true})"}}));
  EXPECT_EQ(JsonValue::parse(b.reply->json().get<std::string>())["status"], "ok");

  // The empty text is the processor's JSON parse failure, not a shell error.
  auto c = invoke(app, invocation("call_backend", {{"fdata", ""}}));
  const JsonValue failure = JsonValue::parse(c.reply->json().get<std::string>());
  EXPECT_EQ(failure["status"], "500");
  EXPECT_EQ(failure["message"].get<std::string>().rfind("JSON parse error", 0), 0u);
  std::filesystem::remove_all(dir);
}

TEST(Commands, RequestsSentWithoutWaitingAreAnsweredInOrderOnTheMainThread) {
  FakeApp& app = ready_app();
  const auto dir = std::filesystem::temp_directory_path() / "tavlin-shell-order";
  std::filesystem::create_directories(dir);
  const auto csv = dir / "people.csv";
  std::ofstream(csv) << "name,age\nAda,36\n";

  // Answered in the order the answers arrive on the main thread.
  std::vector<std::string> order;
  class Noting : public shell::Responder {
   public:
    Noting(std::vector<std::string>& order, std::string name) : order_(order), name_(std::move(name)) {}
    JsonValue reply;

   protected:
    void send_value(const std::string& text) override {
      order_.push_back(name_);
      reply = JsonValue::parse(JsonValue::parse(text).get<std::string>());
    }
    void send_error(const std::string& message) override { order_.push_back(name_ + " " + message); }

   private:
    std::vector<std::string>& order_;
    std::string name_;
  };
  auto types_before = std::make_shared<Noting>(order, "types before");
  auto load = std::make_shared<Noting>(order, "load");
  auto types_after = std::make_shared<Noting>(order, "types after");
  const JsonValue types = {{"get_col_types", true}};
  // None of the three calls is followed by pumping, so all the requests are submitted before any
  // answer can be delivered.
  ASSERT_TRUE(handle_invoke(app, invocation("call_backend", {{"fdata", types.dump()}}), types_before));
  ASSERT_TRUE(handle_invoke(
      app, invocation("call_backend", {{"fdata", JsonValue{{"master_file", csv.string()}}.dump()}}), load));
  ASSERT_TRUE(handle_invoke(app, invocation("call_backend", {{"fdata", types.dump()}}), types_after));
  EXPECT_TRUE(order.empty()) << "answers come from the main loop, not from the call";
  ASSERT_TRUE(pump_until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"types before", "load", "types after"}));
  // Each request sees the state the one before it left.
  EXPECT_EQ(types_before->reply["message"], "No master file loaded");
  EXPECT_EQ(load->reply["status"], "ok");
  EXPECT_EQ(types_after->reply["status"], "ok") << types_after->reply.dump();
  std::filesystem::remove_all(dir);
}

// A known command with bad arguments still counts as handled and answers with an error that names
// fdata. A missing key, a number and null all end up the same way.
TEST(Commands, ArgumentErrorsAndUnknownNames) {
  FakeApp& app = ready_app();
  for (JsonValue args : {JsonValue::object(), JsonValue{{"fdata", 5}}, JsonValue{{"fdata", nullptr}},
                         JsonValue{{"data", "{}"}}}) {
    auto r = invoke(app, invocation("call_backend", args));
    EXPECT_TRUE(r.handled);
    EXPECT_FALSE(r.reply->value);
    ASSERT_TRUE(r.reply->error);
    EXPECT_NE(r.reply->error->find("fdata"), std::string::npos) << *r.reply->error;
  }
  for (const char* name : {"Call_backend", "call_backend ", "open_tvl", ""})
    EXPECT_FALSE(invoke(app, invocation(name)).handled) << name;
}

TEST(Commands, PendingProjectIsHandedOutOnce) {
  FakeApp& app = ready_app({"tavlin", "data.csv", "Work.Tvl"});
  auto first = invoke(app, invocation("take_pending_tvl"));
  EXPECT_EQ(first.reply->json(), "Work.Tvl");
  auto second = invoke(app, invocation("take_pending_tvl"));
  // The raw text is compared because json() gives null both for the text null and for a reply that
  // has no value.
  EXPECT_EQ(second.reply->value, "null");

  // The first app is deleted by this call, so app must not be used from here on.
  FakeApp& none = ready_app();
  EXPECT_EQ(invoke(none, invocation("take_pending_tvl")).reply->value, "null");
}

TEST(Menu, BarLayout) {
  FakeApp& app = ready_app();
  ASSERT_TRUE(app.menu);
  const shell::MenuBar& bar = *app.menu;
  ASSERT_EQ(bar.submenus.size(), 3u);
  EXPECT_EQ(bar.submenus[0].title, "Window");
  EXPECT_EQ(bar.submenus[1].title, "Legal");
  EXPECT_EQ(bar.submenus[2].title, "Help");
  using K = shell::MenuItem::Kind;
  std::vector<std::string> window_items;
  // Text items are reduced to their id, separators to a dash and other kinds to std, so the
  // comparison shows the layout at a glance.
  for (const auto& i : bar.submenus[0].items)
    window_items.push_back(i.kind == K::Text ? i.id : i.kind == K::Separator ? "-" : "std");
  EXPECT_EQ(window_items, (std::vector<std::string>{"minimize", "maximize", "fullscreen", "-", "std",
                                                    "std", "-", "std", "std", "std", "-", "std", "-",
                                                    "std"}));
  EXPECT_EQ(bar.submenus[1].items, (std::vector<shell::MenuItem>{
                                       shell::MenuItem::text("legal", "Open Source Notices"),
                                       shell::MenuItem::text("eula", "EULA")}));
  EXPECT_EQ(bar.submenus[2].items,
            std::vector<shell::MenuItem>{shell::MenuItem::text("manual", "Manual")});
  // The reduced list cannot tell standard items apart, so Quit in the last place is checked on its
  // own.
  EXPECT_EQ(bar.submenus[0].items.back(), shell::MenuItem::standard(shell::PredefinedItem::Quit));
}

// The toggles depend on the window's present state, so two presses give maximize and then
// unmaximize. No setup_app is needed for these handlers.
TEST(Menu, WindowItemsToggleAndDocumentsEmitOnce) {
  FakeApp app;
  handle_menu_event(app, "maximize");
  handle_menu_event(app, "maximize");
  handle_menu_event(app, "fullscreen");
  handle_menu_event(app, "fullscreen");
  handle_menu_event(app, "minimize");
  EXPECT_EQ(app.main_window.calls,
            (std::vector<std::string>{"maximize", "unmaximize", "fullscreen on", "fullscreen off",
                                      "minimize"}));
  app.main_window.calls.clear();
  // With the state unknown, the handler takes the window as neither maximized nor fullscreen.
  // Setting maximized to true proves it: a state that could be read would have led to unmaximize.
  app.main_window.queries_fail = true;
  app.main_window.maximized = true;
  handle_menu_event(app, "maximize");
  handle_menu_event(app, "fullscreen");
  EXPECT_EQ(app.main_window.calls, (std::vector<std::string>{"maximize", "fullscreen on"}));

  for (const auto& [id, event] : {std::pair{"manual", "open-manual"}, std::pair{"legal", "open-legal"},
                                  std::pair{"eula", "open-eula"}}) {
    app.emitted.clear();
    app.main_window.calls.clear();
    handle_menu_event(app, id);
    ASSERT_EQ(app.emitted.size(), 1u) << id;
    EXPECT_EQ(app.emitted[0].event, event);
    EXPECT_TRUE(app.emitted[0].payload.is_null());
    EXPECT_TRUE(app.main_window.calls.empty()) << "documents neither show nor focus";
  }
  app.emitted.clear();
  handle_menu_event(app, "unknown");
  handle_menu_event(app, "Manual");
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_TRUE(app.main_window.calls.empty());

  // window() now returns null and the handler emits nothing, unlike OpenFiles, which still
  // announces its file without a window.
  app.has_window = false;
  handle_menu_event(app, "manual");
  EXPECT_TRUE(app.emitted.empty()) << "without the window nothing happens";
}

TEST(RunEvents, OpenFilesStoresAnnouncesAndFocuses) {
  FakeApp& app = ready_app();
  // The CSV is skipped and the first project URL is used. The queue is idle, so the event and the
  // window calls have already happened when the call returns.
  handle_run_event(app, {shell::RunEvent::Kind::OpenFiles, {"file:///d/a.csv", "file:///d/b.TVL"}});
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "open-tvl-file");
  EXPECT_EQ(app.emitted[0].payload, "/d/b.TVL");
  EXPECT_EQ(app.main_window.calls, (std::vector<std::string>{"show", "focus"}));

  // A second event before the page asks replaces the waiting path.
  handle_run_event(app, {shell::RunEvent::Kind::OpenFiles, {"file:///d/c.tvl"}});
  EXPECT_EQ(invoke(app, invocation("take_pending_tvl")).reply->json(), "/d/c.tvl");

  app.emitted.clear();
  app.main_window.calls.clear();
  // Neither URL names a local project, so the whole event is ignored: nothing is emitted or stored
  // and the window is left alone.
  handle_run_event(app, {shell::RunEvent::Kind::OpenFiles, {"file://host/x.tvl", "file:///x.tvl.zip"}});
  handle_run_event(app, {shell::RunEvent::Kind::Ready, {"file:///y.tvl"}});
  handle_run_event(app, {shell::RunEvent::Kind::Exit, {}});
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_TRUE(app.main_window.calls.empty());
  EXPECT_EQ(invoke(app, invocation("take_pending_tvl")).reply->value, "null");

  // Without a window the path is still stored and announced, so it can be fetched later.
  app.has_window = false;
  handle_run_event(app, {shell::RunEvent::Kind::OpenFiles, {"file:///z.tvl"}});
  EXPECT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(invoke(app, invocation("take_pending_tvl")).reply->json(), "/z.tvl");
}

TEST(RunEvents, AFileOpenedWhileARequestRunsIsAnnouncedAfterItsAnswer) {
  FakeApp& app = ready_app();
  Gate gate;
  std::vector<std::string> order;
  // The gate holds the worker inside this job, so the queue is busy when the file is opened.
  app.requests().submit(gate.work("saved"), [&](Result<std::string> r) { order.push_back(r ? *r : r.error().message()); });
  handle_run_event(app, {shell::RunEvent::Kind::OpenFiles, {"file:///d/next.tvl"}});
  // The window comes to the front at once; the page hears of the file later.
  EXPECT_EQ(app.main_window.calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_TRUE(app.emitted.empty());
  // Answered while the worker is still held, so take_pending_tvl does not wait for the queue. The
  // null shows that the path is stored only when its turn comes, not when the event arrives.
  EXPECT_EQ(invoke(app, invocation("take_pending_tvl")).reply->value, "null");
  gate.open.set_value();
  ASSERT_TRUE(pump_until([&] { return !app.emitted.empty(); }));
  // The announcement stands behind the job in the queue, so the job's answer is already recorded
  // once the event is seen.
  EXPECT_EQ(order, std::vector<std::string>{"saved"});
  EXPECT_EQ(app.emitted[0].event, "open-tvl-file");
  EXPECT_EQ(invoke(app, invocation("take_pending_tvl")).reply->json(), "/d/next.tvl");
}

}  // namespace
