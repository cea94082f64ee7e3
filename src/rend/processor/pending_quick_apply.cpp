/*
 * Answers the quick filter request with a fixed err500 reply and applies nothing.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_quick_filter(Processor&, const JsonValue&) { return err500("Not available yet: quick_filter_apply_save"); }

}  // namespace tavlin::processor
