// Process plugin bindings: end the application with a status, or restart it.
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const invoke = api.core.invoke;
  const process = {
    exit: (code = 0) => invoke("plugin:process|exit", { code }),
    relaunch: () => invoke("plugin:process|restart"),
  };
  Object.defineProperty(api, "process", { value: Object.freeze(process), enumerable: true });
})();
