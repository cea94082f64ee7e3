// Opener plugin bindings. The application does not register this plugin (the
// shell plugin's open serves instead), so its commands are refused unless granted.
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const invoke = api.core.invoke;
  const opener = {
    openUrl: (url) => invoke("plugin:opener|open_url", { url }),
    openPath: (path) => invoke("plugin:opener|open_path", { path }),
  };
  Object.defineProperty(api, "opener", { value: Object.freeze(opener), enumerable: true });
})();
