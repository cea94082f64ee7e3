#include "workbook/package_rels.h"

#include <pugixml.hpp>

namespace tavlin::workbook {
namespace {

// Joins a relative target to the source folder and folds "." and ".." segments.
std::string resolve_target(std::string_view source_part, std::string_view target) {
  std::string joined;
  if (!target.empty() && target.front() == '/') {
    joined.assign(target.substr(1));
  } else {
    size_t slash = source_part.find_last_of('/');
    if (slash != std::string_view::npos) joined.assign(source_part.substr(0, slash + 1));
    joined.append(target);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string seg = joined.substr(start, end - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(std::move(seg));
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out.push_back('/');
    out += p;
  }
  return out;
}

}  // namespace

std::string rels_part_name(std::string_view source_part) {
  size_t slash = source_part.find_last_of('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : source_part.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? source_part : source_part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

bool rel_type_is(const Relationship& r, std::string_view last) {
  return r.type.size() > last.size() && r.type.compare(r.type.size() - last.size(), last.size(), last) == 0 &&
         r.type[r.type.size() - last.size() - 1] == '/';
}

Result<std::vector<Relationship>> parse_relationships(std::string_view xml, std::string_view source_part) {
  pugi::xml_document doc;
  // pugixml expands no declared entities, so a DOCTYPE cannot blow up the text.
  auto res = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!res) return AppError(std::string("Damaged relationship part: ") + res.description());
  std::vector<Relationship> out;
  for (pugi::xml_node n : doc.document_element().children()) {
    std::string_view name = n.name();
    if (size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name != "Relationship") continue;
    Relationship r;
    r.id = n.attribute("Id").value();
    r.type = n.attribute("Type").value();
    r.external = std::string_view(n.attribute("TargetMode").value()) == "External";
    r.target = r.external ? n.attribute("Target").value() : resolve_target(source_part, n.attribute("Target").value());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tavlin::workbook
