/*
 * Builds a WebKitGTK view and routes its signals to a WebViewHost. Requests for the application
 * scheme are answered from the host's asset table, script messages become commands tagged with a
 * page origin, and navigation, commits and drops are filtered or passed on. The signal callbacks
 * that need state share one ViewData, which the view owns and frees. The host is held only as a
 * raw pointer, so it must outlive the views and their contexts.
 */
#include "shell/gtk/web_view.h"

#include <libsoup/soup.h>

#include <memory>

#include "config/asset_serve.h"
#include "config/url.h"

namespace tavlin::shell {
namespace {

// Per view: where commands go, the page's secret and the files being dragged.
struct ViewData {
  WebViewHost* host = nullptr;
  // Null until create_web_view has built the view, because the message handler is connected first;
  // on_message checks for that.
  WebKitWebView* view = nullptr;
  std::string token;
  // Filled by on_drag_data and emptied by on_drop_hook, which reports the drop.
  std::vector<std::string> drag_uris;
};

// Holds its own references to the reply and the script context, so the host may answer long after
// on_message has returned.
class WebKitResponder : public Responder {
 public:
  WebKitResponder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~WebKitResponder() override {
    // Has to run here, not in the base destructor, where the send_error override no longer exists,
    // and before reply_ is released.
    reject_if_unanswered();
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

 protected:
  void send_value(const std::string& json_text) override {
    GBytes* bytes = g_bytes_new(json_text.data(), json_text.size());
    // The page gets a JavaScript string holding JSON, not an object, and has to parse it itself.
    JSCValue* v = jsc_value_new_string_from_bytes(context_, bytes);
    webkit_script_message_reply_return_value(reply_, v);
    g_object_unref(v);
    g_bytes_unref(bytes);
  }
  void send_error(const std::string& message) override {
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* host = static_cast<WebViewHost*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Lives on the heap because the GBytes below lends out its body without copying; the free
  // function deletes it once the last reference to those bytes is gone.
  auto* r = new config::AssetResponse(config::serve_asset(host->asset_table(), uri ? uri : ""));
  GBytes* bytes = g_bytes_new_with_free_func(r->body.data(), r->body.size(), [](gpointer p) {
    delete static_cast<config::AssetResponse*>(p);
  }, r);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, guint(r->status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r->content_type.c_str());
  // fetch() sees headers only when they are set explicitly.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r->content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", r->allow_origin.c_str());
  // Takes ownership of the headers, which is why they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Returning TRUE tells WebKit that the reply is taken care of, even if it comes later. Malformed
// messages are rejected at once; otherwise the host shares the responder, and dropping the last
// share unanswered rejects the call.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* vd = static_cast<ViewData*>(data);
  auto responder = std::make_shared<WebKitResponder>(reply, jsc_value_get_context(value));
  gchar* json = jsc_value_to_json(value, 0);
  // A value with no JSON form gives null, which is read as empty text and so rejected as
  // malformed.
  auto message = read_ipc_message(json ? json : "", vd->token);
  g_free(json);
  if (!message) {
    responder->reject(message.error().message());
    return TRUE;
  }
  const char* uri = vd->view ? webkit_web_view_get_uri(vd->view) : nullptr;
  const std::string page = uri ? uri : "";
  // Both the token and the view's address must match to count as the application. A command that
  // fails either test is still delivered, but with a remote origin.
  const config::PageOrigin origin = message->token_ok && is_own_origin(page)
                                        ? config::PageOrigin::app()
                                        : config::PageOrigin::remote(page);
  vd->host->on_command(vd->view, message->invocation, origin, responder);
  return TRUE;
}

bool navigation_allowed(std::string_view uri) {
  return is_own_origin(uri) || uri.substr(0, 6) == "about:";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Only these two decision types are navigation decisions, so the cast below depends on this
  // test. FALSE leaves the choice to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Dropped files make WebKit navigate to file://; other origins never load here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !uri || !navigation_allowed(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Other load phases are ignored; at the commit the new document has replaced the old one.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<ViewData*>(data)->host->on_page_committed(view);
}

void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint,
                  guint, gpointer data) {
  auto* vd = static_cast<ViewData*>(data);
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (!uris) return;
  // Data can arrive more than once, so a new URI list replaces the last one instead of adding to
  // it.
  vd->drag_uris.clear();
  for (gchar** u = uris; *u; ++u) vd->drag_uris.emplace_back(*u);
  g_strfreev(uris);
}

// Runs whatever WebKit's own drop handler returns.
gboolean on_drop_hook(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
  // The values are the widget, the drag context, x, y and the time, so the position sits at
  // indexes 2 and 3. Every path returns TRUE, since FALSE would remove the hook for all views.
  if (n < 4) return TRUE;
  GObject* widget = G_OBJECT(g_value_get_object(&params[0]));
  // The hook sees drops on every GTK widget; those without this data are not views made here.
  auto* vd = static_cast<ViewData*>(g_object_get_data(widget, "tavlin-view-data"));
  if (!vd || vd->drag_uris.empty()) return TRUE;
  const std::vector<std::string> paths = dropped_paths(vd->drag_uris);
  // Emptied before the host is called, so that these files are not reported again by a later drop.
  // The paths may be empty if no URI named a local file.
  vd->drag_uris.clear();
  vd->host->on_file_drop(vd->view, paths, g_value_get_int(&params[2]), g_value_get_int(&params[3]));
  return TRUE;
}

}  // namespace

bool is_own_origin(std::string_view uri) {
  const std::string_view origin = config::kAppOrigin;
  // A prefix test alone would accept a longer host: for "localhost2" the character after the
  // origin is "2", so it fails, while "localhost/a" passes. The size comparison comes first so
  // that the index never runs past the end.
  return uri.substr(0, origin.size()) == origin &&
         (uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
          uri[origin.size()] == '#');
}

std::vector<std::string> dropped_paths(const std::vector<std::string>& uris) {
  std::vector<std::string> out;
  for (const auto& u : uris) {
    // Also undoes percent-encoding, so "a%20b" becomes "a b"; a URI that is not a file gives null.
    gchar* path = g_filename_from_uri(u.c_str(), nullptr, nullptr);
    if (!path) continue;
    out.emplace_back(path);
    g_free(path);
  }
  return out;
}

// Needs a non-null options.window. The order matters: scheme, scripts and message handler are set
// up on the context and content manager before the view is constructed from them. The view is
// returned with a floating reference, which the container it is added to takes over.
WebKitWebView* create_web_view(WebViewHost* host, const WebViewOptions& options) {
  const config::MainWindowConfig& cfg = *options.window;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, std::string(config::kAppScheme).c_str(),
                                         on_scheme_request, host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  const std::string scheme(config::kAppScheme);
  // Secure gives the pages the standing of https ones; CORS-enabled permits cross-origin requests
  // to the scheme, subject to the allow-origin header sent by on_scheme_request.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allowed = std::string(config::kAppOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  for (const std::string& source : options.scripts) {
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tavlin", nullptr);

  auto* vd = new ViewData{host, nullptr, options.ipc_token, {}};
  // The detail after "::" must equal the handler name registered above, or no message arrives.
  g_signal_connect(content, "script-message-with-reply-received::tavlin", G_CALLBACK(on_message), vd);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  // The view holds its own references to both by now.
  g_object_unref(context);
  g_object_unref(content);
  vd->view = view;
  // Ties the ViewData to the view's lifetime; on_drop_hook finds it under the same key.
  g_object_set_data_full(G_OBJECT(view), "tavlin-view-data", vd,
                         [](gpointer p) { delete static_cast<ViewData*>(p); });

  WebKitSettings* settings = webkit_web_view_get_settings(view);
#ifdef NDEBUG
  const bool devtools_default = false;
#else
  const bool devtools_default = true;
#endif
  // An explicit setting wins; without one, the tools are on except in NDEBUG builds.
  webkit_settings_set_enable_developer_extras(settings, cfg.devtools.value_or(devtools_default));
  webkit_settings_set_enable_javascript(settings, !cfg.javascript_disabled);
  if (cfg.user_agent) webkit_settings_set_user_agent(settings, cfg.user_agent->c_str());

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), vd);
  if (cfg.drag_drop_enabled) {
    // Connected after, so WebKit's own handler has already processed the data. With drops disabled
    // the URI list stays empty and the hook ignores the view.
    g_signal_connect_after(view, "drag-data-received", G_CALLBACK(on_drag_data), vd);
    // A hook covers the signal on all widgets, so the static installs it once per process. The
    // lookup needs the widget class loaded, which the view above ensures.
    static const gulong hook = g_signal_add_emission_hook(
        g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0, on_drop_hook, nullptr, nullptr);
    (void)hook;
  }
  return view;
}

}  // namespace tavlin::shell
