// Shell plugin bindings: open a web address or a path with the desktop's
// default application.
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const open = (path) => api.core.invoke("plugin:shell|open", { path });
  Object.defineProperty(api, "shell", { value: Object.freeze({ open }), enumerable: true });
})();
