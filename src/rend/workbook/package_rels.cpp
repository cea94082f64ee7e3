/*
 * Turns a relationship part into a list of relationships whose internal targets are full part
 * names. The XML parser drives a handler that tracks element depth, collects the entries and
 * resolves each internal target against the folder of the source part. rels_part_name finds the
 * part to read for a given source, and rel_type_is picks entries from the result by the end of
 * their type.
 */
#include "workbook/package_rels.h"

#include "formats/xml_reader.h"

namespace tavlin::workbook {
namespace {

// Joins a relative target to the source folder and folds "." and ".." segments.
std::string resolve_target(std::string_view source_part, std::string_view target) {
  std::string joined;
  // A leading slash means the package root, so the source folder is left out.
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
      // From "xl/workbook.xml", "../docProps/app.xml" joins to "xl/../docProps/app.xml" and folds
      // to "docProps/app.xml". A ".." at the root has nothing to remove and is dropped.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a source without a folder gives a name
// starting with "_rels/".
std::string rels_part_name(std::string_view source_part) {
  size_t slash = source_part.find_last_of('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : source_part.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? source_part : source_part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Compares only the last path segment, so types with different prefixes match alike. The strict
// size test leaves room for the slash, which stops "worksheet" from matching a type ending in
// "/myworksheet".
bool rel_type_is(const Relationship& r, std::string_view last) {
  return r.type.size() > last.size() && r.type.compare(r.type.size() - last.size(), last.size(), last) == 0 &&
         r.type[r.type.size() - last.size() - 1] == '/';
}

namespace {

// The <Relationship> children of the root element, in order.
class RelsHandler : public formats::XmlHandler {
 public:
  explicit RelsHandler(std::string_view source_part) : source_part_(source_part) {}
  std::vector<Relationship> rels;

  void start(std::string_view name, const char** attrs) override {
    // The depth is raised before the test, so skipped elements also balance the decrement in end.
    if (++depth_ != 2 || name != "Relationship") return;
    auto attr = [&](std::string_view n) {
      const char* v = formats::find_attr(attrs, n);
      return v ? std::string_view(v) : std::string_view();
    };
    Relationship r;
    r.id = attr("Id");
    r.type = attr("Type");
    r.external = attr("TargetMode") == "External";
    // An external target does not name a part of the package, so it is kept as written; folding
    // would collapse the "//" of a URL.
    r.target = r.external ? std::string(attr("Target")) : resolve_target(source_part_, attr("Target"));
    rels.push_back(std::move(r));
  }
  void end(std::string_view) override { --depth_; }

 private:
  // A view only: the source name must outlive the handler.
  std::string_view source_part_;
  int depth_ = 0;
};

}  // namespace

Result<std::vector<Relationship>> parse_relationships(std::string_view xml, std::string_view source_part) {
  // Streaming, like every other part: no tree of a crafted part is ever built.
  RelsHandler handler(source_part);
  formats::XmlParser parser(handler);
  auto st = parser.feed(xml, true);
  if (!st) return AppError("Damaged relationship part: " + st.error().message());
  // A member is not moved implicitly on return; without std::move the list would be copied.
  return std::move(handler.rels);
}

}  // namespace tavlin::workbook
