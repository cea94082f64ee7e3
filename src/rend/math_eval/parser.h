#pragma once
// Arithmetic expressions over one value named `data`: a recursive-descent
// reader that compiles the text once into a postfix program, evaluated per
// value without recursion. Failure (a syntax error, a division by zero) gives
// nothing; infinities and NaN are values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::math_eval {

// Deepest nesting of parentheses and function calls an expression may use.
constexpr int kMaxNesting = 256;

enum class Op : uint8_t {
  Const, Data, Neg, Add, Sub, Mul, Pow, Div, FloorDiv, Mod,
  Log, Exp, Sin, Cos, Tan, Abs, Sqrt, Ceil, Floor, Log10, Round, Round2
};

struct Instr {
  Op op;
  double value = 0;  // Const only
};

// A compiled expression.
class Program {
 public:
  std::optional<double> eval(double data) const;
  const std::vector<Instr>& code() const { return code_; }

 private:
  friend class Parser;
  std::vector<Instr> code_;
  size_t max_stack_ = 0;
};

// Reads an expression from the start of `text`. Text after a complete
// expression is ignored; only the space character is skipped between tokens.
class Parser {
 public:
  explicit Parser(std::string_view text) : text(text) {}

  // Compiles the whole expression; nothing when it does not read.
  static std::optional<Program> compile(std::string_view text);

  bool parse_expr();
  bool parse_term();
  bool parse_unary();
  // Skips spaces; the byte at the position, or nothing at the end.
  std::optional<char> peek();
  // Skips spaces, then moves one byte forward unless at the end.
  void consume();

  std::string text;
  size_t pos = 0;

 private:
  bool parse_number();
  bool parse_call(std::string_view name);
  void emit(Op op, double value = 0);

  Program prog_;
  size_t depth_ = 0;   // open parentheses and calls
  size_t stack_ = 0;   // values on the stack at this point of the program
};

// Compiles and evaluates `expr` once with `data`.
std::optional<double> evaluate(std::string_view expr, double data);

}  // namespace tavlin::math_eval
