/*
 * Feeds XML text to XmlParser and checks which callbacks reach the handler and which errors come
 * back from feed(). Recorder notes start tags and ids for the depth and namespace tests. Thrower
 * throws from a chosen callback and counts the calls that still arrive after it.
 */
#include <gtest/gtest.h>

#include "formats/xml_reader.h"

using namespace tavlin;
using namespace tavlin::formats;

namespace {

// Records each start tag as "uri|local" and the value of an attribute "id".
class Recorder : public XmlHandler {
 public:
  std::vector<std::string> starts;
  std::vector<std::string> ids;
  void start(std::string_view local, const char** attrs) override {
    // Without namespace processing element_ns() is empty and the entry reads "|sheet".
    starts.push_back(std::string(element_ns()) + "|" + std::string(local));
    // An attribute is found by its local name, so r:id counts as "id" too. A tag without one adds
    // nothing to ids, which therefore need not line up with starts.
    if (const char* id = find_attr(attrs, "id")) ids.emplace_back(id);
  }
  void end(std::string_view) override {}
};

std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<e>";
  for (int i = 0; i < depth; ++i) s += "</e>";
  return s;
}

}  // namespace

TEST(XmlReader, NestingIsLimited) {
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<u>";
  struct Case {
    std::string xml;
    bool ok;
  } cases[] = {
      {nested(kMaxXmlDepth), true},
      {nested(kMaxXmlDepth + 1), false},
      {unclosed, false},
  };
  for (const auto& c : cases) {
    Recorder h;
    XmlParser p(h);
    // Documents to be refused are fed as unfinished, so the error has to come from the depth and
    // not from tags left open at the end.
    auto st = p.feed(c.xml, c.ok);
    EXPECT_EQ(st.ok(), c.ok) << c.xml.size();
    if (!c.ok) {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message(), "XML elements nest too deeply");
      // The element that goes too deep is refused before the handler sees it.
      EXPECT_EQ(h.starts.size(), static_cast<size_t>(kMaxXmlDepth));
    }
  }
}

TEST(XmlReader, NamespacesOnRequest) {
  const std::string doc =
      "<w:workbook xmlns:w=\"urn:main\" xmlns:x=\"urn:ext\" xmlns:r=\"urn:rel\">"
      "<w:sheet r:id=\"a\"/><x:sheet id=\"b\"/><plain/></w:workbook>";
  Recorder with_ns;
  XmlParser p(with_ns, nullptr, true);
  ASSERT_TRUE(p.feed(doc, true).ok());
  // No default namespace is declared, so the tag without a prefix has none.
  EXPECT_EQ(with_ns.starts, (std::vector<std::string>{"urn:main|workbook", "urn:main|sheet", "urn:ext|sheet", "|plain"}));
  EXPECT_EQ(with_ns.ids, (std::vector<std::string>{"a", "b"}));

  // Without namespace processing only the prefix is dropped.
  Recorder plain;
  XmlParser q(plain);
  ASSERT_TRUE(q.feed(doc, true).ok());
  EXPECT_EQ(plain.starts, (std::vector<std::string>{"|workbook", "|sheet", "|sheet", "|plain"}));
  EXPECT_EQ(plain.ids, (std::vector<std::string>{"a", "b"}));
}

namespace {

// A type of its own, so that no other exception can satisfy EXPECT_THROW.
struct Refused {};

// Throws from one kind of callback at its second call; counts calls after.
class Thrower : public XmlHandler {
 public:
  enum Where { kStart, kEnd, kText } where;
  explicit Thrower(Where w) : where(w) {}
  int calls_after = 0;
  void start(std::string_view, const char**) override { hit(kStart); }
  void end(std::string_view) override { hit(kEnd); }
  void text(std::string_view) override { hit(kText); }

 private:
  int seen_ = 0;
  bool thrown_ = false;
  void hit(Where w) {
    // Counted before the throw below, so the throwing call itself is not included.
    if (thrown_) ++calls_after;
    // seen_ goes up only for the chosen kind of callback.
    if (w == where && ++seen_ == 2) {
      thrown_ = true;
      throw Refused();
    }
  }
};

}  // namespace

// What a handler throws stops the parser and comes out of feed() after expat
// has returned, then out of every later feed().
TEST(XmlReader, HandlerExceptionsAreCarriedAcrossTheParser) {
  for (auto where : {Thrower::kStart, Thrower::kEnd, Thrower::kText}) {
    Thrower h(where);
    XmlParser p(h);
    // The second start is <b>, the second end </c> and the second text "y". More markup follows
    // each of them, so a parser that went on would raise calls_after.
    EXPECT_THROW((void)p.feed("<a><b>x</b><c>y</c><d>z</d>", false), Refused) << where;
    EXPECT_EQ(h.calls_after, 0) << where;
    EXPECT_THROW((void)p.feed("</a>", true), Refused) << where;
    EXPECT_EQ(h.calls_after, 0) << where;
  }
}
