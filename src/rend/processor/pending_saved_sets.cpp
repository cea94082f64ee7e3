/*
 * Answers the requests on saved filter and group sets with err500 replies that name the action.
 * The handlers ignore processor and request, so nothing is stored, listed, renamed or deleted.
 */
#include "processor/envelope.h"
#include "processor/handlers.h"

namespace tavlin::processor {

JsonValue handle_save_filter_set(Processor&, const JsonValue&) { return err500("Not available yet: save_filter_set"); }

JsonValue handle_save_group_set(Processor&, const JsonValue&) { return err500("Not available yet: save_group_set"); }

JsonValue handle_saved_file_list(Processor&, const JsonValue&) { return err500("Not available yet: saved_file_list"); }

JsonValue handle_saved_group_list(Processor&, const JsonValue&) { return err500("Not available yet: saved_group_list"); }

// Serves two actions, so the name in the message comes from sets: kGroupSets gives "Not available
// yet: rename_group_file".
JsonValue handle_rename_file(Processor&, const JsonValue&, const SetFolder& sets) {
  return err500("Not available yet: " + std::string(sets.action_key));
}

JsonValue handle_delete_filter_file(Processor&, const JsonValue&) { return err500("Not available yet: delete_filter_file"); }

JsonValue handle_delete_group_file(Processor&, const JsonValue&) { return err500("Not available yet: delete_group_file"); }

}  // namespace tavlin::processor
