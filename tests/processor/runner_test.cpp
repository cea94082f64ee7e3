/*
 * Pipes lines of text through the built tavlin-requests program and checks the lines that come
 * back. Each test gets a temporary folder; run() writes the input there, starts the program
 * through the shell and returns its output split into lines. Replies are checked by position, as
 * input line n is answered on output line n.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "request_helpers.h"

namespace tavlin::processor {
namespace {

namespace fs = std::filesystem;

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/tavlin-runner-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Feeds the lines to the runner and returns its output lines.
  std::vector<std::string> run(const std::string& input) {
    const fs::path in = dir_ / "in.txt", out = dir_ / "out.txt";
    // The unnamed stream closes at the end of the statement, so the input is on disk before the
    // shell opens it.
    std::ofstream(in, std::ios::binary) << input;
    const std::string cmd = std::string("'") + TAVLIN_BINARY_DIR + "/tavlin-requests' < '" + in.string() + "' > '" +
                            out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(Runner, MalformedLinesGetValidReplies) {
  // Four lines: bytes that are not UTF-8, 100000 open brackets, a byte order mark before {}, and a
  // valid array. The first three fail to parse; the fourth parses but is no object.
  const std::string input = "{\"master_file\":\"\xFF\xFE\"}\n" + std::string(100000, '[') + "\n\xEF\xBB\xBF{}\n[]\n";
  std::vector<std::string> lines = run(input);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(text::is_valid_utf8(lines[i])) << i;
    JsonValue reply = JsonValue::parse(lines[i]);
    EXPECT_EQ(reply["message"].get<std::string>().rfind("JSON parse error: ", 0), 0u) << lines[i];
  }
  EXPECT_EQ(lines[3], R"({"status":"500","message":"Expected JSON object"})");
}

TEST_F(Runner, OneReplyPerLineAndOneStateForTheRun) {
  const fs::path csv = dir_ / "data.csv";
  std::ofstream(csv, std::ios::binary) << "a,b\nx,1\ny,2\nz,3\n";
  JsonValue load = {{"master_file", csv.string()}};
  // Eight requests: the empty line gets a reply of its own, and so does the last one without a
  // newline.
  const std::string input = "not json\n"
                            "\n"
                            "{\"get_col_types\":true}\n" +
                            load.dump() +
                            "\n"
                            "{\"header_row\":1}\n"
                            "{\"get_preview_slice\":true,\"mode\":\"tail\",\"limit\":1}\n"
                            "{\"reset_master\":true}\n"
                            "{\"get_full_preview\":true}";  // no final newline
  std::vector<std::string> lines = run(input);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind(R"({"status":"500","message":"JSON parse error: )", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(R"({"status":"500","message":"JSON parse error: )", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], R"({"status":"500","message":"No master file loaded"})");
  JsonValue loaded_reply = JsonValue::parse(lines[3]);
  EXPECT_EQ(loaded_reply["status"], "ok") << lines[3];
  EXPECT_EQ(loaded_reply["stats"], JsonValue({3, 2}));
  // header_row 1 turns the row x,1 into the column names, leaving y,2 and z,3.
  EXPECT_EQ(JsonValue::parse(lines[4])["columns"], JsonValue({"x", "1"}));
  // The tail of one out of two rows starts at index 1, counted from zero.
  EXPECT_EQ(lines[5],
            R"({"status":"ok","data_preview":{"columns":["x","1"],"rows":[{"x":"z","1":3.0}],"start":1,"total":2}})");
  EXPECT_EQ(lines[6], R"({"status":"ok","message":"Master file reset"})");
  EXPECT_EQ(lines[7], R"({"status":"500","message":"No file loaded"})");
}

}  // namespace
}  // namespace tavlin::processor
