/*
 * Builds the application context from texts compiled into the program and from the asset table
 * passed in. The capability text is parsed first, because the configuration parse takes it as an
 * argument. The configuration then supplies the product name, the version and the list of
 * capabilities, which are resolved against the manifests into one command table. A failed check
 * throws ConfigError before a context exists, so the caller gets no half-built one.
 */
#include "config/app_context.h"

#include "config/config_error.h"
#include "config/embedded_texts.h"

namespace tavlin::config {
namespace {

constexpr std::string_view kAuthors = "Kest";
constexpr std::string_view kDescription = "Tavlin - Data Automation tool";
constexpr std::string_view kPackageName = "Tavlin";

// The array is static because the returned span only points at it. One fixed array also lets two
// contexts compare equal, since AppContext compares the span's address and size.
std::span<const std::string_view> global_api_scripts() {
  static const std::string_view scripts[] = {
      embedded::api_core(),    embedded::api_dialog(), embedded::api_fs(),
      embedded::api_opener(),  embedded::api_os(),     embedded::api_process(),
      embedded::api_shell(),   embedded::api_store(),  embedded::api_updater(),
  };
  return scripts;
}

}  // namespace

AppContext build_app_context(AssetTable assets) {
  // Document: identity, the window, security with its inline capability, build,
  // bundle and plugin settings.
  const Capability capability = parse_capability(embedded::main_capability());
  AppConfiguration configuration =
      parse_configuration(embedded::configuration_document(), {capability});
  if (configuration.application.windows.size() != 1)
    throw ConfigError("the configuration must describe exactly one window");

  AssetProvider provider(assets);

  if (!configuration.product_name || !configuration.version)
    throw ConfigError("the configuration needs a product name and a version");
  auto version = parse_semver(*configuration.version);
  if (!version) throw ConfigError("the version \"" + *configuration.version + "\" is not semantic");
  PackageIdentity package{*configuration.product_name, std::move(*version), kAuthors, kDescription,
                          kPackageName};

  ManifestMap manifests = parse_manifests(embedded::permission_manifests());
  CommandPermissions table;
  for (const CapabilityEntry& entry : configuration.application.security.capabilities) {
    const auto* cap = std::get_if<Capability>(&entry);
    if (!cap) throw ConfigError("capability \"" + std::get<std::string>(entry) + "\" is not inline");
    CommandPermissions one = resolve_capability(*cap, manifests);
    // Grants are appended, not assigned, so two capabilities that name the same command both keep
    // their entries.
    for (auto& [key, grants] : one.allowed)
      for (auto& g : grants) table.allowed[key].push_back(std::move(g));
    for (auto& [key, grants] : one.denied)
      for (auto& g : grants) table.denied[key].push_back(std::move(g));
  }
  // The manifests are moved only here, after the loop, which still reads them for each capability.
  PermissionAuthority authority(std::move(manifests), std::move(table));

  AppContext ctx{std::move(configuration), std::move(provider), default_window_icon(),
                 std::nullopt, std::move(package), std::move(authority), std::nullopt};
  // Read through ctx, since the local configuration was moved from above.
  if (ctx.configuration.application.global_api) ctx.global_scripts = global_api_scripts();
  return ctx;
}

AppContext context_thread_main(AssetTable assets) { return build_app_context(assets); }

}  // namespace tavlin::config
