/*
 * Resolves a page view to a shared table, falling from the most derived result back to base.
 */
#include "processor/shown_table.h"

namespace tavlin::processor {

SharedTable table_of_view(const DfState& df, PageView v) {
  if (v == PageView::Grouped) return df.grouped;
  if (df.filtered) return df.filtered;
  if (!df.selected_columns.empty()) return df.base->select_cols(df.selected_columns);
  return df.base;
}

}  // namespace tavlin::processor
