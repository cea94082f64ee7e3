#pragma once
// Relationship parts of zip-packaged workbooks (_rels/*.rels): which part a
// relationship id or type points at, with targets resolved to member names.
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace tavlin::workbook {

struct Relationship {
  std::string id;
  std::string type;    // full type URI
  std::string target;  // member name inside the package (no leading slash)
  bool external = false;
};

// Parses a .rels part. `source_part` is the member the relationships belong
// to ("" for the package itself); relative targets are resolved against its folder.
Result<std::vector<Relationship>> parse_relationships(std::string_view xml, std::string_view source_part);

// The member name of a source part's relationship part: "xl/workbook.bin" ->
// "xl/_rels/workbook.bin.rels".
std::string rels_part_name(std::string_view source_part);

// Whether a relationship type URI ends with "/" + `last` (transitional and
// strict namespaces alike).
bool rel_type_is(const Relationship& r, std::string_view last);

}  // namespace tavlin::workbook
