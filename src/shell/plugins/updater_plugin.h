#pragma once
// Updater plugin: asks the configured endpoints for the latest release, fetches
// the package and verifies its signature with the configured key. It touches
// the network only when the page invokes check or download.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/semver.h"
#include "shell/plugin.h"
#include "shell/plugins/minisign.h"

typedef struct _SoupSession SoupSession;

namespace tavlin::shell {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // https only
  MinisignKey key;
  std::string install_mode = "passive";
};

// Reads the plugin's settings; endpoints that are not https are refused.
Result<UpdaterSettings> parse_updater_settings(const JsonValue* settings);

struct UpdateInfo {
  std::string version;
  std::string date;
  std::string body;
  std::string url;        // the package for this platform
  std::string signature;  // Base64 of its minisign signature file
  JsonValue raw;
};

// The update a manifest offers for the target ("linux-x86_64"), or nothing
// when its version is not newer than the current one.
Result<std::optional<UpdateInfo>> read_update_manifest(std::string_view text,
                                                       const config::SemVer& current,
                                                       std::string_view target);

// "linux-" and the machine's architecture.
std::string updater_target();

class UpdaterPlugin : public Plugin {
 public:
  UpdaterPlugin();
  ~UpdaterPlugin() override;
  std::string_view name() const override { return "updater"; }
  Status setup(AppHandle& app, const JsonValue* settings) override;
  bool handle(AppHandle& app, std::string_view command, const Invocation& inv,
              const ResponderPtr& reply) override;
  const UpdaterSettings& settings() const { return settings_; }

 private:
  struct Pending {
    UpdateInfo info;
    std::optional<std::string> package;  // verified bytes
  };
  struct CheckRun {
    ResponderPtr reply;
    std::vector<std::string> errors;
  };
  void check(const ResponderPtr& reply);
  void check_from(size_t endpoint, const std::shared_ptr<CheckRun>& run);
  void download(uint64_t rid, bool then_install, const ResponderPtr& reply);
  SoupSession* session();

  UpdaterSettings settings_;
  config::SemVer current_;
  SoupSession* session_ = nullptr;  // made on first use
  std::map<uint64_t, Pending> updates_;
  uint64_t next_rid_ = 1;
  std::shared_ptr<UpdaterPlugin*> self_;  // cleared on destruction; callbacks check it
};

}  // namespace tavlin::shell
