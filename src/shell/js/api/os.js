// Operating-system information: answered from values the shell hands the page
// at load, without a command.
(() => {
  const api = window.__TAVLIN__;
  const internals = window.__TAVLIN_INTERNALS__;
  if (!api || !internals) return;
  const info = internals.os;
  const os = {
    platform: () => info.platform,
    type: () => info.type,
    family: () => info.family,
    arch: () => info.arch,
    version: () => info.version,
    eol: () => info.eol,
    exeExtension: () => info.exeExtension,
  };
  Object.defineProperty(api, "os", { value: Object.freeze(os), enumerable: true });
})();
