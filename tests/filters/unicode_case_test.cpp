#include <gtest/gtest.h>

#include "filters/literal_search.h"
#include "filters/unicode_case.h"

namespace tavlin::filters {
namespace {

TEST(UnicodeCase, FullLowerCasing) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"ABC xyz 12", "abc xyz 12"},
      {"ПРИВЕТ Мир", "привет мир"},
      {"İstanbul", "i\u0307stanbul"},  // dotted capital I becomes i + combining dot
      {"STRASSE straße ẞ", "strasse straße ß"},
      {"ΟΔΟΣ", "οδο\u03c2"},  // final sigma
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
  // Invalid bytes pass through.
  EXPECT_EQ(to_lower(std::string("A\xff" "B")), std::string("a\xff" "b"));
}

TEST(UnicodeCase, SimpleFoldingKeepsOffsets) {
  std::string out;
  std::vector<uint32_t> origin;
  // U+212A KELVIN SIGN (3 bytes) folds to "k" (1 byte).
  fold_into("a\u212Ab", out, &origin);
  EXPECT_EQ(out, "akb");
  EXPECT_EQ(origin, (std::vector<uint32_t>{0, 1, 4, 5}));
  EXPECT_EQ(fold_case("ΣΑΣ ς"), "σασ σ");
  EXPECT_EQ(fold_case("İ"), "İ");  // no simple folding outside Turkish rules
}

TEST(ContainsMatcher, LiteralsWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> terms;
    const char* text;
    bool match;
  } cases[] = {
      {{"a.b"}, "xA.Bx", true},
      {{"a.b"}, "axb", false},
      {{"("}, "f(x)", true},
      {{"[x"}, "a[X", true},
      {{"привет"}, "ПРИВЕТ, мир", true},
      {{"Мир"}, "миР", true},
      {{"k"}, "\u212A", true},      // Kelvin sign folds to k
      {{"σ"}, "ΟΔΟΣ οδος", true},   // final sigma folds to sigma
      {{"ß"}, "STRASSE", false},     // simple folding: ß is not ss
      {{"ß"}, "GROẞ", true},
      {{"i"}, "İ", false},           // U+0130 has no simple folding to i
      {{"İ"}, "xİx", true},
      {{"an", "ol"}, "Kiwi", false},
      {{"an", "ol"}, "COLA", true},
      {{"", "zz"}, "abc", false},    // empty terms are ignored
      {{"abcd", "bc"}, "xabcx", true},  // overlapping terms
      {{"aab"}, "aaab", true},          // failure links
  };
  for (const auto& c : cases) {
    ContainsMatcher m(c.terms);
    EXPECT_EQ(m.matches(c.text), c.match) << c.text << " / " << c.terms[0];
  }
}

TEST(ContainsMatcher, VeryLongTermListsStillMatch) {
  // Lists far beyond what a pattern engine takes, small and large automata:
  // 60,000 terms over few letters, and 60,000 terms over 60 Latin and Cyrillic
  // letters.
  const std::vector<std::string> few = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к"};
  std::vector<std::string> many = few;
  for (const char* s : {"л", "м", "н", "о", "п", "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ",
                        "ы", "э", "ю", "я"})
    many.push_back(s);
  for (char c = 'a'; c <= 'z'; ++c) many.push_back(std::string(1, c));
  auto word = [](const std::vector<std::string>& letters, uint64_t i, int len) {
    std::string t;
    for (int k = 0; k < len; ++k, i /= letters.size()) t += letters[i % letters.size()];
    return t;
  };
  for (const std::vector<std::string>* letters : {&few, const_cast<const std::vector<std::string>*>(&many)}) {
    std::vector<std::string> terms;
    for (uint64_t i = 0; i < 60000; ++i) terms.push_back(word(*letters, i * 7919 + 13, 8));
    ContainsMatcher m(terms);
    std::string hit = "xx " + to_lower(terms[54321]) + " yy";
    for (char& c : hit)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    EXPECT_TRUE(m.matches(hit));
    EXPECT_TRUE(m.matches(terms[0]));
    EXPECT_FALSE(m.matches("йййййййй ёёёёёёё"));
  }
}

}  // namespace
}  // namespace tavlin::filters
