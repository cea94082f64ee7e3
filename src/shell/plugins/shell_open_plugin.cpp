/*
 * Opens a target from the page with the desktop's default application through GIO. Setup decides
 * which pattern is in force, refusal tests a target against it, and open_target_uri turns an
 * accepted target into an address. The launch is asynchronous, so the reply is answered from its
 * callback.
 */
#include "shell/plugins/shell_open_plugin.h"

#include <gio/gio.h>

#include <memory>


namespace tavlin::shell {
namespace {

// With "open": true, only addresses that are plainly links are allowed.
constexpr const char* kDefaultOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

}  // namespace

Status ShellOpenPlugin::setup(AppHandle&, const JsonValue* settings) {
  // Starting from no pattern means that missing settings, a false flag or a failed setup all leave
  // opening off.
  pattern_.reset();
  if (!settings || !settings->is_object() || !settings->contains("open")) return ok_status();
  const JsonValue& open = (*settings)["open"];
  if (open.is_boolean()) {
    // The default pattern needs one more character after its \w+ part: "tel:12" matches, "tel:1"
    // does not.
    if (open.get<bool>()) pattern_ = kDefaultOpenPattern;
  } else if (open.is_string()) {
    GError* err = nullptr;
    // Compiled only to report a bad pattern at setup. The text is what is stored, and refusal
    // compiles it again for each target.
    GRegex* re = g_regex_new(open.get<std::string>().c_str(), G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &err);
    if (!re) {
      std::string msg = err ? err->message : "invalid pattern";
      g_clear_error(&err);
      return AppError("the shell plugin's \"open\" pattern does not compile: " + msg);
    }
    g_regex_unref(re);
    pattern_ = open.get<std::string>();
  } else {
    return AppError("the shell plugin's \"open\" setting must be a flag or a pattern");
  }
  return ok_status();
}

std::optional<std::string> ShellOpenPlugin::refusal(const std::string& target) const {
  if (!pattern_) return "Not allowed to open path " + target;
  GRegex* re = g_regex_new(pattern_->c_str(), GRegexCompileFlags(0), GRegexMatchFlags(0), nullptr);
  // A pattern that does not compile here counts as no match, so the target is refused.
  const bool ok = re && g_regex_match(re, target.c_str(), GRegexMatchFlags(0), nullptr);
  if (re) g_regex_unref(re);
  if (!ok) return "Not allowed to open path " + target;
  return std::nullopt;
}

Result<std::string> open_target_uri(const std::string& target) {
  if (target.empty()) return AppError("nothing to open: the target is empty");
  if (target.find('\0') != std::string::npos) return AppError("invalid target");
  // A scheme ("https:", "mailto:") makes an address; one letter is a drive, not a scheme.
  size_t i = 0;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (alpha(target[0]))
    while (i < target.size() && (alpha(target[i]) || (target[i] >= '0' && target[i] <= '9') ||
                                 target[i] == '+' || target[i] == '-' || target[i] == '.'))
      ++i;
  // Here i is the length of the possible scheme. "mailto:x" stops at 6 on the colon and is
  // returned unchanged; "C:/x" stops at 1 and "notes/a" at a slash, so both go on as paths.
  if (i > 1 && i < target.size() && target[i] == ':') return target;
  // A file URI needs an absolute path, so a relative one is resolved against the current working
  // directory.
  gchar* abs = g_canonicalize_filename(target.c_str(), nullptr);
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(abs, nullptr, &err);
  g_free(abs);
  if (!uri) {
    std::string msg = err ? err->message : "invalid path";
    g_clear_error(&err);
    return AppError("cannot open " + target + ": " + msg);
  }
  std::string out = uri;
  g_free(uri);
  return out;
}

bool ShellOpenPlugin::handle(AppHandle&, std::string_view command, const Invocation& inv,
                             const ResponderPtr& reply) {
  if (command != "open") return false;
  auto target = text_arg(inv, "path");
  if (!target) return reply->reject(target.error().message()), true;
  // The pattern sees the target as the page sent it, before a path becomes a file URI, so a
  // pattern meant for paths must match the plain path.
  if (auto refused = refusal(*target)) return reply->reject(*refused), true;
  auto uri = open_target_uri(*target);
  if (!uri) return reply->reject(uri.error().message()), true;

  // The launch may wait on the desktop; answer when it is done.
  auto* keep = new ResponderPtr(reply);
  // The callback has no captures and gets its state only through the data pointer, hence the copy
  // of the reply on the heap.
  g_app_info_launch_default_for_uri_async(
      uri->c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* res, gpointer data) {
        // Takes over the heap copy, so it is freed on success and on failure alike.
        std::unique_ptr<ResponderPtr> r(static_cast<ResponderPtr*>(data));
        GError* err = nullptr;
        if (g_app_info_launch_default_for_uri_finish(res, &err)) {
          (*r)->resolve(nullptr);
        } else {
          (*r)->reject(err ? err->message : "the target could not be opened");
          g_clear_error(&err);
        }
      },
      keep);
  return true;
}

}  // namespace tavlin::shell
