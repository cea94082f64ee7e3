/*
 * Answers both requests with an err500 reply that names the action, without reading the request or
 * touching the processor.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_apply_filters(Processor&, const JsonValue&) { return err500("Not available yet: apply_filter_set"); }

JsonValue handle_add_new_column(Processor&, const JsonValue&) { return err500("Not available yet: adding_new_column_one"); }

}  // namespace tavlin::processor
