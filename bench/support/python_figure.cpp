/*
 * Runs a Python script through the shell, echoes what it prints and picks one number out of that
 * output.
 */
#include "support/python_figure.h"

#include <charconv>
#include <cstdio>

namespace tavlin::bench {

namespace {

// Inside single quotes the shell treats everything but the quote itself literally, so it's becomes
// 'it'\''s'.
void append_quoted(std::string& out, const std::string& s) {
  out += '\'';
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
}

}  // namespace

std::optional<double> python_figure(const std::string& script, const std::vector<std::string>& args,
                                    std::string_view prefix) {
  std::string cmd = "/usr/bin/python3 ";
  append_quoted(cmd, script);
  for (const auto& a : args) {
    cmd += ' ';
    append_quoted(cmd, a);
  }
  // Sends Python's error messages into the pipe too, so they are echoed below.
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  char line[1024];
  std::optional<double> value;
  while (std::fgets(line, sizeof line, p)) {
    std::fputs(line, stdout);
    std::string_view l(line);
    if (!l.starts_with(prefix)) continue;
    l.remove_prefix(prefix.size());
    double v = 0;
    // from_chars skips no blanks, so the prefix must include the space before the number. A later
    // match replaces an earlier one.
    if (std::from_chars(l.data(), l.data() + l.size(), v).ec == std::errc()) value = v;
  }
  pclose(p);
  return value;
}

}  // namespace tavlin::bench
