#pragma once
// Streaming XML (expat, SAX style) for workbook parts. Element and attribute
// names are handed over without their namespace prefix, so transitional and
// strict OOXML read alike. Entity declarations (a DTD that could expand into
// huge text) are refused; nothing external is ever loaded.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/zip_reader.h"
#include "table/app_error.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace tavlin::formats {

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attrs` is expat's null-terminated list of name/value pairs (full names).
  virtual void start(std::string_view local, const char** attrs) = 0;
  virtual void end(std::string_view local) = 0;
  // Character data, possibly in several pieces per text node.
  virtual void text(std::string_view) {}

  bool failed() const { return failed_; }
  const AppError& error() const { return error_; }

 protected:
  // Stops parsing: the parser's feed() returns this error.
  void fail(AppError err) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(err);
  }

 private:
  bool failed_ = false;
  AppError error_;
};

// The name after the namespace prefix ("x:row" -> "row").
std::string_view local_name(const char* qname);
// The value of the attribute with this local name, or nullptr.
const char* find_attr(const char** attrs, std::string_view local);

class XmlParser {
 public:
  // `encoding` forces the input encoding (e.g. "UTF-8" for fragments); null
  // lets the document declare it.
  explicit XmlParser(XmlHandler& handler, const char* encoding = nullptr);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Feeds the next piece of the document; `last` on the final piece.
  Status feed(std::string_view data, bool last);

 private:
  void fail(AppError err);
  void check_handler();
  XML_Parser p_;
  XmlHandler& handler_;
  bool failed_ = false;
  AppError error_;
  friend struct XmlCallbacks;
};

// Parses a whole zip member (streamed) with the handler. `max_bytes` caps the
// member's size. Errors name the member.
Status parse_zip_member(const ZipArchive& zip, std::string_view member, XmlHandler& handler, uint64_t max_bytes);

}  // namespace tavlin::formats
