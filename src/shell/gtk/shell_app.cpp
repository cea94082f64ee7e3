// The GTK application: one GtkApplication, the configured windows (menu bar
// above a web view), the command router and the page event bus.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "config/asset_serve.h"
#include "shell/builder.h"
#include "shell/event_bus.h"
#include "shell/gtk/gtk_menu.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/web_view.h"
#include "shell/os_info.h"
#include "shell/request_queue.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/window_plugin.h"

namespace tavlin::shell {

namespace embedded {
std::string_view internals_script();  // js/internals.js, generated
}

namespace {

// 32 hex digits of four bits each, 128 random bits. The constructor draws one token per
// application object, and the page scripts and the web view options get the same one.
std::string random_token() {
  std::random_device rd;
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += kHex[rd() % 16];
  return out;
}

std::string replace_all(std::string s, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that contains the marker is not
  // replaced again. The marker must not be empty, or the loop would not end.
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
  return s;
}

// One object in three roles: App for the caller, AppHandle for plugins and handlers, WebViewHost
// for the web views. The order is constructor, init(), run(); inside run() the toolkit calls
// on_startup, then on_activate or on_open_files, and "shutdown" at the end. Callbacks and signal
// handlers hold its plain address, so it is kept behind a unique_ptr and not moved.
class GtkShellApp final : public App, public AppHandle, public WebViewHost {
 public:
  GtkShellApp(config::AppContext ctx, std::vector<std::unique_ptr<Plugin>> plugins, SetupHook setup,
              std::vector<MenuEventHandler> menu_handlers, AppCommandHandler invoke)
      : configuration_(std::move(ctx.configuration)),
        assets_(std::move(ctx.assets)),
        window_icon_(ctx.window_icon),
        package_(std::move(ctx.package)),
        global_scripts_(ctx.global_scripts),
        router_(std::move(ctx.authority)),
        events_([this](const std::string& script) { run_in_pages(script); }),
        setup_(std::move(setup)),
        menu_handlers_(std::move(menu_handlers)),
        token_(random_token()) {
    // The built-in plugins go in first, so they are set up first and win a lookup against a later
    // plugin of the same name.
    router_.add_plugin(std::make_unique<EventPlugin>());
    router_.add_plugin(std::make_unique<WindowPlugin>());
    for (auto& p : plugins) router_.add_plugin(std::move(p));
    router_.set_app_handler(std::move(invoke));
    menu_actions_.on_item = [this](const std::string& id) {
      for (auto& h : menu_handlers_) h(*this, id);
    };
    menu_actions_.on_predefined = [this](PredefinedItem item) { run_predefined(item); };
  }

  ~GtkShellApp() override {
    // No job may run while the windows and the state below are taken apart. After a normal run
    // "shutdown" has already stopped the queue, so this is a second stop.
    requests_.stop();
    // GTK holds the addresses of these map fields and would write to them after clear() has freed
    // the entries.
    for (auto& [label, w] : windows_)
      if (w.view) g_object_remove_weak_pointer(G_OBJECT(w.view), reinterpret_cast<gpointer*>(&w.view));
    windows_.clear();
    if (menu_model_) g_object_unref(menu_model_);
    if (app_) g_object_unref(app_);
  }

  static void on_open_files(GApplication*, GFile** files, gint n, gchar*, gpointer self) {
    RunEvent e{RunEvent::Kind::OpenFiles, {}};
    for (gint i = 0; i < n; ++i) {
      // The URI is a fresh string that the caller must free; the event keeps its own copy.
      gchar* uri = g_file_get_uri(files[i]);
      e.urls.emplace_back(uri);
      g_free(uri);
    }
    static_cast<GtkShellApp*>(self)->send_run_event(e);
  }

  Status init() {
    if (Status s = requests_.start(); !s) return s;
    // Plugins start before app_ exists, so their setup cannot use what needs the toolkit
    // application, such as set_menu or exit; the setup hook runs late enough for that. A failure
    // here ends init, and the destructor copes with the null app_.
    if (Status s = router_.setup_plugins(*this, configuration_); !s) return s;
    // Without the toolkit application id there is no single instance: every
    // start is its own process and gets its files on the command line.
    const bool unique = configuration_.application.gtk_application_id;
    // The open flag makes GApplication emit "open" for files instead of "activate". In the unique
    // case the identifier is what a second start uses to find the first.
    app_ = gtk_application_new(unique ? configuration_.identifier.c_str() : nullptr,
                               GApplicationFlags(G_APPLICATION_HANDLES_OPEN |
                                                 (unique ? 0 : G_APPLICATION_NON_UNIQUE)));
    if (!app_) return AppError("the toolkit application could not be created");
    g_signal_connect(app_, "startup", G_CALLBACK(+[](GApplication*, gpointer self) {
                       static_cast<GtkShellApp*>(self)->on_startup();
                     }),
                     this);
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                       static_cast<GtkShellApp*>(self)->on_activate();
                     }),
                     this);
    g_signal_connect(app_, "open",
                     G_CALLBACK(on_open_files),
                     this);
    // The loop has ended (quit, exit, the last window gone): a running request
    // finishes (a save is never left half-written) before the application ends.
    g_signal_connect(app_, "shutdown", G_CALLBACK(+[](GApplication*, gpointer self) {
                       auto* app = static_cast<GtkShellApp*>(self);
                       // The queue stops before the Exit event, so the handler runs when no
                       // request is working on the state any more.
                       app->requests_.stop();
                       app->send_run_event({RunEvent::Kind::Exit, {}});
                     }),
                     this);
    return ok_status();
  }

  // App
  int run(RunEventHandler on_run_event) override {
    run_handler_ = std::move(on_run_event);
    const char* prgname = g_get_prgname();
    // Only the program name is passed on, so GApplication sees no files or options in this start
    // and activates.
    char* argv[] = {const_cast<char*>(prgname ? prgname : "tavlin"), nullptr};
    const int status = g_application_run(G_APPLICATION(app_), 1, argv);
    // A code set by exit() or by a failed setup takes precedence over the loop's own status.
    return exit_code_ ? *exit_code_ : status;
  }
  AppHandle& handle() override { return *this; }
  bool restart_requested() const override { return restart_; }
  GtkApplication* gtk_application() override { return app_; }
  GtkWindow* gtk_window(std::string_view label) override {
    auto* w = find(label);
    return w ? w->handle->gtk() : nullptr;
  }
  WebKitWebView* web_view(std::string_view label) override {
    auto* w = find(label);
    return w ? w->view : nullptr;
  }

  // AppHandle
  Window* window(std::string_view label) override {
    auto* w = find(label);
    // The entry of a closed window stays in windows_, with its GTK pointer cleared, so the pointer
    // decides whether the window still exists.
    return w && w->handle->gtk() ? w->handle.get() : nullptr;
  }
  void emit(std::string_view event, const JsonValue& payload) override {
    events_.emit(event, payload);
  }
  EventBus& events() override { return events_; }
  StateRegistry& state() override { return state_; }
  RequestQueue& requests() override { return requests_; }
  const config::AppConfiguration& config() const override { return configuration_; }
  const config::PackageIdentity& package() const override { return package_; }
  void exit(int code) override {
    // Quitting only asks the loop to end; the code is kept for run() to return, and the Exit event
    // follows from "shutdown".
    exit_code_ = code;
    g_application_quit(G_APPLICATION(app_));
  }
  void restart() override {
    // Nothing is started here: the caller reads restart_requested() after run() has returned 0.
    restart_ = true;
    exit(0);
  }
  Status set_menu(const MenuBar& bar) override {
    // The actions are added on the first call only, while the model is rebuilt each time. Called
    // from the setup hook, this finds no windows yet; create_window attaches the menu bar then.
    install_menu_actions(app_, &menu_actions_);
    if (menu_model_) g_object_unref(menu_model_);
    menu_model_ = build_menu_model(bar);
    for (auto& [label, w] : windows_) attach_menubar(w);
    return ok_status();
  }

  // WebViewHost
  void on_command(WebKitWebView* view, const Invocation& inv, const config::PageOrigin& origin,
                  const ResponderPtr& reply) override {
    // Each window holds one view, so one label serves as both window and web view label in the
    // permission test. A view that is not in the map yields an empty label.
    const std::string label = label_of(view);
    router_.dispatch(*this, inv, label, label, origin, reply);
  }
  void on_page_committed(WebKitWebView*) override { events_.clear(); }
  void on_file_drop(WebKitWebView*, const std::vector<std::string>& paths, int x, int y) override {
    // The page hears of the drop after the answers of the requests before it.
    JsonValue drop{{"type", "drop"}, {"paths", paths}, {"position", {{"x", x}, {"y", y}}}};
    requests_.in_turn([this, drop = std::move(drop)] { emit("tavlin://drag-drop", drop); });
  }
  const config::AssetTable& asset_table() const override { return assets_.table(); }

 private:
  struct WindowParts {
    std::unique_ptr<GtkWindowHandle> handle;
    GtkWidget* box = nullptr;
    GtkWidget* menubar = nullptr;
    WebKitWebView* view = nullptr;
  };

  WindowParts* find(std::string_view label) {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : &it->second;
  }

  std::string label_of(WebKitWebView* view) const {
    for (const auto& [label, w] : windows_)
      if (w.view == view) return label;
    return {};
  }

  // The script goes to the page of every window. A closed window's view pointer has been cleared
  // and is passed over.
  void run_in_pages(const std::string& script) {
    for (auto& [label, w] : windows_)
      if (w.view)
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), gssize(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
  }

  void run_predefined(PredefinedItem item) {
    if (item == PredefinedItem::Quit) return g_application_quit(G_APPLICATION(app_));
    GtkWindow* active = gtk_application_get_active_window(app_);
    WebKitWebView* view = nullptr;
    for (auto& [label, w] : windows_)
      if (!active || w.handle->gtk() == active) view = w.view;
    if (!view) return;
    // Select All is the starting value, so its case needs no line in the switch. Quit has returned
    // above.
    const char* command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
    switch (item) {
      case PredefinedItem::Undo: command = WEBKIT_EDITING_COMMAND_UNDO; break;
      case PredefinedItem::Redo: command = WEBKIT_EDITING_COMMAND_REDO; break;
      case PredefinedItem::Cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
      case PredefinedItem::Copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
      case PredefinedItem::Paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
      default: break;
    }
    webkit_web_view_execute_editing_command(view, command);
  }

  void attach_menubar(WindowParts& w) {
    // The view pointer also tells whether the window still lives: box and menubar have no weak
    // pointer and must not be touched once the view is gone.
    if (!menu_model_ || !w.box || !w.view) return;
    if (w.menubar) gtk_widget_destroy(w.menubar);
    w.menubar = gtk_menu_bar_new_from_model(menu_model_);
    gtk_box_pack_start(GTK_BOX(w.box), w.menubar, FALSE, FALSE, 0);
    // Packing adds the bar behind the children already there; position 0 puts it above the page.
    gtk_box_reorder_child(GTK_BOX(w.box), w.menubar, 0);
    gtk_widget_show_all(w.menubar);
  }

  // The internals come first, so the configured global scripts can rely on them. The token and the
  // system information are filled in as text before the script reaches a page.
  std::vector<std::string> page_scripts() const {
    std::string internals = std::string(embedded::internals_script());
    internals = replace_all(internals, "@IPC_TOKEN@", token_);
    internals = replace_all(internals, "@OS_INFO@", os_info().dump());
    std::vector<std::string> scripts{internals};
    if (global_scripts_)
      for (std::string_view s : *global_scripts_) scripts.emplace_back(s);
    return scripts;
  }

  void create_window(const config::MainWindowConfig& cfg) {
    WindowParts parts;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(win);
    gtk_window_set_application(gw, app_);
    gtk_window_set_title(gw, cfg.title.c_str());
    if (window_icon_) {
      // The pixbuf uses the pixels in place instead of copying them, so window_icon_ must keep
      // them for as long as the icon is in use. A row is width * 4 bytes, four per RGBA pixel: 128
      // for an icon 32 wide.
      GdkPixbuf* icon = gdk_pixbuf_new_from_data(window_icon_->rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                 8, int(window_icon_->width), int(window_icon_->height),
                                                 int(window_icon_->width * 4), nullptr, nullptr);
      gtk_window_set_icon(gw, icon);
      g_object_unref(icon);
    }
    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), this);
    parts.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(win), parts.box);

    WebViewOptions options{&cfg, page_scripts(), token_};
    // The view comes before the handle, which measures the window's chrome against it.
    parts.view = create_web_view(this, options);
    gtk_box_pack_end(GTK_BOX(parts.box), GTK_WIDGET(parts.view), TRUE, TRUE, 0);
    parts.handle = std::make_unique<GtkWindowHandle>(cfg.label, gw, GTK_WIDGET(parts.view));
    auto& w = windows_[cfg.label] = std::move(parts);
    // Registered only after the move into the map, because GTK needs an address that stays: map
    // entries do not move, while parts.view ends with this function.
    g_object_add_weak_pointer(G_OBJECT(w.view), reinterpret_cast<gpointer*>(&w.view));
    attach_menubar(w);

    int menubar_h = 0;
    // The configured height is the page's, so the bar's natural height is added: 600 with a bar of
    // 25 opens at 625.
    if (w.menubar) gtk_widget_get_preferred_height(w.menubar, nullptr, &menubar_h);
    gtk_window_set_default_size(gw, int(cfg.width), int(cfg.height) + menubar_h);
    gtk_window_set_resizable(gw, cfg.resizable);
    gtk_window_set_deletable(gw, cfg.closable);
    gtk_window_set_decorated(gw, cfg.decorations);
    gtk_window_set_keep_above(gw, cfg.always_on_top);
    gtk_window_set_keep_below(gw, cfg.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gw, cfg.skip_taskbar);
    gtk_window_set_accept_focus(gw, cfg.focusable);
    if (cfg.visible_on_all_workspaces) gtk_window_stick(gw);
    if (cfg.min_width || cfg.max_width || cfg.min_height || cfg.max_height) {
      // A missing half of a limit gets a value that does not bind: a min_width of 400 alone
      // becomes 400x0, a max_width of 900 alone 900x100000. The menu bar is attached by now, so
      // its height is counted in.
      if (cfg.min_width || cfg.min_height)
        (void)w.handle->set_min_size(std::make_pair(cfg.min_width.value_or(0), cfg.min_height.value_or(0)));
      if (cfg.max_width || cfg.max_height)
        (void)w.handle->set_max_size(std::make_pair(cfg.max_width.value_or(1e5), cfg.max_height.value_or(1e5)));
    }
    // A position needs both coordinates; with only one of them the centre setting decides.
    if (cfg.x && cfg.y)
      gtk_window_move(gw, int(*cfg.x), int(*cfg.y));
    else if (cfg.center)
      gtk_window_set_position(gw, GTK_WIN_POS_CENTER);
    // The setting belongs to the whole process, so with several windows the last one that names a
    // theme decides for all.
    if (cfg.theme)
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                   *cfg.theme == "dark", nullptr);

    // Transparent only where a compositor can show what lies behind.
    GdkScreen* screen = gtk_widget_get_screen(win);
    if (cfg.transparent && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen)) {
      // The visual has to be set before the window is realized, which showing it below would do.
      gtk_widget_set_visual(win, gdk_screen_get_rgba_visual(screen));
      gtk_widget_set_app_paintable(win, TRUE);
      const GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(w.view, &clear);
    } else if (cfg.background_color) {
      const auto& c = *cfg.background_color;
      // GDK wants 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
      const GdkRGBA color{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
      webkit_web_view_set_background_color(w.view, &color);
    }

    if (cfg.maximized) gtk_window_maximize(gw);
    if (cfg.fullscreen) gtk_window_fullscreen(gw);
    // An external address is used as it stands. "index.html" becomes the bare root, and a value
    // such as "settings.html" is put behind the root.
    const std::string url = cfg.url.external ? cfg.url.value
                            : cfg.url.value == "index.html"
                                ? std::string(config::kAppRootUrl)
                                : std::string(config::kAppRootUrl) + cfg.url.value;
    webkit_web_view_load_uri(w.view, url.c_str());
    if (cfg.visible) {
      gtk_widget_show_all(win);
      if (cfg.focus) gtk_window_present(gw);
    }
  }

  // Closing the window while a request runs: the window goes at once, its
  // page stays until the running request is answered (a save is never left
  // half-written), the requests behind it are refused, and then the window is
  // destroyed, which ends the application.
  static gboolean on_delete(GtkWidget* win, GdkEvent*, gpointer self) {
    auto* app = static_cast<GtkShellApp*>(self);
    // FALSE lets GTK destroy the window in the usual way.
    if (!app->requests_.busy()) return FALSE;
    gtk_widget_hide(win);
    // The callback shares this reference, so the widget is still valid when the queue gets to it,
    // and the reference goes with the callback's last copy.
    std::shared_ptr<GtkWidget> held(GTK_WIDGET(g_object_ref(win)), [](GtkWidget* w) { g_object_unref(w); });
    app->requests_.close_then([held] { gtk_widget_destroy(held.get()); });
    return TRUE;
  }

  void on_startup() {
    if (setup_) {
      // The hook runs before the windows are made, so a menu or state it sets up is there when the
      // first page loads.
      Status s = setup_(*this);
      if (!s) {
        std::fprintf(stderr, "tavlin: the application's setup failed: %s\n", s.error().message().c_str());
        // run() returns this 1. With started_ false, a following activation does nothing and
        // neither Ready nor Exit is sent.
        exit_code_ = 1;
        started_ = false;
        g_application_quit(G_APPLICATION(app_));
        return;
      }
    }
    // The application lives while its windows do.
    for (const auto& cfg : configuration_.application.windows)
      if (cfg.create) create_window(cfg);
    // Set before Ready is sent, since send_run_event drops events while it is false.
    started_ = true;
    send_run_event({RunEvent::Kind::Ready, {}});
  }

  void on_activate() {
    if (!started_) return;
    // Starting an application that runs as a single instance again lands here and brings the
    // existing window to the front.
    if (auto* w = find("main"); w && w->handle->gtk()) gtk_window_present(w->handle->gtk());
  }

  void send_run_event(const RunEvent& e) {
    if (run_handler_ && started_) run_handler_(*this, e);
  }

  config::AppConfiguration configuration_;
  config::AssetProvider assets_;
  // Also the pixel store behind the window icons.
  std::optional<config::IconImage> window_icon_;
  config::PackageIdentity package_;
  std::optional<std::span<const std::string_view>> global_scripts_;
  CommandRouter router_;
  EventBus events_;
  StateRegistry state_;
  SetupHook setup_;
  std::vector<MenuEventHandler> menu_handlers_;
  MenuActions menu_actions_;
  RunEventHandler run_handler_;
  std::string token_;
  GtkApplication* app_ = nullptr;
  GMenuModel* menu_model_ = nullptr;
  std::map<std::string, WindowParts> windows_;
  // Empty until exit() or a failed setup, in which case the loop's status is returned.
  std::optional<int> exit_code_;
  bool restart_ = false;
  bool started_ = false;
  // Last, so that it stops before the state its jobs use goes away.
  RequestQueue requests_;
};

}  // namespace

Result<std::unique_ptr<App>> Builder::build(config::AppContext context) {
  // The members are moved out, so a builder serves for one build. If init fails, the half-started
  // application is destroyed here and only the error goes back.
  auto app = std::make_unique<GtkShellApp>(std::move(context), std::move(plugins_), std::move(setup_),
                                           std::move(menu_handlers_), std::move(invoke_));
  if (Status s = app->init(); !s) return s.error();
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace tavlin::shell
