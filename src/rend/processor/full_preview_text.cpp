#include "processor/full_preview_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/ordered_pieces.h"
#include "base/parallel.h"
#include "base/text.h"

namespace tavlin::processor {
namespace {

// Escapes as the JSON writer does: quote, backslash and control characters;
// everything else as raw UTF-8.
void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Plain ASCII, the common text, is valid UTF-8 and needs no escapes.
  size_t ascii = 0;
  while (ascii < s.size()) {
    const auto c = static_cast<unsigned char>(s[ascii]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    ++ascii;
  }
  if (ascii < s.size() && !text::is_valid_utf8(s.substr(ascii)))
    (void)JsonValue(std::string(s)).dump();  // throws the writer's error
  out.push_back('"');
  size_t plain = 0;
  for (size_t i = ascii; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(s.substr(plain));
  out.push_back('"');
}

template <class Int>
void append_integer(std::string& out, Int v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// The JSON writer's own float routine keeps this text equal to the other
// replies, without a JSON value and a writer per cell.
void append_float(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, end);
}

// Tag tests rather than kind(): this runs once per cell.
void append_cell(std::string& out, const Cell& c) {
  if (c.is_string())
    append_json_string(out, c.str());
  else if (c.is_float())
    append_float(out, c.as_float());
  else if (c.is_uint())
    append_integer(out, c.as_uint());
  else if (c.is_null())
    out += "null";
  else if (c.is_int())
    append_integer(out, c.as_int());
  else if (c.is_bool())
    out += c.as_bool() ? "true" : "false";
  else
    out += c.json().dump();
}

// One member per distinct column name, at the place of its first column; it
// takes the value of the last column of that name the row reaches.
struct Member {
  std::string key;  // "name":
  std::vector<size_t> cols;
};

std::vector<Member> members_of(const std::vector<std::string>& columns) {
  std::vector<Member> members;
  std::unordered_map<std::string_view, size_t> index;
  for (size_t col = 0; col < columns.size(); ++col) {
    auto [it, fresh] = index.try_emplace(columns[col], members.size());
    if (fresh) {
      Member m;
      append_json_string(m.key, columns[col]);
      m.key.push_back(':');
      members.push_back(std::move(m));
    }
    members[it->second].cols.push_back(col);
  }
  return members;
}

// The column each member takes its value from.
std::vector<const Column*> member_columns(const Table& t, const std::vector<Member>& members) {
  std::vector<const Column*> cols;
  cols.reserve(members.size());
  for (const Member& m : members) cols.push_back(&t.column(m.cols.back()));
  return cols;
}

// Every row is as wide as the table (cells it does not store are null).
void append_row(std::string& out, size_t r, const std::vector<Member>& members,
                const std::vector<const Column*>& cols) {
  out.push_back('{');
  for (size_t m = 0; m < members.size(); ++m) {
    if (m) out.push_back(',');
    out += members[m].key;
    append_cell(out, (*cols[m])[r]);
  }
  out.push_back('}');
}

uint64_t digits(uint64_t v) {
  uint64_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// The least text a cell takes: a text's bytes and quotes (escapes only add),
// an integer's digits; a float at least one byte.
uint64_t cell_text_floor(const Cell& c) {
  if (c.is_string()) return c.str().size() + 2;
  if (c.is_null()) return 4;
  if (c.is_bool()) return c.as_bool() ? 4 : 5;
  if (c.is_uint()) return digits(c.as_uint());
  if (c.is_int()) {
    const int64_t v = c.as_int();
    return v < 0 ? 1 + digits(0 - static_cast<uint64_t>(v)) : digits(static_cast<uint64_t>(v));
  }
  return 1;
}

}  // namespace

uint64_t full_preview_text_floor(const Table& view) {
  const std::vector<Member> members = members_of(view.columns);
  const size_t width = view.columns.size();
  // Braces, commas and member names of a row that reaches n columns: every
  // name is written in every row, so a long name costs its length per row.
  std::vector<uint64_t> row_frame(width + 1, 2);
  {
    uint64_t names = 0, present = 0;
    size_t m = 0;
    for (size_t n = 1; n <= width; ++n) {
      while (m < members.size() && members[m].cols.front() < n) {
        names += members[m].key.size();
        ++present;
        ++m;
      }
      row_frame[n] = 2 + names + present - 1;
    }
  }
  // The envelope, the column list and the commas between rows.
  const std::vector<const Column*> cols = member_columns(view, members);
  const size_t rows = view.row_count();
  uint64_t total = std::string_view(R"({"status":"ok","data_preview":{"columns":[],"rows":[]}})").size();
  for (const std::string& name : view.columns) total += name.size() + 3;
  total -= std::min<size_t>(width, 1) + std::min<size_t>(rows, 1);
  constexpr size_t kSliceRows = 16384;
  const size_t slices = (rows + kSliceRows - 1) / kSliceRows;
  std::vector<uint64_t> sums(slices, 0);
  parallel_for(slices, [&](size_t i) {
    uint64_t sum = 0;
    const size_t end = std::min(rows, (i + 1) * kSliceRows);
    sum += (row_frame[width] + 1) * (end - i * kSliceRows);
    for (const Column* col : cols)
      for (size_t r = i * kSliceRows; r < end; ++r) sum += cell_text_floor((*col)[r]);
    sums[i] = sum;
  });
  for (uint64_t s : sums) total += s;
  return total;
}

std::optional<AppError> check_full_preview_size(const Table& view, uint64_t max_bytes) {
  if (full_preview_text_floor(view) <= max_bytes) return std::nullopt;
  std::string msg = "Full preview too large: ";
  num::append_uint(msg, view.row_count());
  msg += " rows x ";
  num::append_uint(msg, view.columns.size());
  msg += " columns exceed the available memory";
  return AppError(msg);
}

std::string full_preview_reply_text(const Table& view) {
  std::string out = R"({"status":"ok","data_preview":{"columns":[)";
  for (size_t i = 0; i < view.columns.size(); ++i) {
    if (i) out.push_back(',');
    append_json_string(out, view.columns[i]);
  }
  out += R"(],"rows":[)";
  const std::vector<Member> members = members_of(view.columns);
  const std::vector<const Column*> cols = member_columns(view, members);
  const size_t rows = view.row_count();
  // Rows are written in slices on the worker pool and appended to the reply
  // in order; only a bounded number of slice texts exist beside the reply.
  // Small slices, so that no thread waits long for a slow one.
  constexpr size_t kSliceRows = 2048;
  constexpr size_t kAhead = 64;
  const size_t slices = (rows + kSliceRows - 1) / kSliceRows;
  const size_t rows_at = out.size();
  size_t appended = 0;  // rows in the reply so far
  std::atomic<size_t> slice_bytes{0};  // the size of a slice text lately: new ones start that large
  OrderedPieces<std::string> texts(kAhead, [&](std::string& text) {
    const size_t end = std::min(rows, appended + kSliceRows);
    if (out.capacity() - out.size() < text.size()) {
      // Growing a text of hundreds of megabytes step by step costs more than
      // writing it: reserve for the rows left at the size per row so far.
      const size_t written = out.size() - rows_at + text.size();
      const double per_row = static_cast<double>(written) / static_cast<double>(end);
      out.reserve(out.size() + text.size() + static_cast<size_t>(per_row * 1.05 * static_cast<double>(rows - end)) + 64);
    }
    out += text;
    appended = end;
    return true;
  });
  for (size_t i = 0; i < slices; ++i) {
    texts.submit([&, i] {
      std::string text;
      const size_t guess = slice_bytes.load(std::memory_order_relaxed);
      text.reserve(guess + guess / 8);
      const size_t first = i * kSliceRows;
      const size_t end = std::min(rows, first + kSliceRows);
      for (size_t r = first; r < end; ++r) {
        if (r) text.push_back(',');
        append_row(text, r, members, cols);
      }
      slice_bytes.store(text.size(), std::memory_order_relaxed);
      return text;
    });
  }
  // The first failing row in table order decides the failure.
  texts.finish();
  out += "]}}";
  return out;
}

}  // namespace tavlin::processor
