#pragma once
// One command from the page: its name, its arguments and the means to answer.
// An answer is given once; a responder dropped without one rejects the call so
// that no page promise waits for ever.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json_value.h"

namespace tavlin::shell {

struct Invocation {
  std::string command;  // as the page sent it: "call_backend", "plugin:store|get"
  JsonValue args = JsonValue::object();
};

class Responder {
 public:
  virtual ~Responder() = default;
  // The page receives the value (sent as JSON text).
  void resolve(const JsonValue& value);
  // The page's call fails with this text.
  void reject(const std::string& message);
  bool answered() const { return answered_; }

 protected:
  virtual void send_value(const std::string& json_text) = 0;
  virtual void send_error(const std::string& message) = 0;
  // Subclasses call this from their destructor.
  void reject_if_unanswered() {
    if (!answered_) reject("the command ended without an answer");
  }

 private:
  bool answered_ = false;
};

using ResponderPtr = std::shared_ptr<Responder>;

// Named arguments. Failures carry the shell's argument error for the page.
Result<std::string> text_arg(const Invocation& inv, std::string_view key);
Result<double> number_arg(const Invocation& inv, std::string_view key);
Result<uint64_t> id_arg(const Invocation& inv, std::string_view key);
// The member, or null when it is absent.
const JsonValue& arg(const Invocation& inv, std::string_view key);

// JSON text of a value; invalid UTF-8 in texts is replaced, never thrown on.
std::string to_json_text(const JsonValue& value);

// Parses JSON text with a nesting limit; nothing on any failure.
std::optional<JsonValue> parse_json_limited(std::string_view text, int max_depth = 256);

}  // namespace tavlin::shell

namespace tavlin::shell {

// A command message posted by the page: { cmd, args, token }. The token is the
// secret the shell gave its own page's script; a message without it comes
// from some other frame.
struct IpcMessage {
  Invocation invocation;
  bool token_ok = false;
};
Result<IpcMessage> read_ipc_message(std::string_view json_text, std::string_view token);

}  // namespace tavlin::shell
