#include "processor/processor.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/budget.h"
#include "processor/envelope.h"

namespace tavlin::processor {
namespace {

class NestingTooDeep : public std::runtime_error {
 public:
  NestingTooDeep() : std::runtime_error("nesting deeper than " + std::to_string(kMaxRequestDepth) + " levels") {}
};

std::string failure_text(std::string_view message) {
  return err500(message).dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

// The JSON reader skips a leading UTF-8 byte-order mark on its own; a request
// text starting with one is no JSON text, so it is refused here.
bool starts_with_bom(std::string_view s) { return s.substr(0, 3) == "\xEF\xBB\xBF"; }

JsonValue parse_request(std::string_view text) {
  if (starts_with_bom(text))
    throw std::invalid_argument("syntax error at line 1, column 1: unexpected byte-order mark");
  auto depth_guard = [](int depth, JsonValue::parse_event_t, JsonValue&) {
    if (depth > kMaxRequestDepth) throw NestingTooDeep();
    return true;
  };
  JsonValue value = JsonValue::parse(text.begin(), text.end(), depth_guard);
  // The reader takes a NUL byte between tokens for the end of the input, so
  // anything after one would go unread; no valid JSON text holds that byte.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    throw std::invalid_argument("syntax error at byte " + std::to_string(nul + 1) +
                                ": unexpected NUL byte; expected end of input");
  return value;
}

// Debug builds: a request whose handler left a held table unsound stops the
// process here, at that request.
void verify_tables(const std::optional<DfState>& df) {
#ifndef NDEBUG
  if (!df) return;
  for (const SharedTable* t : {&df->orig, &df->base, &df->view, &df->filtered, &df->grouped})
    if (t->has_value()) (*t)->verify();
#else
  (void)df;
#endif
}

}  // namespace

std::string Processor::process(std::string_view request_text) noexcept {
  // Runs last, once the request's tables and texts are gone; only after a
  // request that dropped counted memory or was refused, so that the many
  // small requests (preview slices while scrolling) do not walk the heap.
  struct GiveBackHeap {
    const int64_t counted = budget::counted_bytes();
    const uint64_t refusals = budget::last_refusal().serial;
    ~GiveBackHeap() {
      if (budget::counted_bytes() < counted || budget::last_refusal().serial != refusals) budget::return_free_heap();
    }
  } give_back;
  try {
    JsonValue request;
    try {
      request = parse_request(request_text);
    } catch (const NestingTooDeep& e) {
      return failure_text(std::string("JSON parse error: ") + e.what());
    } catch (const std::invalid_argument& e) {
      return failure_text(std::string("JSON parse error: ") + e.what());
    } catch (const JsonValue::exception& e) {
      return failure_text("JSON parse error: " + json_error_description(e));
    }
    try {
      if (std::optional<std::string> text = ready_text(request)) return std::move(*text);
    } catch (const JsonValue::exception& e) {
      return failure_text("JSON encode failed: " + json_error_description(e));
    }
    JsonValue reply = dispatch(request);
    verify_tables(df);
    try {
      return reply.dump();
    } catch (const JsonValue::exception& e) {
      return failure_text("JSON encode failed: " + json_error_description(e));
    }
  } catch (const std::bad_alloc&) {
    return R"({"status":"500","message":"Out of memory"})";
  } catch (const std::exception& e) {
    try {
      return failure_text(std::string("Internal error: ") + e.what());
    } catch (...) {
      return R"({"status":"500","message":"Internal error"})";
    }
  } catch (...) {
    return R"({"status":"500","message":"Internal error"})";
  }
}

}  // namespace tavlin::processor
