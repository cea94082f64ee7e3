#pragma once
// Settings stores: JSON files of keys and values in the application's data
// folder. Each file is loaded once and shared (two copies would overwrite each
// other's keys on save); changes reach the disk only on save, which replaces
// the file atomically.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json_value.h"

namespace tavlin::shell {

class Store {
 public:
  Store(std::filesystem::path file, JsonValue defaults)
      : file_(std::move(file)), defaults_(std::move(defaults)), data_(defaults_) {}

  const std::filesystem::path& file() const { return file_; }
  const JsonValue& data() const { return data_; }

  void set(const std::string& key, JsonValue value) { data_[key] = std::move(value); }
  const JsonValue* get(const std::string& key) const;
  bool has(const std::string& key) const { return data_.contains(key); }
  bool erase(const std::string& key) { return data_.erase(key) > 0; }
  void clear() { data_ = JsonValue::object(); }
  void reset() { data_ = defaults_; }
  JsonValue keys() const;
  JsonValue values() const;
  JsonValue entries() const;
  size_t length() const { return data_.size(); }

  // Reads the file; a missing file gives the defaults. A file that is not a
  // JSON object fails and leaves the store as it was.
  Status reload();
  // Writes a temporary file beside the target and renames it over the target.
  Status save() const;

 private:
  std::filesystem::path file_;
  JsonValue defaults_;
  JsonValue data_;
};

class StoreRegistry {
 public:
  explicit StoreRegistry(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Relative names only: no absolute path, no "..", no empty name.
  static Result<std::filesystem::path> checked_name(std::string_view name);

  // The store of that file, loaded on first use; the same id for the same file.
  Result<uint64_t> load(std::string_view name, const JsonValue& defaults);
  std::optional<uint64_t> find(std::string_view name) const;
  Store* store(uint64_t id);
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::map<std::string, uint64_t> ids_;  // normalised name -> id
  std::map<uint64_t, std::unique_ptr<Store>> stores_;
  uint64_t next_id_ = 1;
};

}  // namespace tavlin::shell
