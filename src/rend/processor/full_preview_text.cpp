#include "processor/full_preview_text.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace tavlin::processor {
namespace {

// Escapes as the JSON writer does: quote, backslash and control characters;
// everything else as raw UTF-8.
void append_json_string(std::string& out, std::string_view s) {
  if (!text::is_valid_utf8(s)) (void)JsonValue(std::string(s)).dump();  // throws the writer's error
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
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

void append_cell(std::string& out, const Cell& c) {
  switch (c.kind()) {
    case Cell::Kind::Null: out += "null"; break;
    case Cell::Kind::Bool: out += c.as_bool() ? "true" : "false"; break;
    case Cell::Kind::UInt: append_integer(out, c.as_uint()); break;
    case Cell::Kind::Int: append_integer(out, c.as_int()); break;
    // The writer's own float form keeps this text equal to the other replies.
    case Cell::Kind::Float: out += JsonValue(c.as_float()).dump(); break;
    case Cell::Kind::String: append_json_string(out, c.str()); break;
    case Cell::Kind::Json: out += c.json().dump(); break;
  }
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

void append_row(std::string& out, const Row& row, const std::vector<Member>& members, size_t width) {
  const size_t n = std::min(row.size(), width);
  out.push_back('{');
  bool first = true;
  for (const Member& m : members) {
    if (m.cols.front() >= n) continue;
    size_t col = m.cols.front();
    for (size_t c : m.cols)
      if (c < n) col = c;
    if (!first) out.push_back(',');
    first = false;
    out += m.key;
    append_cell(out, row[col]);
  }
  out.push_back('}');
}

}  // namespace

std::string full_preview_reply_text(const Table& view) {
  std::string out = R"({"status":"ok","data_preview":{"columns":[)";
  for (size_t i = 0; i < view.columns.size(); ++i) {
    if (i) out.push_back(',');
    append_json_string(out, view.columns[i]);
  }
  out += R"(],"rows":[)";
  const std::vector<Member> members = members_of(view.columns);
  const size_t rows = view.rows.size();
  // Growing a text of hundreds of megabytes step by step costs more than
  // writing it: once the first rows are written, reserve for all of them.
  constexpr size_t kSampleRows = 1000;
  for (size_t r = 0; r < rows; ++r) {
    if (r == kSampleRows) {
      const double per_row = static_cast<double>(out.size()) / static_cast<double>(r);
      out.reserve(static_cast<size_t>(per_row * 1.1 * static_cast<double>(rows)) + 64);
    }
    if (r) out.push_back(',');
    append_row(out, view.rows[r], members, view.columns.size());
  }
  out += "]}}";
  return out;
}

}  // namespace tavlin::processor
