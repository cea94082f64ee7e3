/*
 * Serves the commands the page can invoke. handle_invoke looks up the managed state a command
 * needs, then queues the backend call or takes the waiting path directly. Backend and PendingTvl
 * have separate locks, so taking a path never waits for a running request.
 */
#include "main/commands.h"

#include "processor/envelope.h"
#include "shell/request_queue.h"

namespace tavlin::app {

std::string call_backend(Backend& backend, std::string_view request_text) {
  std::lock_guard guard(backend.lock);
  return backend.processor.process(request_text);
}

std::optional<std::string> take_pending_tvl(PendingTvl& pending) {
  std::lock_guard guard(pending.lock);
  std::optional<std::string> out = std::move(pending.path);
  // A moved-from optional still holds a value, so without this reset a second call would return a
  // leftover string instead of nullopt.
  pending.path.reset();
  return out;
}

bool handle_invoke(shell::AppHandle& app, const shell::Invocation& inv,
                   const shell::ResponderPtr& reply) {
  if (inv.command == "call_backend") {
    Backend* backend = app.state().try_get<Backend>();
    // The comma expression returns true after rejecting: the command was recognised, even though
    // it failed.
    if (!backend) return reply->reject("state not managed: Backend"), true;
    auto fdata = shell::text_arg(inv, "fdata");
    if (!fdata) return reply->reject(fdata.error().message()), true;
    // Off the main thread, behind the requests before it; the answer comes
    // back on the main thread.
    app.requests().submit(
        [backend, request = std::move(*fdata)] { return call_backend(*backend, request); },
        [reply](Result<std::string> text) {
          // A failed run is still resolved, not rejected, with the error packed into a reply text.
          reply->resolve(text ? *text : processor::err500(text.error().message()).dump());
        });
    return true;
  }
  if (inv.command == "take_pending_tvl") {
    PendingTvl* pending = app.state().try_get<PendingTvl>();
    if (!pending) return reply->reject("state not managed: PendingTvl"), true;
    auto path = take_pending_tvl(*pending);
    reply->resolve(path ? JsonValue(*path) : JsonValue());
    return true;
  }
  return false;
}

}  // namespace tavlin::app
