#pragma once
// The four actions the dispatcher answers itself: loading a data file,
// resetting the state, changing the header row and selecting columns.
#include "base/json_value.h"

namespace tavlin::processor {

class Processor;

JsonValue handle_master_file(Processor& p, const JsonValue& request);
JsonValue handle_reset_master(Processor& p, const JsonValue& request);
JsonValue handle_header_row(Processor& p, const JsonValue& request);
JsonValue handle_selected_columns(Processor& p, const JsonValue& request);

}  // namespace tavlin::processor
