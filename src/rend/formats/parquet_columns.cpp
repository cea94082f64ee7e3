/*
 * Appends rows to a nullable column while keeping its per-row arrays equally long. A string row
 * owns the stored text of its own number until share_texts() adds references; after that, texts
 * can be stored on their own with add_text() and rows pointed at them with push_ref().
 */
#include "formats/parquet_columns.h"

namespace tavlin::formats::parquet {

void Column::reserve(size_t n) {
  valid.reserve(n);
  switch (kind) {
    case ColumnKind::Boolean: bools.reserve(n); break;
    case ColumnKind::Double: doubles.reserve(n); break;
    case ColumnKind::String:
      ends.reserve(n);
      if (shared) refs.reserve(n);
      break;
    case ColumnKind::Other: break;
  }
}

void Column::clear() {
  valid.clear();
  bools.clear();
  doubles.clear();
  bytes.clear();
  ends.clear();
  refs.clear();
  // `kind` is kept, so the column can be refilled with the same type, but sharing has to be
  // started again.
  shared = false;
  null_tail = 0;
}

void Column::push_null() {
  valid.push_back(0);
  switch (kind) {
    case ColumnKind::Boolean: bools.push_back(0); break;
    case ColumnKind::Double: doubles.push_back(0); break;
    case ColumnKind::String:
      // A null row still stores an empty text and refers to it, so `refs` stays as long as
      // `valid`.
      if (shared) refs.push_back(ends.size());
      ends.push_back(bytes.size());
      break;
    case ColumnKind::Other: break;
  }
}

void Column::push_bool(bool v) {
  valid.push_back(1);
  bools.push_back(v ? 1 : 0);
}

void Column::push_double(double v) {
  valid.push_back(1);
  doubles.push_back(v);
}

void Column::push_string(std::string_view v) {
  valid.push_back(1);
  if (shared) refs.push_back(ends.size());
  bytes.append(v);
  ends.push_back(bytes.size());
}

void Column::share_texts() {
  if (shared) return;
  shared = true;
  refs.reserve(ends.capacity());
  refs.resize(valid.size());
  for (size_t i = 0; i < refs.size(); ++i) refs[i] = i;
}

size_t Column::add_text(std::string_view v) {
  bytes.append(v);
  ends.push_back(bytes.size());
  return ends.size() - 1;
}

void Column::push_ref(size_t k) {
  valid.push_back(1);
  refs.push_back(k);
}

}  // namespace tavlin::formats::parquet
