#pragma once
// AppError: a message with a chain of context messages. A failure reply carries
// the outermost one. Result<T> holds either a value or an AppError.
#include <cassert>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavlin {

class AppError {
 public:
  AppError() = default;
  explicit AppError(std::string message) { chain_.push_back(std::move(message)); }

  // Wraps this error in an outer context message; the new message becomes outermost.
  AppError context(std::string outer) && {
    chain_.push_back(std::move(outer));
    return std::move(*this);
  }
  AppError context(std::string outer) const& {
    AppError copy = *this;
    copy.chain_.push_back(std::move(outer));
    return copy;
  }

  const std::string& message() const {
    static const std::string empty;
    return chain_.empty() ? empty : chain_.back();
  }
  // Innermost first, outermost last.
  const std::vector<std::string>& chain() const { return chain_; }

 private:
  std::vector<std::string> chain_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(AppError err) : v_(std::in_place_index<1>, std::move(err)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const AppError& error() const& { assert(!ok()); return std::get<1>(v_); }
  AppError&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, AppError> v_;
};

// Returns a failed Result's error from the calling function, whose own result
// takes an AppError: TAVLIN_RETURN_IF_ERROR(r) where r names the Result.
#define TAVLIN_RETURN_IF_ERROR(r)          \
  do {                                     \
    if (!(r)) return std::move(r).error(); \
  } while (0)

// Result for operations that give nothing on success.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace tavlin
