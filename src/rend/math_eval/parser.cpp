/*
 * Turns expression text into a postfix program and runs it on a small value stack. Three levels
 * call each other: sums ask for terms, terms for signed operands, and an operand in parentheses or
 * a call goes back to sums. Each level emits its operator after both operands, so the instruction
 * order alone carries grouping and eval needs no recursion. While emitting, the parser also tracks
 * stack depth, which eval relies on to size its buffer before it starts.
 */
#include "math_eval/parser.h"

#include <cmath>

#include "base/number_text.h"

namespace tavlin::math_eval {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_byte(char c) { return is_ident_start(c) || is_digit(c); }

// Function names match in either case, unlike data, which must be lower case. With two arguments
// only round is known, so log(data, 2) fails to compile.
std::optional<Op> function_op(std::string_view name, bool two_args) {
  std::string low(name);
  for (char& c : low)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (two_args) return low == "round" ? std::optional<Op>(Op::Round2) : std::nullopt;
  static constexpr std::pair<std::string_view, Op> kOne[] = {
      {"log", Op::Log},   {"exp", Op::Exp},   {"sin", Op::Sin},     {"cos", Op::Cos},
      {"tan", Op::Tan},   {"abs", Op::Abs},   {"sqrt", Op::Sqrt},   {"ceil", Op::Ceil},
      {"floor", Op::Floor}, {"log10", Op::Log10}, {"round", Op::Round}};
  for (const auto& [n, op] : kOne)
    if (n == low) return op;
  return std::nullopt;
}

// 10 raised to n by repeated squaring; the reciprocal for negative n.
double pow10_int(int32_t n) {
  // Widened to 64 bits first, because negating the smallest int32_t would overflow. For n = 5 the
  // set bits 1 and 4 multiply in 10 and 10000.
  int64_t e = n < 0 ? -static_cast<int64_t>(n) : n;
  double p = 1, base = 10;
  while (e > 0) {
    if (e & 1) p *= base;
    base *= base;
    e >>= 1;
  }
  return n < 0 ? 1 / p : p;
}

}  // namespace

// Keeps stack_ in step with what eval will do, so a new Op must be sorted here by its net effect.
// data*2+1 runs through depths 1, 2, 1, 2, 1 and records a maximum of 2.
void Parser::emit(Op op, double value) {
  prog_.code_.push_back({op, value});
  switch (op) {
    case Op::Const:
    case Op::Data: ++stack_; break;
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Pow: case Op::Div: case Op::FloorDiv:
    case Op::Mod: case Op::Round2: --stack_; break;
    default: break;  // unary operators and functions keep the count
  }
  if (stack_ > prog_.max_stack_) prog_.max_stack_ = stack_;
}

std::optional<char> Parser::peek() {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return std::nullopt;
  return text[pos];
}

void Parser::consume() {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos < text.size()) ++pos;
}

bool Parser::parse_expr() {
  if (!parse_term()) return false;
  while (true) {
    auto c = peek();
    // An empty optional differs from both characters, so the end of the text also ends the sum
    // successfully.
    if (c != '+' && c != '-') return true;
    consume();
    if (!parse_term()) return false;
    emit(*c == '+' ? Op::Add : Op::Sub);
  }
}

// Power has the same rank as the other operators here and groups from the left: 2*3**2 compiles as
// (2*3)**2 and gives 36. Signs bind tighter still, so -2**2 gives 4.
bool Parser::parse_term() {
  if (!parse_unary()) return false;
  while (true) {
    auto c = peek();
    Op op;
    if (c == '*') {
      consume();
      op = Op::Mul;
      if (peek() == '*') {
        consume();
        op = Op::Pow;
      }
    } else if (c == '/') {
      consume();
      op = Op::Div;
      if (peek() == '/') {
        consume();
        op = Op::FloorDiv;
      }
    } else if (c == '%') {
      consume();
      op = Op::Mod;
    } else {
      return true;
    }
    if (!parse_unary()) return false;
    emit(op);
  }
}

bool Parser::parse_unary() {
  // Runs of signs are read in a loop: each minus negates once.
  bool negate = false;
  while (true) {
    auto c = peek();
    if (c == '+') {
      consume();
    } else if (c == '-') {
      consume();
      negate = !negate;
    } else {
      break;
    }
  }
  auto c = peek();
  bool ok;
  if (c == '(') {
    // Parentheses and calls are what makes the parser recurse, so this shared limit bounds the
    // depth of the native call stack.
    if (depth_ >= kMaxNesting) return false;
    consume();
    ++depth_;
    ok = parse_expr();
    --depth_;
    // The closing parenthesis is optional: (data+1 compiles to the same program as (data+1).
    if (ok && peek() == ')') consume();
  } else if (c && is_ident_start(*c)) {
    // The peek above has already skipped spaces, so pos is at the first byte of the name.
    size_t start = pos;
    while (pos < text.size() && is_ident_byte(text[pos])) ++pos;
    std::string name = text.substr(start, pos - start);
    if (name == "data") {
      emit(Op::Data);
      ok = true;
    } else {
      ok = parse_call(name);
    }
  } else {
    ok = parse_number();
  }
  if (ok && negate) emit(Op::Neg);
  return ok;
}

bool Parser::parse_call(std::string_view name) {
  if (peek() != '(') return false;
  if (depth_ >= kMaxNesting) return false;
  consume();
  ++depth_;
  bool ok = parse_expr();
  bool two = false;
  if (ok && peek() == ',') {
    consume();
    two = true;
    ok = parse_expr();
  }
  --depth_;
  if (!ok) return false;
  if (peek() == ')') consume();
  // Looked up only after the arguments are read, since their number decides between Round and
  // Round2. An unknown name fails the whole compilation.
  auto op = function_op(name, two);
  if (!op) return false;
  emit(*op);
  return true;
}

bool Parser::parse_number() {
  peek();  // skip spaces
  const size_t start = pos;
  while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
  if (pos == start) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
  }
  // The scan only finds where the token ends and would take 1.2.3 as one piece; parse_numeric
  // decides whether that is a number.
  auto v = num::parse_numeric(std::string_view(text).substr(start, pos - start));
  if (!v) return false;
  emit(Op::Const, *v);
  return true;
}

std::optional<Program> Parser::compile(std::string_view text) {
  Parser p(text);
  if (!p.parse_expr()) return std::nullopt;
  return std::move(p.prog_);
}

std::optional<double> Program::eval(double data) const {
  // Small programs use a stack buffer; long ones a heap vector.
  double small[32];
  std::vector<double> big;
  double* st = small;
  // max_stack_ is the exact peak found by emit, so the pushes below need no bounds check.
  if (max_stack_ > 32) {
    big.resize(max_stack_);
    st = big.data();
  }
  size_t n = 0;
  for (const Instr& in : code_) {
    switch (in.op) {
      case Op::Const: st[n++] = in.value; continue;
      case Op::Data: st[n++] = data; continue;
      case Op::Neg: st[n - 1] = -st[n - 1]; continue;
      default: break;
    }
    // This range test depends on the declaration order of Op: one-argument functions must stay
    // between Log and Round, and Round2 must stay outside because it takes two values.
    if (in.op >= Op::Log && in.op <= Op::Round) {
      double& x = st[n - 1];
      switch (in.op) {
        case Op::Log: x = std::log(x); break;
        case Op::Exp: x = std::exp(x); break;
        case Op::Sin: x = std::sin(x); break;
        case Op::Cos: x = std::cos(x); break;
        case Op::Tan: x = std::tan(x); break;
        case Op::Abs: x = std::fabs(x); break;
        case Op::Sqrt: x = std::sqrt(x); break;
        case Op::Ceil: x = std::ceil(x); break;
        case Op::Floor: x = std::floor(x); break;
        case Op::Log10: x = std::log10(x); break;
        default: x = std::round(x); break;
      }
      continue;
    }
    // The right operand is on top; the result overwrites the left one in place. For data - 3 with
    // data = 10, the stack 10, 3 becomes 7.
    const double b = st[--n];
    double& a = st[n - 1];
    switch (in.op) {
      case Op::Add: a = a + b; break;
      case Op::Sub: a = a - b; break;
      case Op::Mul: a = a * b; break;
      case Op::Pow: a = std::pow(a, b); break;
      case Op::Div:
        if (b == 0.0) return std::nullopt;
        a = a / b;
        break;
      case Op::FloorDiv:
        if (b == 0.0) return std::nullopt;
        a = std::floor(a / b);
        break;
      // A zero divisor gives NaN here instead of stopping the evaluation. The result takes the
      // sign of the left operand: -7 % 3 is -1, while -7 // 3 is -3.
      case Op::Mod: a = std::fmod(a, b); break;
      case Op::Round2: {
        // A negative digit count rounds to the left of the point: round(1234.5, -2) uses p = 0.01,
        // rounds 12.345 to 12 and gives 1200.
        const double p = pow10_int(num::to_int32_saturating(b));
        a = std::round(a * p) / p;
        break;
      }
      default: break;
    }
  }
  // A program without instructions leaves n at 0 and gives nothing.
  return n == 1 ? std::optional<double>(st[0]) : std::nullopt;
}

std::optional<double> evaluate(std::string_view expr, double data) {
  auto prog = Parser::compile(expr);
  if (!prog) return std::nullopt;
  return prog->eval(data);
}

}  // namespace tavlin::math_eval
