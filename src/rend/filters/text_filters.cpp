/*
 * Builds row masks and keep flags by testing cell text against a list of terms. Each rule prepares
 * its terms once, as a set, a lowered list or a matcher, and then hands mask_of a predicate that
 * depends on the cell alone. The predicates share scratch strings between calls, and a view into
 * them lasts only until the next cell. When affix_rule or contains_rule has no usable terms, it
 * may report the column as unchanged instead of building a mask.
 */
#include "filters/text_filters.h"

#include <string>
#include <unordered_set>

#include "base/number_text.h"
#include "base/text.h"
#include "filters/cell_values.h"
#include "filters/literal_search.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {

namespace {

// Being transparent, together with std::equal_to<>, lets a set of strings be searched with a
// string_view without building a string.
struct SvHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextSet = std::unordered_set<std::string, SvHash, std::equal_to<>>;

// One number cell decides for numeric mode; otherwise the non-null cells must be blank or numeric
// text. So 5 and "abc" give numeric, "5" and "abc" give text, and a column of nulls gives numeric.
// The result doesn't depend on the visiting order.
bool list_column_is_numeric(const Table& t, size_t col) {
  bool all_numeric = true, any_number = false;
  for_each_value(t, col, [&](const Cell& c) {
    if (any_number || c.is_number()) {
      any_number = true;
      return;
    }
    if (!all_numeric || c.is_null()) return;
    if (!c.is_string()) {
      all_numeric = false;
      return;
    }
    std::string_view s = text::trim(c.str());
    if (!s.empty() && !num::is_numeric_text(s)) all_numeric = false;
  });
  return any_number || all_numeric;
}

}  // namespace

FilterOutcome affix_rule(const Table& t, size_t col, const Terms& terms, Affix affix, bool negate) {
  if (affix == Affix::Exact && terms.empty()) return FilterOutcome::unchanged();
  std::vector<std::string> lowered;
  for (const auto& term : terms)
    if (!term.empty()) lowered.push_back(to_lower(term));
  // Empty terms are dropped first because every text starts and ends with the empty string.
  if (affix != Affix::Exact && lowered.empty()) return FilterOutcome::unchanged();

  std::string buf, low;
  if (affix == Affix::Exact) {
    TextSet set(lowered.begin(), lowered.end());
    return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
      // Only the exact test trims the cell: " abc" equals "abc" here but doesn't start with "abc"
      // below.
      lower_into(text::trim(table::cell_text_view(c, buf)), low);
      return set.contains(low) != negate;
    }));
  }
  return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
    lower_into(table::cell_text_view(c, buf), low);
    std::string_view s = low;
    bool hit = false;
    for (const auto& term : lowered) {
      if (affix == Affix::Prefix ? s.starts_with(term) : s.ends_with(term)) {
        hit = true;
        break;
      }
    }
    return hit != negate;
  }));
}

FilterOutcome contains_rule(const Table& t, size_t col, const Terms& terms, bool delete_matching) {
  bool any = false;
  for (const auto& term : terms) any = any || !term.empty();
  if (!any) return FilterOutcome::unchanged();
  ContainsMatcher matcher(terms);
  std::string buf;
  auto flags = mask_of(t, col, [&](const Cell& c) {
    // With delete_matching the flag means "no term found", which is what keep needs; without it
    // the flag means "found".
    return matcher.matches(table::cell_text_view(c, buf)) != delete_matching;
  });
  return delete_matching ? FilterOutcome::keep(std::move(flags))
                         : FilterOutcome::mask(std::move(flags));
}

FilterOutcome list_rule(const Table& t, size_t col, const Terms& terms, bool negate) {
  if (list_column_is_numeric(t, col)) {
    // Terms that don't parse are skipped, and a cell without a number counts as not listed, so
    // negate flags it.
    std::unordered_set<double> numbers;  // a NaN term is never found
    for (const auto& term : terms)
      if (auto v = num::parse_numeric(text::trim(term))) numbers.insert(*v);
    return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
      auto v = cell_number(c);
      return (v && numbers.contains(*v)) != negate;
    }));
  }
  // Text mode compares exactly, with letter case and spaces included.
  TextSet set;
  for (const auto& term : terms)
    if (!term.empty()) set.insert(term);
  std::string buf;
  return FilterOutcome::mask(mask_of(t, col, [&](const Cell& c) {
    return set.contains(table::cell_text_view(c, buf)) != negate;
  }));
}

}  // namespace tavlin::filters
