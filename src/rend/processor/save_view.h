#pragma once
// Output names beside the master file, shared by save_current_file and the
// quick apply-and-save request.
#include <optional>
#include <string>

#include "base/json_value.h"

namespace tavlin::processor {

// The output path for a save beside `master` (pure: reads and creates nothing).
// - A name whose own extension is xlsx, txt, tsv, csv or tvl (exactly, lower
//   case): the master's folder joined with the name's last component.
// - Another non-empty name: the folder joined with name + "." + the master's
//   extension (tvl becomes csv), folder part of the name included.
// - No name: the folder joined with <master stem>_flt.<master extension>.
// The folder is the master's parent ("." when it has none; a bare file name
// stays relative).
std::string build_save_path(const std::string& master, const std::optional<std::string>& name);

// {"status": "ok", "message": "File saved", "saved_path": the path as text}.
JsonValue file_saved_reply(const std::string& path);

}  // namespace tavlin::processor
