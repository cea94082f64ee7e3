#include "file_io/delimited_writer.h"

#include <string>

namespace tavlin::file_io {

namespace {

constexpr size_t kChunk = size_t{1} << 16;

bool needs_quotes(std::string_view s, char delimiter) {
  for (char c : s)
    if (c == delimiter || c == '"' || c == '\n' || c == '\r') return true;
  return false;
}

void append_field(std::string& out, std::string_view s, char delimiter) {
  if (!needs_quotes(s, delimiter)) {
    out += s;
    return;
  }
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

class RecordWriter {
 public:
  RecordWriter(char delimiter, formats::ByteSink& sink) : delim_(delimiter), sink_(sink) { buf_.reserve(kChunk * 2); }

  // Fields come one by one through field_text / field_cell.
  void begin() { start_ = buf_.size(); }
  void separator() { buf_.push_back(delim_); }
  void text(std::string_view s) { append_field(buf_, s, delim_); }
  void cell(const Cell& c) {
    if (c.is_string()) {
      append_field(buf_, c.str(), delim_);
    } else if (c.is_json()) {
      append_field(buf_, table::cell_as_str(c), delim_);
    } else {
      table::append_cell_text(buf_, c);  // numbers and booleans never need quotes
    }
  }
  Status end() {
    if (buf_.size() == start_) buf_ += "\"\"";
    buf_.push_back('\n');
    if (buf_.size() >= kChunk) return flush();
    return ok_status();
  }
  Status flush() {
    Status st = sink_.write(buf_);
    buf_.clear();
    return st;
  }

 private:
  char delim_;
  formats::ByteSink& sink_;
  std::string buf_;
  size_t start_ = 0;
};

}  // namespace

Status write_delimited(const Table& table, char delimiter, formats::ByteSink& sink) {
  RecordWriter w(delimiter, sink);
  const size_t ncols = table.columns.size();
  w.begin();
  for (size_t j = 0; j < ncols; ++j) {
    if (j) w.separator();
    w.text(table.columns[j]);
  }
  if (Status st = w.end(); !st.ok()) return st;
  static const Cell kNull;
  for (const Row& row : table.rows) {
    w.begin();
    for (size_t j = 0; j < ncols; ++j) {
      if (j) w.separator();
      w.cell(j < row.size() ? row[j] : kNull);
    }
    if (Status st = w.end(); !st.ok()) return st;
  }
  return w.flush();
}

}  // namespace tavlin::file_io
