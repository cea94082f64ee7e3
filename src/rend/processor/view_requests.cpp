// Switching the view between the filtered and the grouped result, and the
// row windows the page scrolls through.
#include <algorithm>
#include <string>

#include "processor/envelope.h"
#include "processor/full_preview_text.h"
#include "processor/handlers.h"
#include "processor/processor.h"
#include "table/preview.h"

namespace tavlin::processor {
namespace {

// Rows in a window when the request gives no usable limit.
constexpr uint64_t kDefaultSliceLimit = 50;

// Both callers pass a start and count that already lie within the view.
JsonValue preview_rows(const Table& view, size_t start, size_t count) {
  JsonValue preview = JsonValue::object();
  preview["columns"] = view.columns;
  preview["rows"] = table::rows_to_objects(view, start, count);
  return preview;
}

}  // namespace

// Any value other than the text "grouped" selects the filtered side. The fallback from filtered to
// selection to base has to stay the same as in table_of_view.
JsonValue handle_switch_preview(Processor& p, const JsonValue& request) {
  DfState& df = *p.df;
  const JsonValue& which = member(request, "switch_preview");
  // The view becomes the chosen table itself, not a copy of it.
  SharedTable new_view;
  if (which.is_string() && which.get_ref<const std::string&>() == "grouped") {
    // With no grouped result the reply only says so, and the current view stays as it was.
    if (!df.grouped) {
      JsonValue reply = ok_reply();
      reply["empty"] = true;
      return reply;
    }
    new_view = df.grouped;
  } else if (df.filtered) {
    new_view = df.filtered;
  } else if (!df.selected_columns.empty()) {
    new_view = df.base->select_cols(df.selected_columns);
  } else {
    new_view = df.base;
  }
  JsonValue reply = ok_reply();
  // The reply reads new_view, so it must be filled before the move below empties that pointer.
  add_stats_and_preview(reply, *new_view);
  df.view = std::move(new_view);
  return reply;
}

// Serves one window of the current view. With 120 rows and a limit of 50, "tail" starts at row 70,
// and an offset of 100 is pulled back to 70 as well, so the last window is still full.
JsonValue handle_get_preview_slice(Processor& p, const JsonValue& request) {
  const Table& view = *p.df->view;
  const JsonValue& mode_value = member(request, "mode");
  const std::string mode = mode_value.is_string() ? mode_value.get<std::string>() : "head";
  const uint64_t limit = uint_member(request, "limit").value_or(kDefaultSliceLimit);

  // count <= total, so total - count never wraps and the window stays inside the view.
  const uint64_t total = view.row_count();
  const uint64_t count = std::min(limit, total);
  uint64_t start = 0;
  if (mode == "tail") {
    start = total - count;
  } else if (mode != "head") {
    // Every mode other than "head" and "tail" scrolls by offset, which counts as 0 when absent.
    start = std::min(uint_member(request, "offset").value_or(0), total - count);
  }

  JsonValue preview = preview_rows(view, start, count);
  preview["start"] = start;
  preview["total"] = total;
  JsonValue reply = ok_reply();
  reply["data_preview"] = std::move(preview);
  return reply;
}

JsonValue handle_get_full_preview(Processor& p, const JsonValue&) {
  const Table& view = *p.df->view;
  // The size is checked before any row is turned into JSON, since this reply has no row limit.
  if (auto too_large = check_full_preview_size(view)) return err500(too_large->message());
  JsonValue reply = ok_reply();
  reply["data_preview"] = preview_rows(view, 0, view.row_count());
  return reply;
}

}  // namespace tavlin::processor
