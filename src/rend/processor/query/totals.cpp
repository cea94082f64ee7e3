/*
 * Sums the value columns of a result, across each row into a new last column and down each column
 * into a new last row. Both leave out the columns that string_result_column_flags marks as text.
 * When both totals are wanted the column goes first, so that the row can sum it too.
 */
#include "processor/query/totals.h"

#include "filters/cell_values.h"
#include "processor/query/aggregates.h"
#include "processor/query/entry_members.h"
#include "processor/query/value_compare.h"

namespace tavlin::processor {

std::vector<bool> string_result_column_flags(size_t column_count, size_t key_count, std::span<const JsonValue> specs) {
  // Clamped because the unsigned subtraction would wrap.
  size_t values = column_count > key_count ? column_count - key_count : 0;
  std::vector<bool> flags(values, false);
  // Also keeps the modulo below from dividing by zero.
  if (specs.empty()) return flags;
  std::vector<bool> text_spec;
  for (const JsonValue& s : specs) text_spec.push_back(is_text_agg(entry_text_or(s, "agg", "")));
  // With 2 specs and 6 value columns, column 3 takes spec 3 % 2 = 1.
  for (size_t i = 0; i < values; ++i) flags[i] = text_spec[i % specs.size()];
  return flags;
}

void add_total_column(Table& table, size_t key_count, std::span<const JsonValue> specs) {
  if (table.columns.empty() || table.row_count() == 0) return;
  const size_t n = table.row_count();
  std::vector<bool> flags = string_result_column_flags(table.columns.size(), key_count, specs);
  // Column by column, each row's sum still adds its cells in column order.
  std::vector<NumberSum> sums(n);
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) continue;
    const Column& col = table.column(key_count + i);
    for (size_t r = 0; r < n; ++r) {
      if (auto x = filters::cell_number(col[r])) sums[r].add(*x);
    }
  }
  ColumnBuilder total;
  total.reserve(n);
  for (const NumberSum& sum : sums) total.push(round4_cell(sum.value()));
  table.insert_column(table.col_count(), "Total", total.finish());
}

void add_total_row(Table& table, size_t key_count, std::span<const JsonValue> specs, bool has_total_column) {
  if (table.columns.empty() || table.row_count() == 0) return;
  const size_t n = table.columns.size();
  // The flags also cover a total column, where the modulo means nothing: after 2 value columns of
  // 2 specs it has index 2 and would take the flag of spec 0. The loop therefore tests
  // has_total_column first.
  std::vector<bool> flags = string_result_column_flags(n, key_count, specs);
  Row total;
  total.reserve(n);
  for (size_t c = 0; c < n; ++c) {
    if (c == 0) {
      total.push_back(Cell::string("Total"));
    } else if (c < key_count) {
      total.push_back(Cell::string(""));
    } else if (!(has_total_column && c == n - 1) && flags[c - key_count]) {
      total.push_back(Cell::string(""));
    } else {
      NumberSum sum;
      const Column& col = table.column(c);
      for (size_t r = 0; r < table.row_count(); ++r) {
        if (auto x = filters::cell_number(col[r])) sum.add(*x);
      }
      total.push_back(round4_cell(sum.value()));
    }
  }
  // Appended after the loop, so the sums read only the rows that were there before.
  table.push_row(total);
}

}  // namespace tavlin::processor
