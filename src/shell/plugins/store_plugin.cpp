/*
 * Exposes the settings stores to the page as commands. The page first gets an id from load or
 * get_store, then passes it as "rid" with each other command, which works on that Store in memory;
 * only save writes to disk. Setup must run first, as it creates the registry that holds the
 * stores.
 */
#include "shell/plugins/store_plugin.h"

#include <glib.h>

#include <algorithm>

namespace tavlin::shell {

std::filesystem::path app_data_folder(std::string_view identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(identifier);
}

Status StorePlugin::setup(AppHandle& app, const JsonValue*) {
  // A folder given to the constructor wins over the default one.
  if (folder_.empty()) folder_ = app_data_folder(app.config().identifier);
  // A repeated setup replaces the registry, which drops the loaded stores together with their
  // unsaved changes and ids.
  registry_ = std::make_unique<StoreRegistry>(folder_);
  return ok_status();
}

bool StorePlugin::handle(AppHandle&, std::string_view command, const Invocation& inv,
                         const ResponderPtr& reply) {
  static constexpr std::string_view kCommands[] = {
      "load", "get_store", "set", "get", "has", "delete", "clear",
      "reset", "keys", "values", "entries", "length", "reload", "save"};
  // Keep this list in step with the branches below: a command missing here is not handled, and one
  // listed without its own branch would end up as delete or save.
  if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
    return false;
  if (!registry_) return reply->reject("the settings store is not set up"), true;

  if (command == "load") {
    auto path = text_arg(inv, "path");
    if (!path) return reply->reject(path.error().message()), true;
    auto id = registry_->load(*path, arg(inv, "defaults"));
    if (!id) return reply->reject(id.error().message()), true;
    return reply->resolve(*id), true;
  }
  if (command == "get_store") {
    auto path = text_arg(inv, "path");
    if (!path) return reply->reject(path.error().message()), true;
    // Only looks among loaded stores. An unknown or invalid name resolves to null instead of
    // loading or rejecting.
    auto id = registry_->find(*path);
    return reply->resolve(id ? JsonValue(*id) : JsonValue()), true;
  }

  auto rid = id_arg(inv, "rid");
  if (!rid) return reply->reject(rid.error().message()), true;
  Store* s = registry_->store(*rid);
  if (!s) return reply->reject("store not found: " + std::to_string(*rid)), true;

  if (command == "set" || command == "get" || command == "has" || command == "delete") {
    auto key = text_arg(inv, "key");
    if (!key) return reply->reject(key.error().message()), true;
    if (command == "set") {
      s->set(*key, arg(inv, "value"));
      reply->resolve(nullptr);
    } else if (command == "get") {
      const JsonValue* v = s->get(*key);
      // The second element says whether the key exists: a stored null gives [null, true], a
      // missing key [null, false].
      reply->resolve(JsonValue::array({v ? *v : JsonValue(), v != nullptr}));
    } else if (command == "has") {
      reply->resolve(s->has(*key));
    } else {
      // Only delete is left here; the reply tells whether the key was there.
      reply->resolve(s->erase(*key));
    }
    return true;
  }
  if (command == "clear") {
    s->clear();
    reply->resolve(nullptr);
  } else if (command == "reset") {
    s->reset();
    reply->resolve(nullptr);
  } else if (command == "keys") {
    reply->resolve(s->keys());
  } else if (command == "values") {
    reply->resolve(s->values());
  } else if (command == "entries") {
    reply->resolve(s->entries());
  } else if (command == "length") {
    reply->resolve(s->length());
  } else {
    // Only reload and save remain, the two commands here that touch the disk and can fail.
    Status done = command == "reload" ? s->reload() : s->save();
    if (!done) return reply->reject(done.error().message()), true;
    reply->resolve(nullptr);
  }
  return true;
}

}  // namespace tavlin::shell
