/*
 * Keeps settings as JSON objects in memory, reading them from files and writing them back on
 * request. The registry reduces a name to a clean relative path, loads its file at the first
 * request and gives out an id that later calls use to reach the same Store. Edits change only the
 * memory copy until save; reload discards them in favour of the file or the defaults.
 */
#include "shell/plugins/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "shell/invoke.h"

namespace tavlin::shell {
namespace fs = std::filesystem;

namespace {

// Settings files are small; a larger file is refused instead of read.
constexpr uintmax_t kMaxStoreFile = 64u << 20;

std::string errno_text(int e) { return std::strerror(e); }

}  // namespace

const JsonValue* Store::get(const std::string& key) const {
  // The pointer leads into data_, so use it before the store is changed or reloaded. Null means
  // the key is missing, while a stored JSON null gives a valid pointer.
  auto it = data_.find(key);
  return it == data_.end() ? nullptr : &*it;
}

JsonValue Store::keys() const {
  JsonValue out = JsonValue::array();
  for (const auto& [k, v] : data_.items()) out.push_back(k);
  return out;
}

JsonValue Store::values() const {
  JsonValue out = JsonValue::array();
  for (const auto& [k, v] : data_.items()) out.push_back(v);
  return out;
}

JsonValue Store::entries() const {
  JsonValue out = JsonValue::array();
  // Each entry is a two-element array: key "a" with value 1 gives ["a", 1].
  for (const auto& [k, v] : data_.items()) out.push_back(JsonValue::array({k, v}));
  return out;
}

Status Store::reload() {
  std::error_code ec;
  // A false result can mean a missing file or a failed lookup. Only ec tells them apart, and a
  // failed lookup must not bring in the defaults.
  if (!fs::exists(file_, ec)) {
    if (ec) return AppError("cannot read " + file_.string() + ": " + ec.message());
    data_ = defaults_;
    return ok_status();
  }
  const uintmax_t size = fs::file_size(file_, ec);
  if (ec) return AppError("cannot read " + file_.string() + ": " + ec.message());
  if (size > kMaxStoreFile) return AppError("settings file too large: " + file_.string());
  std::ifstream in(file_, std::ios::binary);
  if (!in) return AppError("cannot read " + file_.string());
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = parse_json_limited(text.str());
  if (!parsed || !parsed->is_object())
    return AppError("settings file is not a JSON object: " + file_.string());
  // Reached only after a full parse, so earlier failures leave the current data alone.
  data_ = std::move(*parsed);
  return ok_status();
}

Status Store::save() const {
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (ec) return AppError("cannot create " + file_.parent_path().string() + ": " + ec.message());
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
  // instead.
  const std::string text = data_.dump(2, ' ', false, JsonValue::error_handler_t::replace);

  std::random_device rd;
  const fs::path tmp = file_.string() + ".tmp-" + std::to_string(rd());
  // O_EXCL makes the open fail if the name is already taken, so no existing file is overwritten.
  // Mode 0600 keeps the settings readable by their owner only.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return AppError("cannot write " + tmp.string() + ": " + errno_text(errno));
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from done; an interrupted call
    // is simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved at once because the clean-up calls can change errno.
      const int e = errno;
      ::close(fd);
      fs::remove(tmp, ec);
      return AppError("cannot write " + tmp.string() + ": " + errno_text(e));
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int e = errno;
    fs::remove(tmp, ec);
    return AppError("cannot write " + tmp.string() + ": " + errno_text(e));
  }
  // The contents are synced before this step, so after a crash the name should not lead to a
  // half-written file.
  fs::rename(tmp, file_, ec);
  if (ec) {
    // A second error code keeps the rename's error in ec for the message.
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return AppError("cannot replace " + file_.string() + ": " + ec.message());
  }
  // The new name is on disk only once the folder is synced too.
  const int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const int rc = ::fsync(dir);
    const int e = errno;
    ::close(dir);
    // EINVAL and EROFS are let pass, since some file systems cannot sync a folder. On other errors
    // save fails although the new file is already in place.
    if (rc != 0 && e != EINVAL && e != EROFS)
      return AppError("cannot write " + file_.parent_path().string() + ": " + errno_text(e));
  }
  return ok_status();
}

Result<fs::path> StoreRegistry::checked_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return AppError("invalid store path: the name is empty");
  const fs::path p(name);
  if (p.is_absolute()) return AppError("invalid store path \"" + std::string(name) + "\": absolute paths are not allowed");
  fs::path clean;
  // Rebuilding the path part by part gives one spelling per file: "./a//b.json" and "a/b.json"
  // both become "a/b.json" and so share an id.
  for (const auto& part : p) {
    if (part == "..")
      return AppError("invalid store path \"" + std::string(name) + "\": \"..\" is not allowed");
    if (part.empty() || part == ".") continue;
    clean /= part;
  }
  if (clean.empty()) return AppError("invalid store path \"" + std::string(name) + "\"");
  return clean;
}

Result<uint64_t> StoreRegistry::load(std::string_view name, const JsonValue& defaults) {
  auto rel = checked_name(name);
  if (!rel) return rel.error();
  const std::string key = rel->generic_string();
  // A store that is already loaded is returned before the defaults are looked at, so defaults from
  // later calls have no effect.
  if (auto it = ids_.find(key); it != ids_.end()) return it->second;
  if (!defaults.is_null() && !defaults.is_object())
    return AppError("store defaults must be an object");
  auto store = std::make_unique<Store>(folder_ / *rel,
                                       defaults.is_null() ? JsonValue::object() : defaults);
  Status s = store->reload();
  if (!s) return s.error();
  // The store is registered only after a successful reload, so a failed load leaves no id behind
  // and can be tried again.
  const uint64_t id = next_id_++;
  ids_.emplace(key, id);
  stores_.emplace(id, std::move(store));
  return id;
}

std::optional<uint64_t> StoreRegistry::find(std::string_view name) const {
  auto rel = checked_name(name);
  if (!rel) return std::nullopt;
  auto it = ids_.find(rel->generic_string());
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

// The pointer stays good while other stores are loaded, because each Store has its own allocation
// and the registry does not remove any.
Store* StoreRegistry::store(uint64_t id) {
  auto it = stores_.find(id);
  return it == stores_.end() ? nullptr : it->second.get();
}

}  // namespace tavlin::shell
