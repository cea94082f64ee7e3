#pragma once
// Which number formats make a workbook number a date-time cell. Shared by the
// xlsx, xls and xlsb readers so the same workbook gives the same table.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavlin::workbook {

// Built-in format ids that show dates or times: 14-22, 27-36, 45-47, 50-58.
bool is_builtin_date_format(uint32_t id);

// A format code shows a date or time when its first section holds one of the
// letters y, m, d, h, s (any case) outside quoted text, escapes (\x, _x, *x)
// and [...] brackets; an elapsed-time bracket ([h], [mm], [ss], ...) counts too.
// "yyyy-mm-dd", "[h]:mm:ss" and "[$-409]d-mmm" are dates; "0.00", "[Red]0" and
// "\"days\" 0" are not.
bool is_date_format_code(std::string_view code);

// The number formats of one workbook and the cell styles that point at them.
class NumberFormats {
 public:
  // A format code declared by the workbook (it overrides a built-in of that id).
  void add_code(uint32_t id, std::string_view code);
  // Style (cell format) number i uses format id `id`; call in style order.
  void add_style(uint32_t format_id);
  bool format_is_date(uint32_t id) const;
  // Whether the cell style with this index shows dates; unknown styles do not.
  bool style_is_date(size_t style) const {
    return style < style_is_date_.size() && style_is_date_[style];
  }
  // Recomputes the style flags after codes were added after styles.
  void resolve();

 private:
  std::unordered_map<uint32_t, bool> custom_;  // id -> code is a date
  std::vector<uint32_t> style_format_;
  std::vector<bool> style_is_date_;
};

}  // namespace tavlin::workbook
