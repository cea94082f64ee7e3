/*
 * Reads request members and builds replies for the handlers. The typed readers go through one
 * lookup that turns an absent member or a request of the wrong shape into null, so a handler picks
 * its own error or default. Replies start from a status object and gain their data members
 * afterwards.
 */
#include "processor/envelope.h"

#include "base/text.h"

namespace tavlin::processor {

JsonValue err500(std::string_view message) {
  JsonValue r = JsonValue::object();
  r["status"] = "500";
  r["message"] = text::to_valid_utf8(message);
  return r;
}

JsonValue ok_reply() {
  JsonValue r = JsonValue::object();
  r["status"] = "ok";
  return r;
}

JsonValue stats_json(uint64_t col_count, uint64_t row_count) {
  return JsonValue::array({row_count, col_count});
}

void add_stats_and_preview(JsonValue& reply, const Table& view) {
  reply["stats"] = stats_json(view.col_count(), view.row_count());
  reply["data_preview"] = view.preview_data();
}

std::vector<std::string> string_elements(const JsonValue& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const JsonValue& v : array)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

const JsonValue& member(const JsonValue& request, std::string_view key) {
  // Static, because callers keep the returned reference; a found member is instead a reference
  // into the request, which must outlive it.
  static const JsonValue null_value;
  if (!request.is_object()) return null_value;
  auto it = request.find(key);
  return it == request.end() ? null_value : *it;
}

bool has_member(const JsonValue& request, std::string_view key) {
  // A member that is present but null counts here, so {"reset_master": null} still names its
  // action.
  return request.is_object() && request.find(key) != request.end();
}

std::optional<std::string> text_member(const JsonValue& request, std::string_view key) {
  const JsonValue& v = member(request, key);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<uint64_t> uint_member(const JsonValue& request, std::string_view key) {
  const JsonValue& v = member(request, key);
  // -1, 2.0 and "2" all give nothing, just as an absent member does.
  if (!v.is_number_unsigned()) return std::nullopt;
  return v.get<uint64_t>();
}

}  // namespace tavlin::processor
