// Page side of the shell's IPC bridge, injected at document start into the
// application's own top frame only. Commands go out through the "tavlin"
// script message handler and come back as JSON text; events arrive as calls of
// runCallback with { event, id, payload }.
(() => {
  if (window.__TAVLIN_INTERNALS__) return;
  const messageHandlers = window.webkit && window.webkit.messageHandlers;
  const handler = messageHandlers && messageHandlers.tavlin;
  if (!handler) return;
  const token = "@IPC_TOKEN@";
  const callbacks = new Map();
  let nextCallback = 1;
  const errorText = (e) => (e instanceof Error ? e.message : String(e));

  const internals = {
    metadata: Object.freeze({ windowLabel: "main", webviewLabel: "main" }),
    os: Object.freeze(@OS_INFO@),
    invoke(cmd, args) {
      const message = { cmd: String(cmd), args: args === undefined || args === null ? {} : args, token };
      return handler.postMessage(message).then(
        (text) => (typeof text === "string" ? JSON.parse(text) : null),
        (e) => Promise.reject(errorText(e)),
      );
    },
    transformCallback(fn, once = false) {
      const id = nextCallback++;
      callbacks.set(id, (data) => {
        if (once) callbacks.delete(id);
        if (typeof fn === "function") fn(data);
      });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      const callback = callbacks.get(id);
      if (callback) callback(data);
    },
  };
  Object.defineProperty(window, "__TAVLIN_INTERNALS__", { value: Object.freeze(internals) });
})();
