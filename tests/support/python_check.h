#pragma once
// Runs a script with Debian's /usr/bin/python3 (which has openpyxl and
// pandas), so tests can read back the files we write with an independent reader.
#include <optional>
#include <string>
#include <vector>

namespace tavlin::testing {

// True when /usr/bin/python3 exists and can import the module.
bool python_module_available(const std::string& module);

// Runs the script with the arguments; stdout and stderr together, or nothing
// when the script could not be run or exited with a failure (the output is
// then in *error when given).
std::optional<std::string> run_python(const std::string& script, const std::vector<std::string>& args,
                                      std::string* error = nullptr);

}  // namespace tavlin::testing
