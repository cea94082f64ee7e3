#pragma once
// Thrift compact protocol, the encoding of Parquet's metadata: a writer for the
// structures we emit and a bounded reader for files from any writer (unknown
// fields are skipped generically, nesting depth and list sizes are checked
// against the remaining bytes).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::formats::thrift {

enum class Type : uint8_t {
  Stop = 0, BoolTrue = 1, BoolFalse = 2, Byte = 3, I16 = 4, I32 = 5, I64 = 6, Double = 7,
  Binary = 8, List = 9, Set = 10, Map = 11, Struct = 12,
};

// Thrown by the reader on malformed or truncated input. The decoders (the
// formats here and the workbook readers) may throw inside; every function
// another module calls catches and returns a Result instead.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The input ends before the value being read does (more bytes might mend it).
struct Truncated : DecodeError {
  using DecodeError::DecodeError;
};

class Writer {
 public:
  void field_i32(int16_t id, int32_t v);
  void field_i64(int16_t id, int64_t v);
  void field_bool(int16_t id, bool v);
  void field_binary(int16_t id, std::string_view v);
  // A nested struct: begin, its fields, end.
  void begin_struct(int16_t id);
  void end_struct();
  // A list field of `n` elements of `elem`; for struct elements write each as
  // begin_list_struct() ... end_struct().
  void begin_list(int16_t id, Type elem, size_t n);
  void begin_list_struct();
  void list_i32(int32_t v) { varint(zigzag(v)); }
  void list_binary(std::string_view v);
  // Ends the outermost struct (the message itself).
  void stop() { out_.push_back(0); }

  std::string& bytes() { return out_; }

 private:
  static uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
  void varint(uint64_t v);
  void field_header(int16_t id, Type t);

  std::string out_;
  std::vector<int16_t> last_ids_{0};
};

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  struct Field {
    Type type;
    int16_t id;
  };
  // Struct scopes: call begin_struct before reading fields of a nested struct
  // and end_struct after its Stop.
  void begin_struct();
  void end_struct();
  Field next_field();  // type Stop at the end of the struct
  bool read_bool(const Field& f);  // value held in the field header
  int32_t read_i32();
  int64_t read_i64();
  std::string_view read_binary();
  // List header: element type and count (count checked against the bytes left).
  std::pair<Type, uint64_t> read_list_header();
  bool read_list_bool();
  void skip(Type t);

  size_t position() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }

 private:
  uint8_t byte();
  uint64_t varint();
  void skip_depth(Type t, int depth);

  std::string_view data_;
  size_t pos_ = 0;
  std::vector<int16_t> last_ids_{0};
};

}  // namespace tavlin::formats::thrift
