/*
 * Carries out the page's exit and restart commands through the application handle. The reply is
 * resolved before the application is told to stop, and a bad exit code rejects the command without
 * stopping it.
 */
#include "shell/plugins/process_plugin.h"

#include <limits>

namespace tavlin::shell {

bool ProcessPlugin::handle(AppHandle& app, std::string_view command, const Invocation& inv,
                           const ResponderPtr& reply) {
  if (command == "exit") {
    const JsonValue& code = arg(inv, "code");
    int status = 0;
    if (!code.is_null()) {
      // The integer test must come first, as get would otherwise convert other kinds of number. A
      // code of 3000000000 is above the int maximum and is refused.
      if (!code.is_number_integer() || code.get<int64_t>() < std::numeric_limits<int>::min() ||
          code.get<int64_t>() > std::numeric_limits<int>::max())
        return reply->reject("invalid args `code` for command `" + inv.command +
                             "`: expected an integer"),
               true;
      status = int(code.get<int64_t>());
    }
    reply->resolve(nullptr);
    app.exit(status);
    return true;
  }
  if (command == "restart") {
    reply->resolve(nullptr);
    app.restart();
    return true;
  }
  return false;
}

}  // namespace tavlin::shell
