/*
 * Carries out page commands that resize, move, centre or limit the window whose label the plugin
 * holds. The handler returns false for a command name not in its list. Otherwise it returns true
 * and replies once, rejecting on a missing window, bad arguments or a failed window call, and
 * resolving with null when the call succeeds.
 */
#include "shell/plugins/window_plugin.h"

#include <cmath>

namespace tavlin::shell {
namespace {

// Window sizes beyond this are refused (no screen is this large).
constexpr double kMaxExtent = 100000;

// For set_size the two fields sit directly in the arguments; for the limits they sit in a nested
// object. A missing field, or an obj that is no object, becomes null and fails the number test
// below.
Result<std::pair<double, double>> size_args(const Invocation& inv, const JsonValue& obj,
                                            bool allow_zero) {
  const JsonValue& w = obj.is_object() && obj.contains("width") ? obj["width"] : JsonValue();
  const JsonValue& h = obj.is_object() && obj.contains("height") ? obj["height"] : JsonValue();
  for (const JsonValue* v : {&w, &h}) {
    // The type test comes first because the later ones read a double. 100000 passes and 100000.5
    // is refused; 0 passes only for limits.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() > kMaxExtent ||
        v->get<double>() < 0 || (!allow_zero && v->get<double>() == 0))
      return AppError("invalid args for command `" + inv.command +
                      "`: width and height must be positive numbers");
  }
  return std::make_pair(w.get<double>(), h.get<double>());
}

}  // namespace

bool WindowPlugin::handle(AppHandle& app, std::string_view command, const Invocation& inv,
                          const ResponderPtr& reply) {
  if (command != "set_size" && command != "restore_size" && command != "center" && command != "set_position" &&
      command != "set_min_size" && command != "set_max_size")
    return false;
  Window* w = app.window(label_);
  if (!w) return reply->reject("window not found: " + label_), true;

  Status done = ok_status();
  if (command == "set_size") {
    auto size = size_args(inv, inv.args, false);
    if (!size) return reply->reject(size.error().message()), true;
    done = w->set_size(size->first, size->second);
  } else if (command == "restore_size") {
    done = w->restore_size();
  } else if (command == "center") {
    done = w->center();
  } else if (command == "set_position") {
    auto x = number_arg(inv, "x");
    auto y = number_arg(inv, "y");
    if (!x) return reply->reject(x.error().message()), true;
    if (!y) return reply->reject(y.error().message()), true;
    if (std::abs(*x) > kMaxExtent || std::abs(*y) > kMaxExtent)
      return reply->reject("invalid args for command `" + inv.command + "`: position out of range"),
             true;
    done = w->set_position(*x, *y);
  } else {
    // A null size leaves limit empty, which is passed on as no limit.
    const JsonValue& s = arg(inv, "size");
    std::optional<std::pair<double, double>> limit;
    if (!s.is_null()) {
      auto size = size_args(inv, s, true);
      if (!size) return reply->reject(size.error().message()), true;
      limit = *size;
    }
    done = command == "set_min_size" ? w->set_min_size(limit) : w->set_max_size(limit);
  }
  if (!done) return reply->reject(done.error().message()), true;
  reply->resolve(nullptr);
  return true;
}

}  // namespace tavlin::shell
