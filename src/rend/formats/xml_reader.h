#pragma once
// Streaming XML (expat, SAX style) for workbook parts. Element and attribute
// names are handed over without their namespace prefix, so transitional and
// strict OOXML read alike; a parser made with namespace processing also tells
// the handler each element's namespace. Entity declarations (a DTD that could
// expand into huge text) are refused, nothing external is ever loaded, and
// elements may nest at most kMaxXmlDepth deep.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "formats/zip_reader.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace tavlin::formats {

// Far beyond any workbook part; a crafted part of unclosed elements otherwise
// makes the parser's element stack grow without bound.
constexpr int kMaxXmlDepth = 256;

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
  // The namespace of the element being started or ended: its URI with a
  // namespace-processing parser, else empty.
  std::string_view element_ns() const { return ns_; }

  // Stops parsing: the parser's feed() returns this error.
  void fail(AppError err) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(err);
  }

 private:
  friend struct XmlCallbacks;
  bool failed_ = false;
  AppError error_;
  std::string_view ns_;
};

// The name after the namespace prefix or URI ("x:row" -> "row").
std::string_view local_name(const char* qname);
// The value of the attribute with this local name, or nullptr.
const char* find_attr(const char** attrs, std::string_view local);

class XmlParser {
 public:
  // `encoding` forces the input encoding (e.g. "UTF-8" for fragments); null
  // lets the document declare it. With `namespaces`, prefixes are resolved
  // (an undeclared prefix is an error) and element_ns() gives the URI.
  explicit XmlParser(XmlHandler& handler, const char* encoding = nullptr, bool namespaces = false);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Feeds the next piece of the document; `last` on the final piece. What
  // the handler throws (a budget refusal) stops the parse and is rethrown
  // here, by this and every later call.
  Status feed(std::string_view data, bool last);

 private:
  void fail(AppError err);
  void check_handler();
  template <class Body>
  void guard(Body&& body) noexcept;
  XML_Parser p_;
  XmlHandler& handler_;
  bool failed_ = false;
  AppError error_;
  std::exception_ptr thrown_;
  int depth_ = 0;
  friend struct XmlCallbacks;
};

// Parses a whole zip member (streamed) with the handler. `max_bytes` caps the
// member's size. Errors name the member.
Status parse_zip_member(const ZipArchive& zip, std::string_view member, XmlHandler& handler, uint64_t max_bytes,
                        bool namespaces = false);

}  // namespace tavlin::formats
