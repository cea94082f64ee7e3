#pragma once
// Proleptic Gregorian calendar arithmetic in int64 (no std::chrono::year range trap).
#include <cstdint>
#include <optional>
#include <string>

namespace tavlin::date {

struct CivilDate {
  int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// Range of representable calendar years (that of common date libraries, about
// 262,000 years on either side of year 0). Dates outside it are not produced.
constexpr int64_t kMinYear = -262143;
constexpr int64_t kMaxYear = 262142;

// Days since 1970-01-01 of a civil date, and back. Valid for |year| up to ~10^15.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d);
CivilDate civil_from_days(int64_t z);
bool is_leap_year(int64_t y);
unsigned days_in_month(int64_t y, unsigned m);
bool is_valid_date(int64_t y, unsigned m, unsigned d);

// Date text of a spreadsheet date-time serial, month/day/year without leading
// zeros; the time of day is dropped. Serials below 60 count from 31 Dec 1899 so
// that 59 and 60 both fall on 28 Feb 1900. Out of range: the serial's own text.
std::string excel_datetime_str(double serial, bool date1904);

}  // namespace tavlin::date
