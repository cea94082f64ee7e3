/*
 * Answers saving and opening a project with a fixed err500 reply; the loaded state stays as it is.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_save_tvl(Processor&, const JsonValue&) { return err500("Not available yet: save_tvl"); }

JsonValue handle_open_tvl(Processor&, const JsonValue&) { return err500("Not available yet: open_tvl"); }

}  // namespace tavlin::processor
