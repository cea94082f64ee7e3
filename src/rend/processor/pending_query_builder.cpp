/*
 * Answers the query builder request with a fixed err500 reply, whatever it holds.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_apply_sql_builder(Processor&, const JsonValue&) { return err500("Not available yet: apply_sql_builder"); }

}  // namespace tavlin::processor
