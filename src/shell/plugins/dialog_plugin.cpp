/*
 * Serves the "open" command with a native file chooser that does not block. DialogPlugin::handle
 * reads the options, shows the dialog and returns at once; on_response later answers the page with
 * null, one path or an array of paths, then releases the dialog and its state.
 */
#include "shell/plugins/dialog_plugin.h"

#include <gtk/gtk.h>

#include <memory>

namespace tavlin::shell {

// Works byte by byte and folds ASCII letters only: "mp3" becomes "*.[mM][pP]3", and bytes of other
// scripts pass through unchanged. An empty extension matches everything.
std::string extension_glob(std::string_view ext) {
  if (ext == "*" || ext.empty()) return "*";
  std::string out = "*.";
  for (char c : ext) {
    const char lower = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    if (lower != upper) {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      out += '[';  // a glob character taken literally
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The application's active window, when the plugin was given no other.
GtkWindow* default_parent() {
  GApplication* app = g_application_get_default();
  // Null is acceptable to the caller: the dialog then has no parent window.
  return app && GTK_IS_APPLICATION(app) ? gtk_application_get_active_window(GTK_APPLICATION(app))
                                        : nullptr;
}

// Carries the call from handle to on_response; the shared reply keeps the page's call open while
// the dialog is up.
struct DialogRun {
  GtkFileChooserNative* dialog;
  ResponderPtr reply;
  bool multiple;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  // Takes ownership, so the state is freed on every path and the response may be handled only
  // once.
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  if (response != GTK_RESPONSE_ACCEPT) {
    // Cancelling is a normal result, not an error.
    run->reply->resolve(nullptr);
  } else if (run->multiple) {
    JsonValue paths = JsonValue::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n; n = n->next) {
      // Copies the name into the JSON value before it is freed.
      paths.push_back(static_cast<const char*>(n->data));
      g_free(n->data);
    }
    g_slist_free(names);
    run->reply->resolve(paths);
  } else {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    run->reply->resolve(name ? JsonValue(name) : JsonValue());
    g_free(name);
  }
  // Drops the reference handle got on creation; nothing may touch the chooser afterwards.
  g_object_unref(native);
}

}  // namespace

bool DialogPlugin::handle(AppHandle&, std::string_view command, const Invocation& inv,
                          const ResponderPtr& reply) {
  if (command != "open") return false;
  const JsonValue& options = arg(inv, "options");
  // Options are read leniently: a missing or wrongly typed one counts as empty or false and never
  // fails the call. The contains test must come first, as looking up an absent key in a const
  // object is undefined.
  auto text = [&](const char* key) -> std::string {
    return options.is_object() && options.contains(key) && options[key].is_string()
               ? options[key].get<std::string>()
               : std::string();
  };
  auto flag = [&](const char* key) {
    return options.is_object() && options.contains(key) && options[key].is_boolean() &&
           options[key].get<bool>();
  };
  const bool directory = flag("directory");
  const bool multiple = flag("multiple");
  const std::string title = text("title");

  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? (directory ? "Open Folder" : "Open File") : title.c_str(),
      parent_ ? parent_() : default_parent(),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // Keeps the choice to files that have a local path, since the answer consists of paths.
  gtk_file_chooser_set_local_only(chooser, TRUE);

  const std::string start = text("defaultPath");
  // A folder is opened and an existing file preselected; a path that does not exist is ignored.
  if (!start.empty()) {
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    else if (g_file_test(start.c_str(), G_FILE_TEST_EXISTS))
      gtk_file_chooser_set_filename(chooser, start.c_str());
  }

  // Filters apply to files only, and malformed entries are skipped one by one.
  if (!directory && options.is_object() && options.contains("filters") &&
      options["filters"].is_array()) {
    for (const auto& f : options["filters"]) {
      if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      const std::string name = f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : "";
      gtk_file_filter_set_name(filter, name.c_str());
      for (const auto& e : f["extensions"])
        if (e.is_string()) gtk_file_filter_add_pattern(filter, extension_glob(e.get<std::string>()).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
  }

  // Owned by on_response from here on; connected before the dialog is shown so that no response is
  // missed.
  auto* run = new DialogRun{dialog, reply, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return true;
}

}  // namespace tavlin::shell
