#pragma once
// The application context: everything the window shell is built from. Made once
// at start, on a thread of its own, from fixed data compiled into the program.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "config/asset_table.h"
#include "config/permissions.h"
#include "config/semver.h"

namespace tavlin::config {

// Raw pixels stored in the program: 4 bytes per pixel (R, G, B, A), rows from the top.
struct IconImage {
  std::span<const uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const IconImage& o) const {
    return width == o.width && height == o.height && rgba.data() == o.rgba.data() &&
           rgba.size() == o.rgba.size();
  }
};

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  bool operator==(const PackageIdentity&) const = default;
};

// Owns the asset table record (the entries stay in the program's data).
class AssetProvider {
 public:
  AssetProvider() = default;
  explicit AssetProvider(AssetTable table) : table_(std::make_unique<AssetTable>(table)) {}
  const AssetTable& table() const {
    static const AssetTable empty{};
    return table_ ? *table_ : empty;
  }
  std::optional<std::string> get(std::string_view key) const { return table().get(key); }
  bool operator==(const AssetProvider& o) const {
    const AssetTable &a = table(), &b = o.table();
    return a.hash_key == b.hash_key && a.entries.data() == b.entries.data() &&
           a.entries.size() == b.entries.size() &&
           a.displacements.data() == b.displacements.data() &&
           a.displacements.size() == b.displacements.size();
  }

 private:
  std::unique_ptr<AssetTable> table_;
};

struct AppContext {
  AppConfiguration configuration;
  AssetProvider assets;
  std::optional<IconImage> window_icon;
  std::optional<std::vector<uint8_t>> application_icon;
  PackageIdentity package;
  PermissionAuthority authority;
  std::optional<std::span<const std::string_view>> global_scripts;

  bool operator==(const AppContext& o) const {
    return configuration == o.configuration && assets == o.assets &&
           window_icon == o.window_icon && application_icon == o.application_icon &&
           package == o.package && authority == o.authority &&
           global_scripts.has_value() == o.global_scripts.has_value() &&
           (!global_scripts || (global_scripts->data() == o.global_scripts->data() &&
                                global_scripts->size() == o.global_scripts->size()));
  }
};

// Builds the context from the fixed data; a value that does not hold throws
// ConfigError (a build defect: the start-up ends the process).
AppContext build_app_context(AssetTable assets);
// The body of the start-up's context thread: runs build_app_context, nothing else.
AppContext context_thread_main(AssetTable assets);

// The default window icon: 32 x 32 pixels, 4,096 bytes.
IconImage default_window_icon();

}  // namespace tavlin::config
