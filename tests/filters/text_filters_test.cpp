/*
 * Runs the text filters through apply_filter, as row tests and as rewrites of cells. Row tests go
 * through run_cases, where flags() asks for a target column and joins its 1 or 0 per row into a
 * text. Rewrites mostly go through run_rewrites, which works in place and compares the whole
 * column, cell types included. In both tables "unchanged" means that the filter left its input as
 * it was.
 */
#include <gtest/gtest.h>

#include "filters/apply.h"
#include "filters/text_rewrite.h"
#include "table_fixture.h"

namespace tavlin::filters {
namespace {

using testing::column_json;
using testing::column_table;
using testing::flags;

struct FlagCase {
  const char* filter;
  // An empty list and a list holding "" are different inputs: "is exactly" with {} leaves the
  // table unchanged, with {""} it runs and matches no row, not even an empty one.
  Terms terms;
  const char* cells;  // JSON array, one cell per row
  const char* expect;  // flags, or "unchanged"
};

void run_cases(const std::vector<FlagCase>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(flags(column_table(c.cells), c.filter, c.terms), c.expect)
        << c.filter << " on " << c.cells;
}

// The exact tests trim the cell, so " apple " equals "Apple"; prefix and suffix tests do not, so "
// apple" fails "ap" and "x2 " fails "2". Empty terms are dropped: with {"2", "", "E"} only "x"
// passes "not ends with". Lower-casing leaves "STRASSE" with ss, so it does not start with
// "straße", while "ΟΔΟΣ" gets a final sigma and ends with "ος".
TEST(TextFilters, ExactPrefixSuffix) {
  run_cases({
      {"is exactly", {"Apple"}, R"([" apple ", "APPLE", "apples", null])", "1100"},
      {"not exactly", {"Apple"}, R"([" apple ", "APPLE", "apples", null])", "0011"},
      {"is exactly", {""}, R"(["", null, "x"])", "000"},
      {"not exactly", {""}, R"(["", null, "x"])", "111"},
      {"is exactly", {}, R"(["x"])", "unchanged"},
      {"starts with", {""}, R"(["x"])", "unchanged"},
      {"starts with", {}, R"(["x"])", "unchanged"},
      {"starts with", {"ap"}, R"([" apple", "Apple", 12])", "010"},
      {"not starts with", {"ap"}, R"([" apple", "Apple", 12, null])", "1011"},
      {"ends with", {"2"}, R"([12, "x2 ", null])", "100"},
      {"not ends with", {"2", "", "E"}, R"([12, "applE", "x"])", "001"},
      {"is exactly", {"true"}, R"([true, false])", "10"},
      {"is exactly", {"3"}, R"([3.0, " 3 ", 3.5])", "110"},
      // Full lower-casing on both sides.
      {"is exactly", {"москва"}, R"(["МОСКВА", " Москва ", "Москвa"])", "110"},
      {"starts with", {"straße"}, R"(["STRASSE", "Straße 5", "STRAẞE"])", "011"},
      {"starts with", {"i"}, R"(["İzmir", "Izmir", "ıi"])", "110"},
      {"ends with", {"ος"}, R"(["ΟΔΟΣ", "οδοσ"])", "10"},
  });
}

// Terms are literal text and one hit is enough: "a.b" finds "xA.Bx" but not "axb", and "(" needs
// no escaping. A single space is a real term, unlike "".
TEST(TextFilters, Contains) {
  run_cases({
      {"only contains", {"a.b"}, R"(["xA.Bx", "axb"])", "10"},
      {"only contains", {"(", "[x"}, R"(["f(", "[X]", "x"])", "110"},
      {"only contains", {"an", "ol"}, R"(["Banana", "Cola", "Kiwi"])", "110"},
      {"only contains", {""}, R"(["a"])", "unchanged"},
      {"only contains", {"мир"}, R"(["МИР", "Мирный", "мор", null])", "1100"},
      {"only contains", {"5"}, R"([15, 2.5, true])", "110"},
      {"only contains", {" "}, R"(["a b", "ab"])", "10"},
  });
  // "delete contains" only ever deletes rows, also with a target column.
  Table t = column_table(R"(["Banana", "Cola", "Kiwi"])");
  for (auto target : {std::optional<std::string>(), std::optional<std::string>("Flag")}) {
    Table out = apply_filter(t, "delete contains", "C", {"an", "ol"}, std::nullopt, target, "Y", "N");
    EXPECT_EQ(out.columns, std::vector<std::string>{"C"});
    EXPECT_EQ(column_json(out, "C"), JsonValue::parse(R"(["Kiwi"])"));
  }
}

// "term" begins each of the 100,000 terms but contains none of them, so it must get 0. "TeRm5"
// contains term5.
TEST(TextFilters, ContainsWithManyTermsNeverMatchesNothing) {
  Terms terms;
  for (int i = 0; i < 100000; ++i) terms.push_back("term" + std::to_string(i));
  EXPECT_EQ(flags(column_table(R"(["xTERM99999x", "term", "TeRm5"])"), "only contains", terms), "101");
}

// In a column of numbers or number-like texts the comparison is by value: "007", " 7 " and "7e0"
// all equal 7. Otherwise the text must match as written, so "a" finds neither "A" nor " a". Empty
// cells match nothing, not even the term "", so "not in" flags them. An empty list still runs: "is
// in" flags no row, "not in" flags each one.
TEST(TextFilters, ListFilters) {
  run_cases({
      {"is in", {"1", "2.0"}, R"([1, "2", "x", null])", "1100"},
      {"not in", {"1", "2.0"}, R"([1, "2", "x", null])", "0011"},
      {"is in", {"a"}, R"(["a", "A", " a", true])", "1000"},
      {"is in", {"007"}, R"(["7", ""])", "10"},
      {"is in", {"7"}, R"(["7.0", "007", " 7 ", "7e0", null])", "11110"},
      {"is in", {}, R"(["a", 1])", "00"},
      {"not in", {}, R"(["a", 1])", "11"},
      {"is in", {""}, R"(["", null])", "00"},
      {"not in", {""}, R"(["", "a"])", "11"},
      {"is in", {"true", "false"}, R"([true, false, null])", "110"},
      {"is in", {"nan"}, R"(["nan", 1])", "00"},
      {"not in", {"nan"}, R"(["nan", 1])", "11"},
      // One number among texts: numeric mode, the text never matches.
      {"is in", {"x", "1"}, R"(["x", 1])", "01"},
      {"not in", {"x"}, R"(["x", 1])", "11"},
      {"is in", {"-0"}, R"([0, "0.0"])", "11"},
  });
}

struct RewriteCase {
  const char* filter;
  std::vector<ReplacePair> pairs;
  Terms terms;
  const char* cells;
  const char* expect;  // JSON array of result cells, or "unchanged"
};

void run_rewrites(const std::vector<RewriteCase>& cases) {
  for (const auto& c : cases) {
    Table in = column_table(c.cells);
    std::optional<std::vector<ReplacePair>> pairs;
    // Other filters get no pairs at all, which is not the same input as an empty list of pairs.
    if (std::string_view(c.filter) == "replace") pairs = c.pairs;
    Table out = apply_filter(in, c.filter, "C", c.terms, pairs, std::nullopt, "", "");
    // Comparing with the input cells also checks their types: a replace without pairs keeps the
    // number 1, while one that runs and finds nothing turns it into "1".
    JsonValue want = std::string_view(c.expect) == "unchanged" ? JsonValue::parse(c.cells)
                                                                 : JsonValue::parse(c.expect);
    EXPECT_EQ(column_json(out, "C"), want) << c.filter << " on " << c.cells;
  }
}

// Rules run in order, each on the result of the one before: "ab" becomes "bb", then "cc". Matches
// are taken from the left without overlap, so "aaa" with "aa" to "b" gives "ba". A rewrite turns
// each cell into text, 5 into "5" and null into "".
TEST(TextRewrites, Replace) {
  run_rewrites({
      {"replace", {{"cat", "dog"}}, {}, R"(["Cat CAT cat", 5, null])", R"(["dog dog dog", "5", ""])"},
      {"replace", {{"a", "b"}, {"b", "c"}}, {}, R"(["ab"])", R"(["cc"])"},
      {"replace", {}, {}, R"(["ab", 1])", "unchanged"},
      {"replace", {{"x", "y"}}, {}, R"(["ab", 1])", R"(["ab", "1"])"},
      {"replace", {{"aa", "b"}}, {}, R"(["aaa"])", R"(["ba"])"},
      {"replace", {{"a", ""}}, {}, R"(["banana"])", R"(["bnn"])"},
      {"replace", {{"ПРИВЕТ", "hi"}}, {}, R"(["привет Привет"])", R"(["hi hi"])"},
      // Folding changes byte lengths: the original text of the match is kept.
      {"replace", {{"k", "[$0]"}}, {}, R"(["a\u212Ab K"])", R"(["a[\u212A]b [K]"])"},
      {"replace", {{"σ", "s"}}, {}, R"(["ΟΔΟΣ οδος"])", R"(["ΟΔΟs οδοs"])"},
      {"replace", {{".", "!"}}, {}, R"(["a.b"])", R"(["a!b"])"},
  });
}

// The match is the "a" of "xa", so the "x" in front stays in each result. After "$" the longest
// run of letters, digits and underscores is the name: "$0a" asks for an unknown group "0a" and
// gives nothing, while "${0}b" gives "ab". "$$" is one dollar sign, so "$$$0" gives "$a". A "$"
// that starts no name, or a brace left open, stays as written.
TEST(TextRewrites, ReplaceDollarRules) {
  struct Case {
    const char* replacement;
    const char* expect;
  } cases[] = {
      {"$0$0", "xaa"},  {"$$", "x$"},      {"$1", "x"},      {"5$", "x5$"},
      {"${0}", "xa"},   {"${0}b", "xab"},  {"$0a", "x"},     {"$00", "xa"},
      {"${+0}", "xa"},  {"${1}", "x"},     {"${}", "x"},     {"${0", "x${0"},
      {"$ 0", "x$ 0"},  {"$-", "x$-"},     {"$$0", "x$0"},   {"$$$0", "x$a"},
      {"$x_1y", "x"},   {"a$", "xa$"},     {"${name}!", "x!"}, {"€$0€", "x€a€"},
  };
  for (const auto& c : cases) {
    Table out = apply_filter(column_table(R"(["xa"])"), "replace", "C", {},
                             std::vector<ReplacePair>{{"a", c.replacement}}, std::nullopt, "", "");
    EXPECT_EQ(out.at(0, 0).str(), c.expect) << c.replacement;
  }
}

TEST(TextRewrites, ReplaceThatWouldPassTheSizeCapLeavesTheTable) {
  const std::string mib(1 << 20, 'b');
  auto replace = [](const Table& t, std::vector<ReplacePair> pairs) {
    return apply_filter(t, "replace", "C", {}, pairs, std::nullopt, "", "");
  };
  // 17 matches of 1 MiB each: past 16 MiB, so nothing changes, in any row.
  Table t = column_table(R"(["keep a", "aaaaaaaaaaaaaaaaa"])");
  Table out = replace(t, {{"a", mib}});
  EXPECT_EQ(out.at(0, 0).str(), "keep a");
  EXPECT_EQ(out.at(1, 0).str(), "aaaaaaaaaaaaaaaaa");
  // The same through a chain of rules that each stay small.
  out = replace(column_table(R"(["aaaaaaaaaaaaaaaaa"])"), {{"a", "bbbbbbbb"}, {"b", std::string(1 << 17, 'c')}});
  // The first rule makes 17 * 8 = 136 letters b, the second would make 136 * 128 KiB = 17 MiB.
  // Passing the cap in the second rule also drops the work of the first, so the letters a are
  // back.
  EXPECT_EQ(out.at(0, 0).str(), "aaaaaaaaaaaaaaaaa");
  // 15 MiB is within the cap.
  out = replace(column_table(R"(["aaaaaaaaaaaaaaa"])"), {{"a", mib}});
  EXPECT_EQ(out.at(0, 0).str().size(), size_t{15} << 20);
  // A text already above the cap may still be rewritten without growing.
  Table big = Table::from_rows({"C"}, {{Cell::string(std::string(17 << 20, 'a') + "x")}});
  out = replace(big, {{"X", "y"}});
  // One character is swapped for one, so the size stays at 17 MiB + 1. "X" matches the closing "x"
  // without regard to case.
  EXPECT_EQ(out.at(0, 0).str().size(), (size_t{17} << 20) + 1);
  EXPECT_EQ(out.at(0, 0).str().back(), 'y');
}

// Each step is a side and a count, applied to the result of the step before: "first:5" makes
// "abcde", then "last:2" makes "de". Counts are in characters, not bytes, so "left:2" of "héllo"
// is "hé". A negative count drops from the other end: "left:-2" gives "abcd", "right:-2" gives
// "cdef". "right:0" keeps the whole text but "left:0" keeps nothing. An unknown side cuts nothing
// yet still turns 5 into "5". The smallest 64-bit count has no positive counterpart, so it cannot
// simply be negated.
TEST(TextRewrites, CharExtract) {
  run_rewrites({
      {"char extract", {}, {"first:3"}, R"(["abcdef", 12345, null])", R"(["abc", "123", ""])"},
      {"char extract", {}, {"last:2"}, R"(["héllo"])", R"(["lo"])"},
      {"char extract", {}, {"LEFT : 2"}, R"(["héllo"])", R"(["hé"])"},
      {"char extract", {}, {"first:5", "last:2"}, R"(["abcdefgh"])", R"(["de"])"},
      {"char extract", {}, {"left:-2"}, R"(["abcdef"])", R"(["abcd"])"},
      {"char extract", {}, {"right:-2"}, R"(["abcdef"])", R"(["cdef"])"},
      {"char extract", {}, {"right:0"}, R"(["abcdef"])", R"(["abcdef"])"},
      {"char extract", {}, {"left:0"}, R"(["abcdef"])", R"([""])"},
      {"char extract", {}, {"first:-6"}, R"(["abcdef"])", R"([""])"},
      {"char extract", {}, {"end:-9"}, R"(["abcdef"])", R"([""])"},
      {"char extract", {}, {"begin:99"}, R"(["ab"])", R"(["ab"])"},
      {"char extract", {}, {"start:+1"}, R"(["ёж"])", R"(["ё"])"},
      {"char extract", {}, {"middle:3"}, R"(["abc", 5])", R"(["abc", "5"])"},
      {"char extract", {}, {"first 3"}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {"first:x"}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {"first:"}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {"first:1.5"}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {"first:9223372036854775808"}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {}, R"(["abc"])", "unchanged"},
      {"char extract", {}, {"first:2,last:1"}, R"(["abc"])", R"(["b"])"},
      {"char extract", {}, {"left:-9223372036854775808"}, R"(["abc"])", R"([""])"},
      {"char extract", {}, {"right:-9223372036854775808"}, R"(["abc"])", R"([""])"},
      {"char extract", {}, {"last:9223372036854775807"}, R"(["abc"])", R"(["abc"])"},
  });
}

TEST(TextRewrites, TargetColumnKeepsTheFilterColumn) {
  Table t = column_table(R"(["abc"])");
  Table out = apply_filter(t, "replace", "C", {}, std::vector<ReplacePair>{{"a", "b"}},
                           std::string("Out"), "", "");
  EXPECT_EQ(out.columns, (std::vector<std::string>{"C", "Out"}));
  // With a target the result goes to the new column, and the filter column keeps its text.
  EXPECT_EQ(out.at(0, 0).str(), "abc");
  EXPECT_EQ(out.at(0, 1).str(), "bbc");
  // Absent pairs: unchanged.
  out = apply_filter(t, "replace", "C", {"a:b"}, std::nullopt, std::nullopt, "", "");
  // The term "a:b" is not read as a pair; replace takes its rules from the pairs argument alone.
  EXPECT_EQ(out.at(0, 0).str(), "abc");
}

}  // namespace
}  // namespace tavlin::filters
