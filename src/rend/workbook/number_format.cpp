/*
 * Tells whether a cell style shows dates. A format code is scanned once, when it is added, and
 * only the verdict is kept under its id; each style then stores the verdict for its format id, so
 * a lookup by style is a plain index. Styles added before their codes hold the built-in answer
 * until resolve runs.
 */
#include "workbook/number_format.h"

namespace tavlin::workbook {
namespace {

bool is_date_letter(char c) {
  switch (c) {
    case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D':
    case 'h': case 'H': case 's': case 'S':
      return true;
    default:
      return false;
  }
}

// [h], [hh], [m], [mm], [s], [ss] (any case): elapsed time.
bool is_elapsed_bracket(std::string_view inner) {
  if (inner.empty() || inner.size() > 2) return false;
  // Setting bit 0x20 folds ASCII capitals to lower case, so "Hh" passes as "hh", while "hm" fails
  // below because its letters differ.
  char c = inner[0] | 0x20;
  if (c != 'h' && c != 'm' && c != 's') return false;
  return inner.size() == 1 || (inner[1] | 0x20) == c;
}

}  // namespace

bool is_builtin_date_format(uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Scans up to the first date letter. In `0" d";yyyy` the zero is passed over, the quoted d is
// skipped, and the semicolon returns false before the y is seen. An unclosed quote or bracket also
// gives false.
bool is_date_format_code(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    switch (c) {
      case ';':
        return false;  // only the first section (positive numbers) decides
      case '"': {
        size_t end = code.find('"', i + 1);
        if (end == std::string_view::npos) return false;
        i = end;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is literal (or a fill / width character)
        break;
      case '[': {
        size_t end = code.find(']', i + 1);
        if (end == std::string_view::npos) return false;
        if (is_elapsed_bracket(code.substr(i + 1, end - i - 1))) return true;
        i = end;
        break;
      }
      default:
        if (is_date_letter(c)) return true;
    }
  }
  return false;
}

void NumberFormats::add_code(uint32_t id, std::string_view code) { custom_[id] = is_date_format_code(code); }

bool NumberFormats::format_is_date(uint32_t id) const {
  auto it = custom_.find(id);
  return it != custom_.end() ? it->second : is_builtin_date_format(id);
}

void NumberFormats::add_style(uint32_t format_id) {
  style_format_.push_back(format_id);
  style_is_date_.push_back(format_is_date(format_id));
}

// Needed because add_style fixed each flag with the codes known at that moment.
void NumberFormats::resolve() {
  for (size_t i = 0; i < style_format_.size(); ++i) style_is_date_[i] = format_is_date(style_format_[i]);
}

}  // namespace tavlin::workbook
