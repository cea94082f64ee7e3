/*
 * Drives expat over XML that arrives in pieces and turns its C callbacks into calls on an
 * XmlHandler. Each callback runs inside guard(), hands the element or text to the handler, then
 * asks whether the handler has failed. A failure or exception is stored in the parser, which stops
 * expat; feed() looks at that stored state before it looks at expat's own status.
 * parse_zip_member() joins this to a zip stream, whose empty chunk serves as the end of the
 * document.
 */
#include "formats/xml_reader.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <limits>

namespace tavlin::formats {
namespace {

// Between a namespace URI and the local name in names from a namespace-processing
// parser; a character XML text cannot hold.
constexpr char kNsSeparator = '\x1F';

// The view points into expat's name buffer, so it holds only during the callback that received the
// name.
std::string_view uri_of(const char* name) {
  const char* sep = std::strrchr(name, kNsSeparator);
  return sep ? std::string_view(name, static_cast<size_t>(sep - name)) : std::string_view();
}

}  // namespace

// An exception must not unwind through expat's C frames: a callback keeps
// what it throws and stops the parser, and feed() rethrows it once XML_Parse
// has returned.
template <class Body>
void XmlParser::guard(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    thrown_ = std::current_exception();
    failed_ = true;
    // XML_FALSE makes the stop final rather than a pause that could be resumed.
    XML_StopParser(p_, XML_FALSE);
  }
}

struct XmlCallbacks {
  static void XMLCALL start(void* ud, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<XmlParser*>(ud);
    if (self->failed_) return;  // the parser may still report what it had read
    self->guard([&] {
      // The root counts as depth 1, so with a limit of 256 the 257th open element fails, before
      // the handler sees it.
      if (++self->depth_ > kMaxXmlDepth) return self->fail(AppError("XML elements nest too deeply"));
      self->handler_.ns_ = uri_of(name);
      self->handler_.start(local_name(name), attrs);
      self->check_handler();
    });
  }
  static void XMLCALL end(void* ud, const XML_Char* name) {
    auto* self = static_cast<XmlParser*>(ud);
    if (self->failed_) return;
    self->guard([&] {
      --self->depth_;
      self->handler_.ns_ = uri_of(name);
      self->handler_.end(local_name(name));
      self->check_handler();
    });
  }
  static void XMLCALL text(void* ud, const XML_Char* s, int len) {
    auto* self = static_cast<XmlParser*>(ud);
    if (self->failed_) return;
    self->guard([&] {
      self->handler_.text(std::string_view(s, static_cast<size_t>(len)));
      self->check_handler();
    });
  }
  static void XMLCALL entity_decl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* self = static_cast<XmlParser*>(ud);
    // Fails on the declaration itself, whether or not the entity is ever used. No failed_ test is
    // needed first, as fail() keeps an earlier error.
    self->guard([&] { self->fail(AppError("XML entity declarations are not allowed")); });
  }
};

std::string_view local_name(const char* qname) {
  std::string_view s(qname);
  // A URI has colons of its own: after a URI, the rest is the local name.
  size_t cut = s.rfind(kNsSeparator);
  // Without a separator the last colon decides: "x:row" gives "row", and a plain "row" comes back
  // whole.
  if (cut == std::string_view::npos) cut = s.rfind(':');
  return cut == std::string_view::npos ? s : s.substr(cut + 1);
}

const char* find_attr(const char** attrs, std::string_view local) {
  // Names and values alternate, hence the step of two. Prefixes are ignored, so of "r:id" and "id"
  // the one listed first answers a search for "id".
  for (; *attrs; attrs += 2)
    if (local_name(attrs[0]) == local) return attrs[1];
  return nullptr;
}

XmlParser::XmlParser(XmlHandler& handler, const char* encoding, bool namespaces) : handler_(handler) {
  p_ = namespaces ? XML_ParserCreateNS(encoding, kNsSeparator) : XML_ParserCreate(encoding);
  if (!p_) throw std::bad_alloc();
  XML_SetUserData(p_, this);
  XML_SetElementHandler(p_, XmlCallbacks::start, XmlCallbacks::end);
  XML_SetCharacterDataHandler(p_, XmlCallbacks::text);
  XML_SetEntityDeclHandler(p_, XmlCallbacks::entity_decl);
}

XmlParser::~XmlParser() { XML_ParserFree(p_); }

void XmlParser::fail(AppError err) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(err);
  XML_StopParser(p_, XML_FALSE);
}

// The handler can only record its failure; this carries it over to the parser, which can stop
// expat.
void XmlParser::check_handler() {
  if (handler_.failed()) fail(handler_.error());
}

Status XmlParser::feed(std::string_view data, bool last) {
  if (thrown_) std::rethrow_exception(thrown_);
  if (failed_) return error_;
  // expat takes int lengths: feed very large pieces in parts.
  constexpr size_t kMaxPiece = size_t{1} << 30;
  // The body runs at least once, so an empty final piece still reaches expat and ends the
  // document.
  do {
    size_t n = std::min(data.size(), kMaxPiece);
    // Only the last part may be final: 2.5 GiB goes in as 1, 1 and 0.5 GiB, and just the third can
    // carry the flag.
    bool final_piece = last && n == data.size();
    XML_Status st = XML_Parse(p_, data.data(), static_cast<int>(n), final_piece ? XML_TRUE : XML_FALSE);
    // Tested before failed_, because guard() sets both and leaves error_ unfilled. Both come
    // before the status, which after a stop would only say that parsing was aborted.
    if (thrown_) std::rethrow_exception(thrown_);
    if (failed_) return error_;
    if (st != XML_STATUS_OK)
      return AppError(std::string("XML error at line ") + std::to_string(XML_GetCurrentLineNumber(p_)) + ": " +
                      XML_ErrorString(XML_GetErrorCode(p_)));
    data.remove_prefix(n);
  } while (!data.empty());
  return ok_status();
}

Status parse_zip_member(const ZipArchive& zip, std::string_view member, XmlHandler& handler, uint64_t max_bytes,
                        bool namespaces) {
  auto stream = zip.stream(member, max_bytes);
  TAVLIN_RETURN_IF_ERROR(stream);
  XmlParser parser(handler, nullptr, namespaces);
  for (;;) {
    auto chunk = (*stream)->next();
    TAVLIN_RETURN_IF_ERROR(chunk);
    auto st = parser.feed(*chunk, chunk->empty());
    // Only returned errors gain the member's name here; an exception from the handler passes
    // through unchanged.
    if (!st) {
      AppError err = std::move(st).error();
      std::string msg = "Cannot read " + std::string(member) + ": " + err.message();
      return std::move(err).context(std::move(msg));
    }
    if (chunk->empty()) return ok_status();
  }
}

}  // namespace tavlin::formats
