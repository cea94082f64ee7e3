#include "workbook/row_scanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "formats/xml_reader.h"

using namespace tavlin;

namespace {

// Events as text: start tags with their attributes, end tags, and the text
// between tags joined (expat may hand one text over in several parts).
class Recorder : public formats::XmlHandler {
 public:
  std::string out;
  void start(std::string_view name, const char** attrs) override {
    flush();
    out += "<" + std::string(name);
    for (; *attrs; attrs += 2) out += std::string(" ") + attrs[0] + "=" + attrs[1];
    out += ">";
  }
  void end(std::string_view name) override {
    flush();
    out += "</" + std::string(name) + ">";
  }
  void text(std::string_view s) override { text_ += s; }
  void flush() {
    if (!text_.empty()) out += "[" + text_ + "]";
    text_.clear();
  }

 private:
  std::string text_;
};

std::optional<std::string> with_expat(const std::string& xml) {
  Recorder r;
  formats::XmlParser p(r, "UTF-8");
  if (!p.feed("<w>", false).ok() || !p.feed(xml, false).ok() || !p.feed("</w>", true).ok()) return std::nullopt;
  r.flush();
  return r.out;
}

std::optional<std::string> with_scanner(const std::string& xml) {
  Recorder r;
  if (workbook::scan_rows(xml, "w", r) == workbook::ScanResult::Refused) return std::nullopt;
  r.flush();
  return r.out;
}

}  // namespace

// What the scanner takes it must hand over exactly as expat does; what it
// refuses goes to expat, which then has the last word (also on errors).
TEST(RowScanner, TakesPlainMarkupAsExpatDoesAndRefusesTheRest) {
  struct Case {
    std::string xml;
    bool taken;
  };
  const Case cases[] = {
      {R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>-2.5e3</v></c></row>)", true},
      {"<row r='2' ><c r=\"B2\" s=\"3\"/>\n\t<c\nr=\"C2\"\r\n/></row >\n", true},
      {R"(<x:row r="1"><x:c x:r="A1"><x:v>1</x:v></x:c></x:row>)", true},
      {R"(<c t="inlineStr"><is><t>a &amp; b &lt;&gt; &quot;&apos; &#233;&#x1F600;&#10;</t></is></c>)", true},
      {R"(<c a="x>y" b='say "hi"'/>)", true},
      {"", true},
      // Taken by expat, but changed on the way or not plain: refused.
      {"<v>a\r\nb</v>", false},
      {"<c r=\"A\t1\"/>", false},
      {R"(<c r="&amp;"/>)", false},
      {"<v>caf\xC3\xA9</v>", false},
      {"<v>1</v><!-- note -->", false},
      {"<v><![CDATA[x]]></v>", false},
      {"<?pi x?><v>1</v>", false},
      {"<v>a > b</v>", false},
      {"<a:b:c/>", false},
      // Errors for expat.
      {"<a></b>", false},
      {"<a>", false},
      {"</a>", false},
      {R"(<c r="1" r="2"/>)", false},
      {R"(<c r="1"t="2"/>)", false},
      {"<v>]]></v>", false},
      {"<v>&#0;</v>", false},
      {"<v>&#xD800;</v>", false},
      {"<v>&#xFFFE;</v>", false},
      {"<v>&bogus;</v>", false},
      {"<v>a & b</v>", false},
      {"<v>&#;</v>", false},
      {"<1a/>", false},
      {"< a/>", false},
      {"<a b=c/>", false},
      {R"(<a b="x)", false},
      {"<v>\x01</v>", false},
      {"<a/ >", false},
      {"text", true},  // taken as text: the sheet handler decides what text outside rows means
  };
  for (const auto& c : cases) {
    auto ours = with_scanner(c.xml);
    auto theirs = with_expat(c.xml);
    EXPECT_EQ(ours.has_value(), c.taken) << c.xml;
    if (ours) {
      ASSERT_TRUE(theirs.has_value()) << c.xml;
      EXPECT_EQ(*ours, *theirs) << c.xml;
    }
  }
}

TEST(RowScanner, NestingBeyondTheParsersLimitIsRefused) {
  std::string deep, shallow;
  for (int i = 0; i < formats::kMaxXmlDepth; ++i) deep += "<a>";
  for (int i = 0; i < formats::kMaxXmlDepth; ++i) deep += "</a>";
  for (int i = 0; i < formats::kMaxXmlDepth - 1; ++i) shallow += "<a>";
  for (int i = 0; i < formats::kMaxXmlDepth - 1; ++i) shallow += "</a>";
  EXPECT_FALSE(with_scanner(deep));
  EXPECT_FALSE(with_expat(deep));
  ASSERT_TRUE(with_scanner(shallow));
  EXPECT_EQ(with_scanner(shallow), with_expat(shallow));
}

// Damaged copies of a row: whatever the scanner takes, expat takes alike.
TEST(RowScanner, DamagedRowsAreNeverTakenDifferently) {
  const std::string base =
      "<row r=\"7\" spans=\"1:3\">\n <x:c r=\"A7\" t=\"s\" s='2'><v>12</v></x:c><c r=\"B7\" t=\"inlineStr\">"
      "<is><t>a&amp;b &#65;&#x42;</t></is></c><c r=\"C7\"/></row>";
  const std::string alphabet = "<>/=\"' &;#x:\r\n\tAcrv0]!?\x80-";
  std::mt19937 rng(20261217);
  int taken = 0;
  for (int k = 0; k < 4000; ++k) {
    std::string s = base;
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % (s.size() + 1);
      char ch = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), ch); break;
        case 1: if (at < s.size()) s.erase(at, 1); break;
        default: if (at < s.size()) s[at] = ch; break;
      }
    }
    auto ours = with_scanner(s);
    if (!ours) continue;
    ++taken;
    auto theirs = with_expat(s);
    ASSERT_TRUE(theirs.has_value()) << s;
    ASSERT_EQ(*ours, *theirs) << s;
  }
  EXPECT_GT(taken, 0);
}
