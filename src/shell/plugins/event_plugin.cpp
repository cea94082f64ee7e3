/*
 * Serves the page's listen, unlisten and emit commands by calling the application's event bus and
 * handle. Arguments are read and checked before any such call, and the first failed check rejects
 * the reply with its message. For an unknown command handle returns false and leaves the reply
 * unanswered.
 */
#include "shell/plugins/event_plugin.h"

#include "shell/event_bus.h"

namespace tavlin::shell {
namespace {

Result<std::string> event_name(const Invocation& inv) {
  auto name = text_arg(inv, "event");
  if (!name) return name;
  if (!EventBus::valid_event_name(*name))
    return AppError("invalid event name \"" + *name +
                    "\": use letters, digits and the characters - / : _");
  return name;
}

}  // namespace

bool EventPlugin::handle(AppHandle& app, std::string_view command, const Invocation& inv,
                         const ResponderPtr& reply) {
  if (command == "listen") {
    auto event = event_name(inv);
    auto handler = id_arg(inv, "handler");
    // The comma operator rejects first and then yields true: a rejected command still counts as
    // handled. The event's error is reported ahead of the handler's when both are wrong.
    if (!event) return reply->reject(event.error().message()), true;
    if (!handler) return reply->reject(handler.error().message()), true;
    reply->resolve(app.events().listen(*event, *handler));
  } else if (command == "unlisten") {
    auto event = event_name(inv);
    auto id = id_arg(inv, "eventId");
    if (!event) return reply->reject(event.error().message()), true;
    if (!id) return reply->reject(id.error().message()), true;
    app.events().unlisten(*event, *id);
    reply->resolve(nullptr);
  } else if (command == "emit") {
    auto event = event_name(inv);
    if (!event) return reply->reject(event.error().message()), true;
    app.emit(*event, arg(inv, "payload"));
    reply->resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace tavlin::shell
