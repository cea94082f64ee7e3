#pragma once
// The application's shared state: the request processor behind its lock, and
// the project file waiting for the page to open it.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/processor.h"

namespace tavlin::app {

struct Backend {
  std::mutex lock;  // held for the whole of one request
  processor::Processor processor;
};

struct PendingTvl {
  PendingTvl() = default;
  explicit PendingTvl(std::optional<std::string> p) : path(std::move(p)) {}
  std::mutex lock;
  std::optional<std::string> path;
};

// True when the final path component's extension is "tvl" in any ASCII case
// (a name that starts with a dot and has no other dot has no extension).
bool has_tvl_extension(std::string_view path);

// The first argument after the program's own path that names a project file,
// as text (invalid UTF-8 replaced); existence is not tested.
std::optional<std::string> startup_tvl_path(const std::vector<std::string>& args);

// The local path of the first file URL (host empty or "localhost") that names
// a project file.
std::optional<std::string> opened_tvl_path(const std::vector<std::string>& urls);

}  // namespace tavlin::app
