#pragma once
// Outcome of a query-builder step: a value, or a failure text that the request
// handler shows to the user as it is (the steps do not build AppErrors).
#include <string>
#include <utility>
#include <variant>

namespace tavlin::processor {

struct QueryFailure {
  std::string text;
};

template <class T>
class [[nodiscard]] QueryResult {
 public:
  QueryResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  QueryResult(QueryFailure f) : v_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const std::string& failure() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, QueryFailure> v_;
};

struct Done {};
using QueryStatus = QueryResult<Done>;
inline QueryStatus query_ok() { return Done{}; }
inline QueryFailure query_fail(std::string text) { return QueryFailure{std::move(text)}; }

}  // namespace tavlin::processor
