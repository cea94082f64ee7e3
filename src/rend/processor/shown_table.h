#pragma once
// The table each of the page's two views shows, for switching the view and for
// saving it: both must agree, or a save writes another table than the one named.
#include "processor/df_state.h"

namespace tavlin::processor {

enum class PageView { Filtered, Grouped };

// Filtered: the filtered result, else base restricted to the selection, else
// base. Grouped: the grouped result, empty when there is none.
SharedTable table_of_view(const DfState& df, PageView v);

}  // namespace tavlin::processor
