// Updater plugin bindings. check() asks the configured endpoints for the
// latest release and resolves to null or an Update; nothing touches the
// network until the page calls these.
(() => {
  const api = window.__TAVLIN__;
  if (!api) return;
  const invoke = api.core.invoke;

  class Update {
    constructor(meta) {
      Object.assign(this, meta);
    }
    download() { return invoke("plugin:updater|download", { rid: this.rid }); }
    install() { return invoke("plugin:updater|install", { rid: this.rid }); }
    downloadAndInstall() { return invoke("plugin:updater|download_and_install", { rid: this.rid }); }
  }

  async function check() {
    const meta = await invoke("plugin:updater|check", {});
    return meta === null ? null : new Update(meta);
  }
  Object.defineProperty(api, "updater", { value: Object.freeze({ check }), enumerable: true });
})();
