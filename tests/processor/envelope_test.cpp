/*
 * Sends whole request texts to a Processor and checks the outer shape of the answers: how
 * unreadable or non-object input is reported, which action runs when a request names several, and
 * what happens to a loaded table in each case. The helper send() gives the reply as a JsonValue
 * for comparing members, while process() is called directly where the exact reply text or its raw
 * bytes matter. The cases of a table each get a new Processor, so state left by one request can't
 * decide the outcome of the next. Action order is read from action_keys(), so the precedence tests
 * follow the table that the processor module reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "processor/envelope.h"
#include "processor/processor.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::loaded;
using testing::numbered_table;
using testing::send;

// Compares raw text, so member order and spacing count as well as the values. The second request
// shows that the presence of reset_master selects the action: its value is false and the reset
// still runs.
TEST(Envelope, FailureReplyIsExactText) {
  Processor p;
  EXPECT_EQ(p.process("{}"), R"({"status":"500","message":"Unknown action"})");
  EXPECT_EQ(p.process(R"({"reset_master":false})"), R"({"status":"ok","message":"Master file reset"})");
}

// Three outcomes are told apart here: text that doesn't parse, text that parses to something other
// than an object, and an object without a known action. Key names are case-sensitive, as
// Master_file is an unknown action.
TEST(Envelope, MalformedRequests) {
  struct Case {
    std::string request;
    std::string message_prefix;
  };
  // These arrays become the value of "x" below, and the enclosing object adds one level, so that
  // request is nested exactly kMaxRequestDepth deep and must still parse. The case built with
  // kMaxRequestDepth + 5 must not.
  std::string deep_ok(kMaxRequestDepth - 1, '[');
  deep_ok += std::string(kMaxRequestDepth - 1, ']');
  // The requests with a zero byte pass an explicit length, because a std::string built from a bare
  // literal would end at that byte. For instance, {"reset_master":1} has 18 characters, so length
  // 19 takes in the zero byte after it.
  const Case cases[] = {
      {"", "JSON parse error: "},
      {"   ", "JSON parse error: "},
      {"{} x", "JSON parse error: "},
      {"{}{}", "JSON parse error: "},
      {std::string("{\"reset_master\":1}\0more", 24), "JSON parse error: "},
      {std::string("{\"reset_master\":1}\0", 19), "JSON parse error: "},
      {std::string("{\"reset_master\":1} \0 ", 21), "JSON parse error: "},
      {std::string("\0{\"reset_master\":1}", 19), "JSON parse error: "},
      {"{\"a\":1", "JSON parse error: "},
      {"\xEF\xBB\xBF{\"reset_master\":true}", "JSON parse error: "},
      {"{\"master_file\":\"\xFF\xFE\"}", "JSON parse error: "},
      {"{\"master_file\":\"\xED\xA0\x80\"}", "JSON parse error: "},
      {"{\"header_row\":1e400}", "JSON parse error: "},
      {std::string(200000, '['), "JSON parse error: "},
      {"{\"a\":" + std::string(kMaxRequestDepth + 5, '[') + std::string(kMaxRequestDepth + 5, ']') + "}",
       "JSON parse error: "},
      {"[]", "Expected JSON object"},
      {"null", "Expected JSON object"},
      {"3", "Expected JSON object"},
      {"\"master_file\"", "Expected JSON object"},
      {"true", "Expected JSON object"},
      {"{\"x\":" + deep_ok + "}", "Unknown action"},
      {"{}", "Unknown action"},
      {"{\"Master_file\":\"a.csv\"}", "Unknown action"},
      {" \t\r\n{\"nothing\":1}\r\n", "Unknown action"},
  };
  for (const Case& c : cases) {
    // A table is loaded first because several broken requests contain a complete reset_master
    // object. Running the readable part before noticing the rest would empty df and fail the last
    // check of the loop.
    Processor p = loaded(numbered_table(3));
    JsonValue reply = send(p, c.request);
    ASSERT_EQ(testing::keys_of(reply), (std::vector<std::string>{"status", "message"})) << c.request.substr(0, 40);
    EXPECT_EQ(reply["status"], "500");
    // rfind with position 0 can match only at the start, so this is a prefix test. The parser's
    // own wording after the prefix is left open.
    EXPECT_EQ(reply["message"].get<std::string>().rfind(c.message_prefix, 0), 0u)
        << c.request.substr(0, 40) << " -> " << reply["message"];
    EXPECT_TRUE(p.df.has_value()) << "a malformed request must not touch the state";
  }
}

// The byte C3 announces a two-byte character but 28 is no continuation byte, and FF never occurs
// in UTF-8. The reply is taken from process() so that its bytes are checked before any parsing.
TEST(Envelope, ParseErrorQuotingInvalidBytesStaysValidUtf8) {
  Processor p;
  std::string reply = p.process("{\"a\":\"\xC3\x28\xFF\"}");
  EXPECT_TRUE(text::is_valid_utf8(reply));
  JsonValue parsed;
  EXPECT_NO_THROW(parsed = JsonValue::parse(reply));
  EXPECT_EQ(parsed["status"], "500");
}

TEST(Envelope, HugeIntegersKeepTheirKind) {
  // 2^64 is read as a float, so it is no header row number; 2^64-1 is one.
  Processor p = loaded(numbered_table(3));
  EXPECT_EQ(send(p, R"({"header_row":18446744073709551616})")["columns"], JsonValue({"id", "name"}));
  EXPECT_EQ(p.df->header_row, 0u);
  EXPECT_EQ(send(p, R"({"header_row":18446744073709551615})")["columns"], JsonValue({"id", "name"}));
  // The number is stored as given although the table has three rows, and the columns stay id and
  // name. Narrowing it to a smaller or signed type on the way would change the value checked here.
  EXPECT_EQ(p.df->header_row, UINT64_MAX);
}

TEST(Envelope, StatsAndStringElements) {
  // The two arguments come out in swapped order: 3, 120 becomes [120, 3].
  EXPECT_EQ(stats_json(3, 120), JsonValue({120, 3}));
  // Only texts at the top level are taken. Numbers aren't turned into text, "C" and "D" inside
  // nested values are not collected, and the empty text is kept.
  EXPECT_EQ(string_elements(JsonValue::parse(R"(["A",3,null,"B",["C"],{"D":1},true,""])")),
            (std::vector<std::string>{"A", "B", ""}));
  EXPECT_TRUE(string_elements(JsonValue("A")).empty());
  EXPECT_EQ(err500("bad \xFF byte"), failure("bad \xEF\xBF\xBD byte"));
}

// Each request names several actions; the first of the table runs, whatever
// the members' order.
TEST(Envelope, FirstActionOfTheTableRuns) {
  struct Case {
    const char* request;
    const char* expected_member;  // a member only the chosen action's reply has
  };
  // Some pairs share the expected member, such as info for both column_info requests, so their
  // rows prove only that the request succeeded. The checks after the loop tell those pairs apart.
  const Case cases[] = {
      {R"({"get_col_types":true,"reset_master":true})", "message"},
      {R"({"switch_preview":"grouped","column_info_curr":"id"})", "info"},
      {R"({"get_full_preview":true,"get_preview_slice":true,"limit":1})", "data_preview"},
      {R"({"column_info_orig":"id","column_info_curr":"id"})", "info"},
      {R"({"get_col_types":true,"convert_col_type":"id"})", "info"},
      {R"({"selected_columns":["id"],"header_row":null})", "columns"},
  };
  for (const Case& c : cases) {
    Processor p = loaded(numbered_table(3));
    JsonValue reply = send(p, c.request);
    EXPECT_EQ(reply["status"], "ok") << c.request << " " << reply;
    EXPECT_TRUE(reply.contains(c.expected_member)) << c.request << " " << reply;
  }
  // column_info_curr comes before column_info_orig: the forced flag shows which ran.
  Processor p = loaded(numbered_table(3));
  EXPECT_TRUE(send(p, R"({"column_info_orig":"id","column_info_curr":"id"})")["info"].contains("forced"));
  // get_preview_slice comes before get_full_preview: only a slice has start and total.
  EXPECT_TRUE(send(p, R"({"get_full_preview":true,"get_preview_slice":true})")["data_preview"].contains("start"));
}

// For every action: a request holding it and every later action, in reverse
// member order, answers exactly as a request holding it alone.
TEST(Envelope, EveryLaterActionIsIgnored) {
  const std::vector<std::string_view> keys = action_keys();
  // The length and three positions are pinned, so an action added to the table or moved across one
  // of these places shows up here first.
  ASSERT_EQ(keys.size(), 26u);
  EXPECT_EQ(keys.front(), "master_file");
  EXPECT_EQ(keys[21], "get_preview_slice");
  EXPECT_EQ(keys.back(), "open_tvl");
  // Actions that write files answer with a fresh name each time.
  const std::vector<std::string_view> writers{"save_filter_set", "save_group_set", "save_current_file",
                                              "quick_filter_apply_save", "save_tvl"};
  testing::ScopedDataHome data_home;
  for (size_t i = 0; i < keys.size(); ++i) {
    JsonValue alone = JsonValue::object();
    alone[std::string(keys[i])] = nullptr;
    JsonValue all = JsonValue::object();
    // The comparison uses j before it is decremented, so the body sees the last index down to i
    // itself. With 26 keys and i = 24 it runs for 25 and 24, and with i = 0 it stops after 0
    // without wrapping around.
    for (size_t j = keys.size(); j-- > i;) all[std::string(keys[j])] = nullptr;
    for (bool with_file : {false, true}) {
      // The file-writing actions are skipped only with a table loaded. They are still compared on
      // an empty Processor.
      if (with_file && std::find(writers.begin(), writers.end(), keys[i]) != writers.end()) continue;
      // Two Processors in the same state are needed because an action may change its own, and the
      // second reply must not depend on the first request.
      Processor a = with_file ? loaded(numbered_table(3)) : Processor();
      Processor b = with_file ? loaded(numbered_table(3)) : Processor();
      EXPECT_EQ(send(a, all.dump()), send(b, alone.dump())) << keys[i] << (with_file ? " loaded" : " empty");
    }
  }
}

// Most arguments here have the wrong type, yet the missing table is reported first. With a table
// loaded, a wrong type gets its own message, such as "master_file must be a string". The two
// preview requests answer with the shorter "No file loaded".
TEST(Envelope, PrematureRequestsAnswerBeforeReadingArguments) {
  struct Case {
    const char* request;
    const char* message;
  };
  const Case cases[] = {
      {R"({"header_row":"x"})", "No master file loaded"},
      {R"({"selected_columns":5})", "No master file loaded"},
      {R"({"column_info_curr":5})", "No master file loaded"},
      {R"({"column_info_orig":null})", "No master file loaded"},
      {R"({"apply_filter_set":5})", "No master file loaded"},
      {R"({"save_filter_set":[]})", "No master file loaded"},
      {R"({"save_group_set":{}})", "No master file loaded"},
      {R"({"save_current_file":1})", "No master file loaded"},
      {R"({"adding_new_column_one":1})", "No master file loaded"},
      {R"({"convert_col_type":1})", "No master file loaded"},
      {R"({"apply_sql_builder":true})", "No master file loaded"},
      {R"({"switch_preview":"grouped"})", "No master file loaded"},
      {R"({"get_preview_slice":true,"mode":"tail"})", "No file loaded"},
      {R"({"get_full_preview":true})", "No file loaded"},
      {R"({"get_col_types":true})", "No master file loaded"},
  };
  for (const Case& c : cases) {
    Processor p;
    EXPECT_EQ(send(p, c.request), failure(c.message)) << c.request;
  }
}

// The value given to reset_master makes no difference, and a second reset on the now empty
// Processor gives the same reply as the first.
TEST(Envelope, ResetWorksWithAndWithoutAFile) {
  for (const char* value : {"true", "false", "null", "{}"}) {
    Processor p = loaded(numbered_table(2));
    JsonValue expected = JsonValue::parse(R"({"status":"ok","message":"Master file reset"})");
    EXPECT_EQ(send(p, std::string(R"({"reset_master":)") + value + "}"), expected);
    EXPECT_FALSE(p.df.has_value());
    EXPECT_EQ(send(p, R"({"reset_master":true})"), expected);
    EXPECT_EQ(send(p, R"({"get_col_types":true})"), failure("No master file loaded"));
  }
}

TEST(Envelope, MasterFileMustBeAText) {
  for (const char* value : {"null", "1", "[\"a.csv\"]", "{}"}) {
    Processor p = loaded(numbered_table(2));
    EXPECT_EQ(send(p, std::string(R"({"master_file":)") + value + "}"), failure("master_file must be a string"));
    // A refused load must leave the earlier table in place, so its two rows are still there.
    EXPECT_EQ(p.df->view->row_count(), 2u);
  }
  Processor p;
  EXPECT_EQ(send(p, R"({"master_file":null})"), failure("master_file must be a string"));
}

}  // namespace
}  // namespace tavlin::processor
