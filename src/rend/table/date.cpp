/*
 * Converts between calendar dates and day counts from 1970-01-01 with integer arithmetic, and
 * prints spreadsheet serials as dates. Both conversions use years starting in March, so the leap
 * day comes last, and 400-year eras of 146097 days. The serial text chains them: base date to day
 * count, add days, back to a date.
 */
#include "table/date.h"

#include <cmath>

#include "base/number_text.h"

namespace tavlin::date {

// Howard Hinnant's public-domain days_from_civil / civil_from_days.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Floors for negative years, keeping yoe in 0..399: year -1 gives era -1, yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The last term keeps an era's final day in year 399: 146096 gives 145999 / 365, not 146000 /
  // 365 = 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; month 0 would wrap to a huge one.
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

bool is_valid_date(int64_t y, unsigned m, unsigned d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::string excel_datetime_str(double serial, bool date1904) {
  double s = serial;
  if (date1904) s += 1462;
  double days = s >= 60 ? s : s + 1;
  // Milliseconds after 1899-12-30, rounded half away from zero. The range check
  // keeps the int64 conversion defined; the date library's range is years
  // -262143..262142 (chrono's), so stay within that.
  constexpr double kMaxAbsDays = 95000000.0;  // ~260,000 years
  if (!std::isfinite(days) || std::fabs(days) > kMaxAbsDays) return num::format_float(serial);
  double ms = std::round(days * 86400000.0);
  int64_t ims = static_cast<int64_t>(ms);
  // Floors, so one millisecond before the base falls on day -1, not 0.
  int64_t day = ims >= 0 ? ims / 86400000 : -((-ims + 86400000 - 1) / 86400000);
  CivilDate c = civil_from_days(days_from_civil(1899, 12, 30) + day);
  if (c.year < kMinYear || c.year > kMaxYear) return num::format_float(serial);
  std::string out;
  num::append_uint(out, c.month);
  out.push_back('/');
  num::append_uint(out, c.day);
  out.push_back('/');
  num::append_int(out, c.year);
  return out;
}

}  // namespace tavlin::date
