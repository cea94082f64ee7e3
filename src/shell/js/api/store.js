// Settings-store plugin bindings: JSON files of keys and values in the
// application's data folder. A file is loaded once and shared by every Store
// object that names it; changes reach the disk on save().
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const invoke = api.core.invoke;

  class Store {
    constructor(rid, path) {
      this.rid = rid;
      this.path = path;
    }
    async get(key) {
      const [value, exists] = await invoke("plugin:store|get", { rid: this.rid, key });
      return exists ? value : undefined;
    }
    set(key, value) {
      return invoke("plugin:store|set", { rid: this.rid, key, value: value === undefined ? null : value });
    }
    has(key) { return invoke("plugin:store|has", { rid: this.rid, key }); }
    delete(key) { return invoke("plugin:store|delete", { rid: this.rid, key }); }
    clear() { return invoke("plugin:store|clear", { rid: this.rid }); }
    reset() { return invoke("plugin:store|reset", { rid: this.rid }); }
    keys() { return invoke("plugin:store|keys", { rid: this.rid }); }
    values() { return invoke("plugin:store|values", { rid: this.rid }); }
    entries() { return invoke("plugin:store|entries", { rid: this.rid }); }
    length() { return invoke("plugin:store|length", { rid: this.rid }); }
    reload() { return invoke("plugin:store|reload", { rid: this.rid }); }
    save() { return invoke("plugin:store|save", { rid: this.rid }); }
  }

  // options: { defaults: { key: value, ... } }, used when the file does not exist yet.
  async function load(path, options = {}) {
    const rid = await invoke("plugin:store|load", { path, defaults: options.defaults ?? null });
    return new Store(rid, path);
  }
  async function getStore(path) {
    const rid = await invoke("plugin:store|get_store", { path });
    return rid === null ? null : new Store(rid, path);
  }
  Object.defineProperty(api, "store", { value: Object.freeze({ load, getStore, Store }), enumerable: true });
})();
