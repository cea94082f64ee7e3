#pragma once
// Side-by-side figures from Python (pandas) scripts run by Debian's python3.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bench {

// Runs /usr/bin/python3 with the script and arguments, echoes its output, and
// returns the number printed after `prefix` at the start of a line (for
// example "pandas to_csv seconds: "); nothing when no such line came.
std::optional<double> python_figure(const std::string& script, const std::vector<std::string>& args,
                                    std::string_view prefix);

}  // namespace tavlin::bench
