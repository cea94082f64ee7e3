#pragma once
// A fixed configuration value that does not hold (an unknown permission, a bad
// version text, a malformed document). It is a build defect: context creation
// stops and the start-up ends the process.
#include <stdexcept>

namespace tavlin::config {

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tavlin::config
