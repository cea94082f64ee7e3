// File-system plugin bindings. The application does not register this plugin,
// so its commands are refused unless a capability grants them.
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const invoke = api.core.invoke;
  const fs = {
    readTextFile: (path) => invoke("plugin:fs|read_text_file", { path }),
    writeTextFile: (path, contents) => invoke("plugin:fs|write_text_file", { path, contents }),
    exists: (path) => invoke("plugin:fs|exists", { path }),
  };
  Object.defineProperty(api, "fs", { value: Object.freeze(fs), enumerable: true });
})();
