/*
 * Turns the page's JSON messages into Invocations, gives plugins typed access to the arguments,
 * and guards the single answer to each call. read_ipc_message parses with a depth limit and checks
 * the token; the argument readers return errors worded for the page, and Responder sends the first
 * answer only.
 */
#include "shell/invoke.h"

#include <cmath>

namespace tavlin::shell {
namespace {

AppError arg_error(const Invocation& inv, std::string_view key, std::string_view what) {
  return AppError("invalid args `" + std::string(key) + "` for command `" + inv.command + "`: " +
                  std::string(what));
}

// Thrown by the parse callback to abandon the whole parse.
struct TooDeep {};

}  // namespace

void Responder::resolve(const JsonValue& value) {
  if (answered_) return;
  // Set before sending, so a nested call cannot answer twice; later answers are dropped silently.
  answered_ = true;
  send_value(to_json_text(value));
}

void Responder::reject(const std::string& message) {
  if (answered_) return;
  answered_ = true;
  send_error(message);
}

// The reference points into inv or to a shared null, so it must not outlive inv.
const JsonValue& arg(const Invocation& inv, std::string_view key) {
  static const JsonValue null_value;
  if (!inv.args.is_object()) return null_value;
  auto it = inv.args.find(key);
  return it == inv.args.end() ? null_value : *it;
}

Result<std::string> text_arg(const Invocation& inv, std::string_view key) {
  // An explicit null counts as a wrong type here, whereas number_arg and id_arg report it as
  // missing.
  if (!inv.args.is_object() || !inv.args.contains(key))
    return arg_error(inv, key, "missing required key " + std::string(key));
  const JsonValue& v = arg(inv, key);
  if (!v.is_string()) return arg_error(inv, key, "expected a string, found " + std::string(v.type_name()));
  return v.get<std::string>();
}

Result<double> number_arg(const Invocation& inv, std::string_view key) {
  const JsonValue& v = arg(inv, key);
  if (v.is_null()) return arg_error(inv, key, "missing required key " + std::string(key));
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    return arg_error(inv, key, "expected a number");
  return v.get<double>();
}

Result<uint64_t> id_arg(const Invocation& inv, std::string_view key) {
  const JsonValue& v = arg(inv, key);
  if (v.is_null()) return arg_error(inv, key, "missing required key " + std::string(key));
  // 7 is accepted; -1 and 7.0 are refused, the latter because it is stored as a floating-point
  // number.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return uint64_t(v.get<int64_t>());
  return arg_error(inv, key, "expected a non-negative integer");
}

std::string to_json_text(const JsonValue& value) {
  return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

std::optional<JsonValue> parse_json_limited(std::string_view text, int max_depth) {
  try {
    auto guard = [max_depth](int depth, JsonValue::parse_event_t, JsonValue&) {
      // Returning false would only discard the value and let parsing continue deeper.
      if (depth > max_depth) throw TooDeep{};
      return true;
    };
    return JsonValue::parse(text.begin(), text.end(), guard);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tavlin::shell

namespace tavlin::shell {

Result<IpcMessage> read_ipc_message(std::string_view json_text, std::string_view token) {
  auto msg = parse_json_limited(json_text);
  // The order matters: contains guards the lookup, which would otherwise insert the key, and
  // is_string guards get, which would throw.
  if (!msg || !msg->is_object() || !msg->contains("cmd") || !(*msg)["cmd"].is_string())
    return AppError("malformed command message");
  IpcMessage out;
  out.invocation.command = (*msg)["cmd"].get<std::string>();
  if (msg->contains("args")) {
    JsonValue& a = (*msg)["args"];
    if (!a.is_object() && !a.is_null()) return AppError("command arguments must be an object");
    // Absent or null arguments leave the default empty object.
    if (a.is_object()) out.invocation.args = std::move(a);
  }
  // A wrong token is no error, only a cleared flag; an empty expected token never matches.
  out.token_ok = !token.empty() && msg->contains("token") && (*msg)["token"].is_string() &&
                 (*msg)["token"].get<std::string>() == token;
  return out;
}

}  // namespace tavlin::shell
