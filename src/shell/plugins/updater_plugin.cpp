/*
 * Looks for updates at the configured endpoints, downloads a chosen package and verifies its
 * signature; installing is always rejected. A fetch runs asynchronously from https_get through
 * on_sent and repeated on_read calls until finish hands its result to a callback. A check stores
 * the update it finds under a rid, which download needs, and a verified package is kept with that
 * entry for install to look for. The callbacks reach the plugin through the shared self_, as it
 * may be destroyed while a fetch is running.
 */
#include "shell/plugins/updater_plugin.h"

#include <libsoup/soup.h>
#include <sys/utsname.h>

#include <functional>
#include <utility>

#include "config/url.h"
#include "shell/invoke.h"

namespace tavlin::shell {
namespace {

// 1,048,576 bytes, or 1 MiB.
constexpr size_t kManifestLimit = 1u << 20;
// 1 GiB. The package is collected in memory as a whole before its signature is checked.
constexpr size_t kPackageLimit = 1u << 30;
constexpr const char* kNoInstall =
    "installing updates is not supported on this platform; install the new version with the "
    "system's package manager";

using Done = std::function<void(Result<std::string>)>;

// State of one request, created on the heap and passed as a raw pointer from callback to callback.
// It owns its message and stream references; either may still be null when a fetch ends early.
struct Fetch {
  std::string url;
  size_t limit;
  Done done;
  SoupMessage* msg = nullptr;
  GInputStream* in = nullptr;
  std::string body;
  ~Fetch() {
    if (in) g_object_unref(in);
    if (msg) g_object_unref(msg);
  }
};

// Ends a fetch: the result is delivered, then the Fetch is deleted. The pointer is dead
// afterwards, so callers return at once, and each fetch must get here exactly once.
void finish(Fetch* f, Result<std::string> r) {
  std::unique_ptr<Fetch> owned(f);
  owned->done(std::move(r));
}

void read_more(Fetch* f);

void on_read(GObject* src, GAsyncResult* res, gpointer data) {
  auto* f = static_cast<Fetch*>(data);
  GError* err = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &err);
  if (!chunk) {
    std::string msg = err ? err->message : "read failed";
    g_clear_error(&err);
    return finish(f, AppError("download of " + f->url + " failed: " + msg));
  }
  gsize n = 0;
  const auto* p = static_cast<const char*>(g_bytes_get_data(chunk, &n));
  // An empty chunk marks the end of the stream; an error gives a null chunk instead.
  if (n == 0) {
    g_bytes_unref(chunk);
    return finish(f, std::move(f->body));
  }
  // Tested before appending, so the body cannot grow past the limit, while one of exactly the
  // limit passes. With 1,048,000 bytes of a manifest read, a chunk of 576 fits and one of 577 ends
  // the fetch.
  if (f->body.size() + n > f->limit) {
    g_bytes_unref(chunk);
    return finish(f, AppError("download of " + f->url + " is larger than allowed"));
  }
  f->body.append(p, n);
  g_bytes_unref(chunk);
  read_more(f);
}

void read_more(Fetch* f) {
  // Asks for at most 65536 bytes. The next read starts only after on_read has dealt with the last
  // chunk, so the body is appended in order.
  g_input_stream_read_bytes_async(f->in, 65536, G_PRIORITY_DEFAULT, nullptr, on_read, f);
}

void on_sent(GObject* src, GAsyncResult* res, gpointer data) {
  auto* f = static_cast<Fetch*>(data);
  GError* err = nullptr;
  // Stored in the Fetch straight away, so its destructor releases the stream even when the status
  // below ends the fetch.
  f->in = soup_session_send_finish(SOUP_SESSION(src), res, &err);
  if (!f->in) {
    std::string msg = err ? err->message : "request failed";
    g_clear_error(&err);
    return finish(f, AppError("request to " + f->url + " failed: " + msg));
  }
  const guint status = soup_message_get_status(f->msg);
  // Only 200 counts as success; another status, 204 included, becomes an error and its body is not
  // read.
  if (status != 200)
    return finish(f, AppError("request to " + f->url + " answered HTTP " + std::to_string(status)));
  read_more(f);
}

// GET over https only, the body capped at `limit` bytes.
void https_get(SoupSession* session, const std::string& url, size_t limit, Done done) {
  const auto parsed = config::parse_url(url);
  // On this path, and when the message cannot be made, done runs before https_get returns. Callers
  // must not count on it running later.
  if (!parsed || parsed->scheme != "https") return done(AppError("not an https address: " + url));
  auto* f = new Fetch{url, limit, std::move(done)};
  f->msg = soup_message_new("GET", url.c_str());
  if (!f->msg) return finish(f, AppError("not a valid address: " + url));
  soup_session_send_async(session, f->msg, G_PRIORITY_DEFAULT, nullptr, on_sent, f);
}

// A missing member, a value that is not text and an object of the wrong kind all give an empty
// string, which callers treat as absent.
std::string text_member(const JsonValue& obj, const char* key) {
  return obj.is_object() && obj.contains(key) && obj[key].is_string() ? obj[key].get<std::string>()
                                                                      : std::string();
}

}  // namespace

// Nothing is half accepted: a single bad endpoint or an unreadable key fails the settings as a
// whole.
Result<UpdaterSettings> parse_updater_settings(const JsonValue* settings) {
  if (!settings || !settings->is_object()) return AppError("the updater has no settings");
  UpdaterSettings out;
  const JsonValue& s = *settings;
  const bool insecure = s.contains("dangerousInsecureTransportProtocol") &&
                        s["dangerousInsecureTransportProtocol"] == true;
  if (!s.contains("endpoints") || !s["endpoints"].is_array() || s["endpoints"].empty())
    return AppError("the updater needs a list of endpoints");
  for (const auto& e : s["endpoints"]) {
    if (!e.is_string()) return AppError("the updater's endpoints must be texts");
    const auto url = config::parse_url(e.get<std::string>());
    if (!url || url->host.empty()) return AppError("not an endpoint address: " + e.dump());
    if (url->scheme != "https" && !(insecure && url->scheme == "http"))
      return AppError("the updater's endpoints must use https: " + e.get<std::string>());
    out.endpoints.push_back(e.get<std::string>());
  }
  if (!s.contains("pubkey") || !s["pubkey"].is_string())
    return AppError("the updater needs a public key");
  auto key = parse_minisign_key(s["pubkey"].get<std::string>());
  if (!key) return key.error();
  out.key = *key;
  if (s.contains("windows")) {
    const std::string mode = text_member(s["windows"], "installMode");
    // An empty, missing or non-text mode leaves the default in place, while an unknown name is an
    // error.
    if (!mode.empty()) {
      if (mode != "passive" && mode != "basicUi" && mode != "quiet")
        return AppError("unknown install mode: " + mode);
      out.install_mode = mode;
    }
  }
  return out;
}

// Has three outcomes: an error for an unusable manifest, an empty optional when there is nothing
// newer, and otherwise the update for this target.
Result<std::optional<UpdateInfo>> read_update_manifest(std::string_view text,
                                                       const config::SemVer& current,
                                                       std::string_view target) {
  const auto doc = parse_json_limited(text, 32);
  if (!doc || !doc->is_object()) return AppError("the update manifest is not a JSON object");
  std::string version = text_member(*doc, "version");
  // One leading "v" is dropped, so "v1.2.0" is read and reported as "1.2.0".
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  const auto v = config::parse_semver(version);
  if (!v) return AppError("the update manifest has no valid version");
  // Equal and older versions stop here, before the platforms are looked at. A manifest without a
  // package for this target is thus an error only if its version is newer.
  if (config::compare_precedence(*v, current) != std::strong_ordering::greater)
    return std::optional<UpdateInfo>();
  // The conditional produces a temporary, which the const reference keeps alive to the end of the
  // function; p below points into it.
  const JsonValue& platforms = doc->contains("platforms") ? (*doc)["platforms"] : JsonValue();
  const std::string key(target);
  if (!platforms.is_object() || !platforms.contains(key))
    return AppError("the update manifest has no package for " + key);
  const JsonValue& p = platforms[key];
  UpdateInfo info{version, text_member(*doc, "pub_date"), text_member(*doc, "notes"),
                  text_member(p, "url"), text_member(p, "signature"), *doc};
  // The date and notes may stay empty, but without a url or signature the package could be neither
  // fetched nor verified.
  if (info.url.empty() || info.signature.empty())
    return AppError("the update manifest's package for " + key + " has no url or signature");
  return std::optional<UpdateInfo>(std::move(info));
}

// Forms the key looked up under "platforms", such as "linux-x86_64" on a 64-bit x86 machine.
std::string updater_target() {
  struct utsname u {};
  uname(&u);
  return std::string("linux-") + u.machine;
}

// The shared cell holds a pointer back to the plugin. Callbacks copy the shared pointer, so the
// cell outlives the plugin and can tell them that it is gone.
UpdaterPlugin::UpdaterPlugin() : self_(std::make_shared<UpdaterPlugin*>(this)) {}

UpdaterPlugin::~UpdaterPlugin() {
  *self_ = nullptr;
  // The cell is cleared before the abort, so a callback that runs during or after it finds null
  // and rejects its reply without touching the plugin.
  if (session_) {
    soup_session_abort(session_);
    g_object_unref(session_);
  }
}

Status UpdaterPlugin::setup(AppHandle& app, const JsonValue* settings) {
  auto s = parse_updater_settings(settings);
  if (!s) return s.error();
  // Replaced only after the parse succeeded, so a failed setup keeps the earlier settings.
  settings_ = std::move(*s);
  current_ = app.package().version;
  return ok_status();
}

SoupSession* UpdaterPlugin::session() {
  // Made on first use and shared by later fetches. The timeout is 60 seconds of waiting on the
  // connection, not a cap on the whole download.
  if (!session_) session_ = soup_session_new_with_options("timeout", 60, nullptr);
  return session_;
}

void UpdaterPlugin::check(const ResponderPtr& reply) {
  // The run is shared because it passes from one endpoint's callback to the next, carrying the
  // reply and the errors gathered so far.
  check_from(0, std::make_shared<CheckRun>(CheckRun{reply, {}}));
}

// Endpoints in order; the first manifest that reads decides.
void UpdaterPlugin::check_from(size_t i, const std::shared_ptr<CheckRun>& run) {
  // No endpoint gave a usable manifest, so the rejection lists each one's error in the order
  // tried.
  if (i >= settings_.endpoints.size()) {
    std::string msg = "could not fetch a valid update manifest";
    for (const auto& e : run->errors) msg += "; " + e;
    return run->reply->reject(msg);
  }
  auto self = self_;
  https_get(session(), settings_.endpoints[i], kManifestLimit,
            [self, run, i](Result<std::string> body) {
              UpdaterPlugin* plugin = *self;
              // Must come before any use of plugin, which is null once the plugin has been
              // destroyed.
              if (!plugin) return run->reply->reject("the updater was stopped");
              if (!body) {
                run->errors.push_back(body.error().message());
                return plugin->check_from(i + 1, run);
              }
              auto read = read_update_manifest(*body, plugin->current_, updater_target());
              // A manifest that cannot be used counts like a failed fetch: its error is noted and
              // the next endpoint is tried.
              if (!read) {
                run->errors.push_back(read.error().message());
                return plugin->check_from(i + 1, run);
              }
              // A readable manifest with nothing newer ends the check with null; the remaining
              // endpoints are not asked.
              if (!*read) return run->reply->resolve(nullptr);
              UpdateInfo& found = **read;
              const uint64_t rid = plugin->next_rid_++;
              // Built before the emplace below, which moves found away and leaves its texts
              // unusable.
              JsonValue meta = {{"rid", rid},
                                {"currentVersion", config::to_string(plugin->current_)},
                                {"version", found.version},
                                {"date", found.date},
                                {"body", found.body},
                                {"rawJson", found.raw}};
              plugin->updates_.emplace(rid, Pending{std::move(found), std::nullopt});
              run->reply->resolve(meta);
            });
}

void UpdaterPlugin::download(uint64_t rid, bool then_install, const ResponderPtr& reply) {
  auto it = updates_.find(rid);
  if (it == updates_.end()) return reply->reject("no update with id " + std::to_string(rid));
  auto self = self_;
  https_get(session(), it->second.info.url, kPackageLimit,
            [self, rid, then_install, reply](Result<std::string> body) {
              UpdaterPlugin* plugin = *self;
              if (!plugin) return reply->reject("the updater was stopped");
              // Looked up afresh by rid, since updates_ may have changed during the download and
              // the outer iterator is not carried over.
              auto it = plugin->updates_.find(rid);
              if (it == plugin->updates_.end()) return reply->reject("the update was dropped");
              if (!body) return reply->reject(body.error().message());
              // Verification comes before the package is stored, so install can take a stored
              // package as proof that its signature matched.
              Status ok = minisign_verify(plugin->settings_.key, *body, it->second.info.signature);
              if (!ok) return reply->reject(ok.error().message());
              it->second.package = std::move(*body);
              // With download_and_install the package has been fetched, verified and kept by now,
              // yet the reply is still a rejection.
              if (then_install) return reply->reject(kNoInstall);
              reply->resolve(nullptr);
            });
}

bool UpdaterPlugin::handle(AppHandle&, std::string_view command, const Invocation& inv,
                           const ResponderPtr& reply) {
  if (command == "check") {
    // Returns true at once; the reply is usually answered later, from a fetch callback.
    check(reply);
    return true;
  }
  if (command != "download" && command != "install" && command != "download_and_install")
    return false;
  auto rid = id_arg(inv, "rid");
  if (!rid) return reply->reject(rid.error().message()), true;
  if (command == "install") {
    auto it = updates_.find(*rid);
    // Tells a missing download apart from the lack of install support, which is the answer once a
    // package is there.
    if (it == updates_.end() || !it->second.package)
      return reply->reject("the update has not been downloaded"), true;
    return reply->reject(kNoInstall), true;
  }
  download(*rid, command == "download_and_install", reply);
  return true;
}

}  // namespace tavlin::shell
