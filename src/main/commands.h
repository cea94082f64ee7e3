#pragma once
// The application's own commands: call_backend carries one request to the
// processor; take_pending_tvl hands out the waiting project path once.
#include <optional>
#include <string>
#include <string_view>

#include "main/app_state.h"
#include "shell/app_handle.h"
#include "shell/invoke.h"

namespace tavlin::app {

std::string call_backend(Backend& backend, std::string_view request_text);
std::optional<std::string> take_pending_tvl(PendingTvl& pending);

// Routes by command name; false for names it does not know. call_backend runs
// on the request queue and answers when its request has run (a request that
// fails to run at all is answered with a failure reply); the rest answer at once.
bool handle_invoke(shell::AppHandle& app, const shell::Invocation& inv,
                   const shell::ResponderPtr& reply);

}  // namespace tavlin::app
