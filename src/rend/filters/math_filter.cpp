/*
 * Rewrites a short math form into an expression over data, compiles it once and runs it on cells
 * one at a time. normalize_expr picks the rewrite from how the trimmed text starts, and the
 * MathMapper constructor passes the result to the parser. The program may be absent, so operator()
 * has to cope with that as well as with an evaluation that gives nothing.
 */
#include "filters/math_filter.h"

#include <unicode/uchar.h>

#include <cmath>

#include "base/text.h"
#include "filters/cell_values.h"
#include "filters/unicode_case.h"
#include "math_eval/eval_math.h"

namespace tavlin::math_eval {

namespace {

// Matches don't overlap and inserted text isn't scanned again. `from` must not be empty: find
// would keep returning the same position and the loop would not end.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t i = 0;
  while (true) {
    size_t k = s.find(from, i);
    if (k == std::string_view::npos) break;
    out.append(s.substr(i, k - i));
    out.append(to);
    i = k + from.size();
  }
  out.append(s.substr(i));
  return out;
}

bool starts_alphabetic(std::string_view s) {
  if (s.empty()) return false;
  size_t i = 0;
  char32_t cp = text::next_code_point(s, i);
  return u_isUAlphabetic(static_cast<UChar32>(cp));
}

// Strips parentheses of either kind at both ends without pairing them, so "(2)" and "2)" both give
// "2".
std::string_view strip_parens(std::string_view s) {
  while (!s.empty() && (s.front() == '(' || s.front() == ')')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '(' || s.back() == ')')) s.remove_suffix(1);
  return s;
}

}  // namespace

// The order of the tests matters: "mod ", "div " and "round" also start with a letter and would
// otherwise be taken for function names below.
std::string normalize_expr(std::string_view expr) {
  const std::string e = replace_all(text::trim(expr), "^", "**");
  const std::string l = filters::to_lower(e);
  const std::string_view E = e, L = l;
  auto rest = [](std::string_view s, size_t from) { return std::string(text::trim(s.substr(from))); };

  if (L.starts_with("mod ")) return "data%" + rest(L, 4);
  if (L.starts_with("div ")) return "data//" + rest(L, 4);
  if (L.starts_with("// ")) return "data//" + rest(L, 3);
  if (L.starts_with("round")) {
    // E begins with "round" in some letter case (no other text lower-cases to it).
    std::string_view r = text::trim(strip_parens(text::trim(E.substr(5))));
    if (r.empty()) return "round(data,0)";
    return "round(data," + std::string(r) + ")";
  }
  if (starts_alphabetic(L)) {
    // A bare name becomes a call: "Sqrt" gives "sqrt(data)".
    if (L.find('(') == std::string_view::npos) return std::string(text::trim(L)) + "(data)";
    if (L.find("()") != std::string_view::npos) return replace_all(E, "()", "(data)");
  }
  if (E.starts_with("**")) return "data**" + rest(E, 2);
  if (E.starts_with("//")) return "data//" + rest(E, 2);
  if (!E.empty() && (E[0] == '+' || E[0] == '-' || E[0] == '*' || E[0] == '/'))
    return "data" + e;
  return e;
}

}  // namespace tavlin::math_eval

namespace tavlin::filters {

MathMapper::MathMapper(std::string_view expr)
    : prog_(math_eval::Parser::compile(math_eval::normalize_expr(expr))) {}

Cell MathMapper::operator()(const Cell& c) const {
  std::optional<double> number = cell_number(c);
  // A NaN input keeps its cell, just like a cell without a number.
  if (!number || std::isnan(*number)) return c;
  std::optional<double> v = prog_ ? math_eval::eval_math(*prog_, *number) : std::nullopt;
  // On failure the number itself is written, so the result is still a real cell.
  const double out = v ? *v : *number;
  return std::isfinite(out) ? Cell::real(out) : c;
}

std::optional<MathMapper> math_mapper(const Terms& terms) {
  if (terms.empty()) return std::nullopt;
  return MathMapper(terms.front());
}

}  // namespace tavlin::filters
