/*
 * Puts a script in a temporary file, runs it through a shell pipe and turns the exit status into a
 * result; the module probe sends a one-line import script down the same path.
 */
#include "support/python_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tavlin::testing {

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so a quote
// closes the string, adds an escaped one and reopens it: a'b becomes 'a'\''b'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out += "'";
  return out;
}

}  // namespace

std::optional<std::string> run_python(const std::string& script, const std::vector<std::string>& args,
                                      std::string* error) {
  if (access("/usr/bin/python3", X_OK) != 0) return std::nullopt;
  auto dir = std::filesystem::path(TAVLIN_BINARY_DIR) / "test-tmp";
  std::filesystem::create_directories(dir);
  // The process id keeps test programs running at the same time from overwriting each other's
  // script.
  auto file = dir / ("script-" + std::to_string(getpid()) + ".py");
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << script;
  }
  std::string cmd = "/usr/bin/python3 " + shell_quote(file.string());
  for (const auto& a : args) cmd += " " + shell_quote(a);
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  std::filesystem::remove(file);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = out;
    return std::nullopt;
  }
  return out;
}

bool python_module_available(const std::string& module) {
  return run_python("import " + module + "\n", {}).has_value();
}

}  // namespace tavlin::testing
