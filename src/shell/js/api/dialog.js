// File-dialog plugin bindings: __TAVLIN__.dialog.open(options) resolves to the
// chosen path, a list of paths (multiple), or null when cancelled.
// options: { title, defaultPath, directory, multiple, filters: [{ name, extensions }] }
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const open = (options = {}) => api.core.invoke("plugin:dialog|open", { options });
  Object.defineProperty(api, "dialog", { value: Object.freeze({ open }), enumerable: true });
})();
