/*
 * Applies one named filter to a table and returns the resulting table. The name is looked up in a
 * fixed list; concatenation and conversion are handled first, math and character extraction
 * rewrite cells in one pass, and the other rules yield an outcome that is then turned into a
 * table. A mask either drops rows or, when a target is given, becomes a column of true and false
 * texts. Both public forms share one path: a null `owned` pointer means the input must be copied,
 * a set one means it may be moved from.
 */
#include "filters/apply.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <utility>

#include "filters/compare_filters.h"
#include "filters/computed_columns.h"
#include "filters/math_filter.h"
#include "filters/outcome.h"
#include "filters/text_filters.h"
#include "filters/text_rewrite.h"

namespace tavlin::filters {

namespace {

// The order matters: is_comparison and is_row_deletion test ranges, Equals to GreaterEq and
// DeleteDuplicates to DeleteNonEmpty. A value inserted inside a range joins that group.
enum class Name : uint8_t {
  IsExactly, NotExactly, OnlyContains, DeleteContains, StartsWith, NotStartsWith, EndsWith,
  NotEndsWith, IsIn, NotIn, Replace, CharExtract, Equals, NotEquals, Less, LessEq, Greater,
  GreaterEq, DeleteDuplicates, DeleteAllDuplicates, DeleteEmpty, DeleteNonEmpty, Math, Convert,
  ConcatColumns
};

// Names must match these texts byte for byte, including case and the leading operator signs.
// Changing one makes the old text unknown, and dispatch then returns the table as it was.
constexpr std::array<std::pair<std::string_view, Name>, 25> kNames = {{
    {"is exactly", Name::IsExactly},
    {"not exactly", Name::NotExactly},
    {"only contains", Name::OnlyContains},
    {"delete contains", Name::DeleteContains},
    {"starts with", Name::StartsWith},
    {"not starts with", Name::NotStartsWith},
    {"ends with", Name::EndsWith},
    {"not ends with", Name::NotEndsWith},
    {"is in", Name::IsIn},
    {"not in", Name::NotIn},
    {"replace", Name::Replace},
    {"char extract", Name::CharExtract},
    {"= equals", Name::Equals},
    {"!= not equals", Name::NotEquals},
    {"< less than", Name::Less},
    {"<= less than or equals", Name::LessEq},
    {"> greater than", Name::Greater},
    {">= greater or equals", Name::GreaterEq},
    {"delete duplicates", Name::DeleteDuplicates},
    {"delete all if duplicates", Name::DeleteAllDuplicates},
    {"delete empty cells", Name::DeleteEmpty},
    {"delete non-empty cells", Name::DeleteNonEmpty},
    {"math", Name::Math},
    {"convert", Name::Convert},
    {"concat_columns", Name::ConcatColumns},
}};

std::optional<Name> find_name(std::string_view name) {
  for (const auto& [text, n] : kNames)
    if (text == name) return n;
  return std::nullopt;
}

// Only reads the table; finish applies the outcome. `col` must be a valid index, which dispatch
// ensures. Paired filters share one rule function and differ only in its last flag.
FilterOutcome run_rule(const Table& t, Name name, size_t col, const Terms& terms,
                       const std::optional<std::vector<ReplacePair>>& pairs) {
  switch (name) {
    case Name::IsExactly: return affix_rule(t, col, terms, Affix::Exact, false);
    case Name::NotExactly: return affix_rule(t, col, terms, Affix::Exact, true);
    case Name::StartsWith: return affix_rule(t, col, terms, Affix::Prefix, false);
    case Name::NotStartsWith: return affix_rule(t, col, terms, Affix::Prefix, true);
    case Name::EndsWith: return affix_rule(t, col, terms, Affix::Suffix, false);
    case Name::NotEndsWith: return affix_rule(t, col, terms, Affix::Suffix, true);
    case Name::OnlyContains: return contains_rule(t, col, terms, false);
    case Name::DeleteContains: return contains_rule(t, col, terms, true);
    case Name::IsIn: return list_rule(t, col, terms, false);
    case Name::NotIn: return list_rule(t, col, terms, true);
    case Name::Replace:
      // Without replacement pairs there is nothing to rewrite, so the rule reports no change.
      return pairs ? replace_rule(t, col, *pairs) : FilterOutcome::unchanged();
    case Name::Equals: return comparison_rule(t, col, terms, CompareOp::Eq);
    case Name::NotEquals: return comparison_rule(t, col, terms, CompareOp::Ne);
    case Name::Less: return comparison_rule(t, col, terms, CompareOp::Lt);
    case Name::LessEq: return comparison_rule(t, col, terms, CompareOp::Le);
    case Name::Greater: return comparison_rule(t, col, terms, CompareOp::Gt);
    case Name::GreaterEq: return comparison_rule(t, col, terms, CompareOp::Ge);
    case Name::DeleteDuplicates: return duplicates_rule(t, col, false);
    case Name::DeleteAllDuplicates: return duplicates_rule(t, col, true);
    case Name::DeleteEmpty: return empties_rule(t, col, false);
    case Name::DeleteNonEmpty: return empties_rule(t, col, true);
    case Name::CharExtract:
    case Name::Math:
    case Name::Convert:
    case Name::ConcatColumns: break;  // handled by the caller
  }
  return FilterOutcome::unchanged();
}

// The true or false text of every row: a column of the two texts gathered by
// the mask, so the rows keep 4-byte codes into a two-value dictionary.
Column mask_column(const RowMask& mask, size_t rows, std::string_view yes, std::string_view no) {
  ColumnBuilder b;
  // The push order fixes the codes: 0 is the false text, 1 the true text. With three rows and mask
  // 1, 0, 1, `pick` becomes 1, 0, 1 and the column reads yes, no, yes.
  b.push(Cell::string(no));
  b.push(Cell::string(yes));
  const Column both = b.finish();
  CountedVector<uint32_t> pick(rows);
  const size_t n = std::min(rows, mask.size());
  for (size_t i = 0; i < n; ++i) pick[i] = mask[i] ? 1 : 0;
  return both.gather(pick);
}

// Rows a mask keeps of a table of `rows` rows (rows past its end are not kept).
size_t kept_rows(const RowMask& mask, size_t rows) {
  // Mask entries beyond the table are ignored too: mask 1, 0, 1, 1 over three rows keeps 2.
  const size_t n = std::min(rows, mask.size());
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) kept += mask[i] ? 1 : 0;
  return kept;
}

// Mask bytes of 0 or 1 over the table's rows, as Table::keep reads them.
std::span<const uint8_t> mask_span(const RowMask& mask, size_t rows) {
  // Borrows the mask's storage, so the mask must outlive the span. It is cut to the same length as
  // in kept_rows, which keeps the count and the flags passed to Table::keep in agreement.
  return std::span<const uint8_t>(mask.data(), std::min(rows, mask.size()));
}

void keep_flagged(Table& t, const RowMask& mask) {
  const size_t kept = kept_rows(mask, t.row_count());
  // Equality means that every row is flagged, so nothing needs rebuilding. A mask shorter than the
  // table cannot get here, and an empty table does with 0 of 0.
  if (kept == t.row_count()) return;
  t = t.keep(mask_span(mask, t.row_count()), kept);
}

Table keep_flagged_copy(const Table& t, const RowMask& mask) {
  const size_t kept = kept_rows(mask, t.row_count());
  if (kept == t.row_count()) return t.clone();  // a plain copy costs less
  return t.keep(mask_span(mask, t.row_count()), kept);
}

// Turns a rule's outcome into the result. `owned` is the input table when the
// caller gave it away, else null (then `in` is copied as needed).
Table finish(const Table& in, Table* owned, FilterOutcome&& out, const std::string& column,
             const std::optional<std::string>& target, std::string_view yes, std::string_view no) {
  // When `owned` is set it is the same table as `in`, so `in` must not be read once this has run.
  // Each path calls it at most once.
  auto take = [&]() -> Table { return owned ? std::move(*owned) : in.clone(); };
  switch (out.kind) {
    case FilterOutcome::Kind::Unchanged: return take();
    case FilterOutcome::Kind::Mask:
      // Overload choice follows ownership: the moved table is changed directly, while the const
      // one is copied only as far as needed.
      return owned ? apply_mask(std::move(*owned), out.flags, target, yes, no)
                   : apply_mask(in, out.flags, target, yes, no);
    // A KeepRows outcome passes no target, so rows are removed even when the caller named a target
    // column.
    case FilterOutcome::Kind::KeepRows:
      return owned ? apply_mask(std::move(*owned), out.flags, std::nullopt, yes, no)
                   : apply_mask(in, out.flags, std::nullopt, yes, no);
    case FilterOutcome::Kind::Rewrite: {
      Table t = take();
      // The new column was computed before the table was moved or cloned. It goes under the target
      // name, or under the filtered column's own name when there is no target.
      place_column(t, target ? *target : column, std::move(out.column));
      return t;
    }
  }
  return take();
}

Table dispatch(const Table& in, Table* owned, std::string_view name, std::string_view column,
               const Terms& terms, const std::optional<std::vector<ReplacePair>>& pairs,
               const std::optional<std::string>& target, std::string_view yes,
               std::string_view no) {
  auto take = [&]() -> Table { return owned ? std::move(*owned) : in.clone(); };
  auto which = find_name(name);
  if (!which) return take();
  // Comes before the column lookup because it takes its inputs from the terms and never uses
  // `column`; the true text is handed on as its last argument.
  if (*which == Name::ConcatColumns) {
    if (owned) {
      Table t = std::move(*owned);
      add_concat_column(t, terms, target, yes);
      return t;
    }
    return concat_columns(in, terms, target, yes);
  }
  const std::string col_name(column);
  if (*which == Name::Convert) {
    Table t = take();
    (void)t.convert_column(col_name);
    return t;
  }
  // Looked up while `in` is still intact; a name the table lacks returns the table unchanged.
  auto col = in.col_idx(column);
  if (!col) return take();
  // Rewrites that need no look at other rows run in one pass over the result.
  auto rewrite_with = [&](auto mapper) -> Table {
    // No mapper could be made from the terms, so the cells stay as they are.
    if (!mapper) return take();
    Table t = take();
    rewrite_cells(t, *col, target ? *target : col_name,
                  [&](const Cell& c) { return (*mapper)(c); });
    return t;
  };
  if (*which == Name::Math) return rewrite_with(math_mapper(terms));
  if (*which == Name::CharExtract) return rewrite_with(char_extract_mapper(terms));
  // run_rule finishes reading `in` before the body of finish can move the table away.
  return finish(in, owned, run_rule(in, *which, *col, terms, pairs), col_name, target, yes, no);
}

}  // namespace

bool is_comparison(std::string_view name) {
  const std::optional<Name> n = find_name(name);
  // For example "<= less than or equals" gives LessEq, inside the range, while "is in" and unknown
  // names give false.
  return n && *n >= Name::Equals && *n <= Name::GreaterEq;
}

bool is_row_deletion(std::string_view name) {
  const std::optional<Name> n = find_name(name);
  // "delete contains" is outside this range and gives false, although its text begins with
  // "delete".
  return n && *n >= Name::DeleteDuplicates && *n <= Name::DeleteNonEmpty;
}

Table apply_mask(Table&& table, const RowMask& mask, const std::optional<std::string>& target,
                 std::string_view true_text, std::string_view false_text) {
  Table t = std::move(table);
  if (!target) {
    keep_flagged(t, mask);
    return t;
  }
  // With a target no row is removed: each row gets one of the two texts.
  place_column(t, *target, mask_column(mask, t.row_count(), true_text, false_text));
  return t;
}

Table apply_mask(const Table& table, const RowMask& mask, const std::optional<std::string>& target,
                 std::string_view true_text, std::string_view false_text) {
  // Filtering straight from the source avoids cloning rows that would then be dropped.
  if (!target) return keep_flagged_copy(table, mask);
  // The clone is a temporary, so this picks the rvalue overload above and does not call itself.
  return apply_mask(table.clone(), mask, target, true_text, false_text);
}

Table apply_filter(const Table& table, std::string_view name, std::string_view column,
                   const Terms& terms, const std::optional<std::vector<ReplacePair>>& pairs,
                   const std::optional<std::string>& target, std::string_view true_text,
                   std::string_view false_text) {
  return dispatch(table, nullptr, name, column, terms, pairs, target, true_text, false_text);
}

Table apply_filter(Table&& table, std::string_view name, std::string_view column,
                   const Terms& terms, const std::optional<std::vector<ReplacePair>>& pairs,
                   const std::optional<std::string>& target, std::string_view true_text,
                   std::string_view false_text) {
  // The same table is passed twice, as the input to read and as the one to move from. Callers must
  // treat theirs as moved from afterwards.
  return dispatch(table, &table, name, column, terms, pairs, target, true_text, false_text);
}

}  // namespace tavlin::filters
