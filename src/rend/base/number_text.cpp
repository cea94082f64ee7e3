/*
 * Turns numbers into text with std::to_chars and text into numbers with std::from_chars. The float
 * writers all end in write_float, which fills a caller's buffer. parse_numeric checks the grammar
 * by hand first, so from_chars settles the value but not what is accepted. The integer conversions
 * test the range before they cast, because casting a double that does not fit is undefined
 * behaviour. No state is kept between calls.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavlin::num {

// The longest uint64_t has 20 digits, so the buffer cannot run short and r.ec needs no check.
void append_uint(std::string& out, uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_int(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Takes the shortest digits from to_chars and only moves the point. No terminator is written. Tiny
// values give the long texts: -5e-324 takes 327 characters (sign, "0.", 323 zeros, one digit),
// which kFloatTextMax must cover.
size_t write_float(char* out, double x) {
  char* o = out;
  auto put = [&o](std::string_view t) {
    std::memcpy(o, t.data(), t.size());
    o += t.size();
  };
  if (std::isnan(x)) {
    put("NaN");
    return static_cast<size_t>(o - out);
  }
  if (std::isinf(x)) {
    put(x < 0 ? "-inf" : "inf");
    return static_cast<size_t>(o - out);
  }
  // -0.0 == 0.0 holds, so only signbit tells the two apart.
  if (x == 0.0) {
    put(std::signbit(x) ? "-0" : "0");
    return static_cast<size_t>(o - out);
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]XX.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  bool neg = false;
  if (sci.front() == '-') {
    neg = true;
    sci.remove_prefix(1);
  }
  size_t epos = sci.find('e');
  std::string_view mant = sci.substr(0, epos);
  int exp = 0;
  // from_chars reads a minus but refuses a plus, so the plus is stepped over.
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  char digits[32];
  size_t nd = 0;
  for (char c : mant)
    if (c != '.') digits[nd++] = c;
  // Value = 0.d1d2...dn * 10^(exp+1); point sits after (exp+1) digits.
  int point = exp + 1;
  if (neg) *o++ = '-';
  // 0.00123 is 1.23e-03: point is -2, giving "0.", two zeros, then "123".
  if (point <= 0) {
    put("0.");
    std::memset(o, '0', static_cast<size_t>(-point));
    o += -point;
    put({digits, nd});
  } else if (static_cast<size_t>(point) >= nd) {
    // 1200 is 1.2e+03: two digits and point 4, so two zeros follow and no point is written.
    put({digits, nd});
    std::memset(o, '0', static_cast<size_t>(point) - nd);
    o += static_cast<size_t>(point) - nd;
  } else {
    // 1234.5 is 1.2345e+03: point 4 splits the five digits into "1234" and "5".
    put({digits, static_cast<size_t>(point)});
    *o++ = '.';
    put({digits + point, nd - static_cast<size_t>(point)});
  }
  return static_cast<size_t>(o - out);
}

void append_float(std::string& out, double x) {
  char buf[kFloatTextMax];
  out.append(buf, write_float(buf, x));
}

std::string format_float(double x) {
  std::string s;
  append_float(s, x);
  return s;
}

namespace {

// Only `a` is lowered, so `b` must already be lower case.
bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

// The whole text must match: ".5" and "5." pass, while ".", "1e" and " 1" give nullopt.
std::optional<double> parse_numeric(std::string_view s) {
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  // The sign comes off here because from_chars takes no plus. A second sign, as in "+-5", then
  // fails for want of digits.
  std::string_view body = s.substr(i);
  if (ieq(body, "inf") || ieq(body, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (ieq(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  size_t j = 0, digits = 0;
  while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j, ++digits;
  if (j < body.size() && body[j] == '.') {
    ++j;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
    size_t k = j + 1;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
    size_t ed = 0;
    while (k < body.size() && body[k] >= '0' && body[k] <= '9') ++k, ++ed;
    if (ed == 0) return std::nullopt;
    j = k;
  }
  if (j != body.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  // from_chars gives the same code for too large and too small and leaves v unset, so the text has
  // to tell which it was.
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: decide from the decimal magnitude of the text.
    size_t e = body.find_first_of("eE");
    std::string_view mant = body.substr(0, e);
    long long mag = 0;  // position of the first non-zero digit relative to the point
    size_t dot = mant.find('.');
    std::string_view ip = mant.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view() : mant.substr(dot + 1);
    size_t nz = ip.find_first_not_of('0');
    if (nz != std::string_view::npos) {
      // "00123.4" gives 3; in the other branch "0.00012" gives -3.
      mag = static_cast<long long>(ip.size() - nz);
    } else {
      size_t fz = fp.find_first_not_of('0');
      mag = fz == std::string_view::npos ? -1000000 : -static_cast<long long>(fz);
    }
    long long ex = 0;
    if (e != std::string_view::npos) {
      std::string_view es = body.substr(e + 1);
      bool eneg = !es.empty() && es[0] == '-';
      if (!es.empty() && (es[0] == '-' || es[0] == '+')) es.remove_prefix(1);
      for (char c : es) {
        ex = ex * 10 + (c - '0');
        // Stopping here keeps a very long exponent from overflowing ex.
        if (ex > 100000000) break;
      }
      if (eneg) ex = -ex;
    }
    // "1e400" sums to 401 and gives infinity; "1e-400" sums to -399 and gives zero.
    v = (mag + ex > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Applied last, so "-0" and "-1e-400" both keep their sign as -0.0.
  return neg ? -v : v;
}

bool is_numeric_text(std::string_view s) { return parse_numeric(s).has_value(); }

std::optional<int64_t> to_int64_checked(double x) {
  if (std::isnan(x)) return std::nullopt;
  // The upper bound is 2^63, as the largest int64_t has no exact double. It is excluded, while
  // -2^63 itself fits.
  if (x >= 9223372036854775808.0 || x < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(x);
}

int64_t to_int64_saturating(double x) {
  // NaN fails both comparisons below and would reach the cast.
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int32_t to_int32_saturating(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (x < -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

}  // namespace tavlin::num
