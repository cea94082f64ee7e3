/*
 * Answers the save request with a fixed err500 reply; no file is written.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_save_file(Processor&, const JsonValue&) { return err500("Not available yet: save_current_file"); }

}  // namespace tavlin::processor
