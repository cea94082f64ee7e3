// Core page-side API of the Tavlin shell: window.__TAVLIN__ with command
// invocation, events and the current window. Plugin scripts add their members.
(() => {
  const internals = window.__TAVLIN_INTERNALS__;
  if (!internals || window.__TAVLIN__) return;
  const invoke = (cmd, args = {}) => internals.invoke(cmd, args);

  async function listen(event, handler) {
    const handlerId = internals.transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", { event, handler: handlerId });
    } catch (e) {
      internals.unregisterCallback(handlerId);
      throw e;
    }
    return () => {
      internals.unregisterCallback(handlerId);
      return invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
    };
  }

  async function once(event, handler) {
    let unlisten = null;
    let fired = false;
    unlisten = await listen(event, (e) => {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten();
      handler(e);
    });
    return unlisten;
  }

  const emit = (event, payload) => invoke("plugin:event|emit", { event, payload });
  const sizeArgs = (width, height) =>
    width === undefined || width === null ? { size: null } : { size: { width, height } };

  const currentWindow = Object.freeze({
    label: internals.metadata.windowLabel,
    setSize: (width, height) => invoke("plugin:window|set_size", { width, height }),
    restoreSize: () => invoke("plugin:window|restore_size"),
    center: () => invoke("plugin:window|center"),
    setPosition: (x, y) => invoke("plugin:window|set_position", { x, y }),
    setMinSize: (width, height) => invoke("plugin:window|set_min_size", sizeArgs(width, height)),
    setMaxSize: (width, height) => invoke("plugin:window|set_max_size", sizeArgs(width, height)),
    listen,
    once,
    emit,
    // payload: { type: "drop", paths: [...], position: { x, y } }
    onDragDropEvent: (handler) => listen("tavlin://drag-drop", handler),
  });

  const api = {
    core: Object.freeze({ invoke, transformCallback: internals.transformCallback }),
    event: Object.freeze({ listen, once, emit }),
    window: Object.freeze({ getCurrentWindow: () => currentWindow }),
  };
  Object.defineProperty(window, "__TAVLIN__", { value: api, enumerable: true });
})();
