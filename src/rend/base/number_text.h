#pragma once
// Number text that never depends on the process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::num {

// A float in plain decimal notation with the shortest digits that read back as
// the same value; never an exponent. Integral values below 1e15 get no decimals
// (-0.0 gives "-0"). Non-finite values give "NaN", "inf" or "-inf".
std::string format_float(double x);
// The same text written into `buf` (at least kFloatTextMax bytes); returns its length.
constexpr size_t kFloatTextMax = 352;
size_t write_float(char* buf, double x);
void append_float(std::string& out, double x);
void append_uint(std::string& out, uint64_t v);
void append_int(std::string& out, int64_t v);

// The numeric-text grammar: optional sign, digits with an optional point (at
// least one digit), optional exponent; or inf/infinity/nan in any case after an
// optional sign. The caller trims. Out-of-range values give +-inf or +-0.
std::optional<double> parse_numeric(std::string_view s);
bool is_numeric_text(std::string_view s);

// Float to integer conversions that saturate instead of invoking UB.
// NaN gives nullopt for the checked forms.
std::optional<int64_t> to_int64_checked(double x);  // nullopt when NaN or out of range
int64_t to_int64_saturating(double x);              // NaN gives 0
int32_t to_int32_saturating(double x);              // NaN gives 0

}  // namespace tavlin::num
