#pragma once
// A fast tokenizer for pieces of worksheet rows held in memory. It takes only
// the plain markup sheets are written in (ASCII names and attribute values,
// ASCII text with the five named and numeric character references) and hands
// the handler exactly the events expat would; anything else it refuses, and
// the piece goes to expat instead.
#include <string_view>

#include "formats/xml_reader.h"

namespace tavlin::workbook {

enum class ScanResult {
  Done,     // every event delivered, or the handler failed (see its failed())
  Refused,  // markup outside the plain subset: the events so far mean nothing
};

// Scans `xml` as the content of an element named `root` (which the handler
// also sees start and end), like expat given "<root>" + xml + "</root>".
ScanResult scan_rows(std::string_view xml, std::string_view root, formats::XmlHandler& handler);

}  // namespace tavlin::workbook
