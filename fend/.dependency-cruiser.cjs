// The front end's folders in layers; imports only point down them.
//   page       page, layout, docs       the screens and the app frame (app/ routes sit above)
//   workflows  workflows                steps across tabs: projects, saved-set replays, saving
//   features   preview, filters, group, saved   one folder per part of the screen; none imports another
//   session    session                  the gateway, the page's copy of the processor's state, the flows
//   model      model                    state shapes, request and recipe shapes
//   platform   native, settings, i18n, ui, base
// Test support (testing/: the fake processor, test contexts, fixtures) and the
// tests themselves may reach across the layers; no page code may import them.
const LAYERS = [
  ["platform", "(native|settings|i18n|ui|base)"],
  ["model", "model"],
  ["session", "session"],
  ["features", "(preview|filters|group|saved)"],
  ["workflows", "workflows"],
  ["page", "(page|layout|docs)"],
];

const folder = (pattern) => `^src/${pattern}/`;

const TEST_SUPPORT = "^src/testing/";
const TESTS = `(\\.test\\.tsx?$|${TEST_SUPPORT})`;

const downOnly = LAYERS.slice(0, -1).map(([name, pattern], i) => ({
  name: `${name}-imports-upward`,
  comment: `${name} is below ${LAYERS.slice(i + 1).map(([n]) => n).join(", ")}: it must not import them`,
  severity: "error",
  from: { path: folder(pattern), pathNot: TESTS },
  to: { path: LAYERS.slice(i + 1).map(([, p]) => folder(p)) },
}));

module.exports = {
  forbidden: [
    ...downOnly,
    {
      name: "feature-imports-feature",
      comment: "a feature shares through the layers below it, never with another feature",
      severity: "error",
      from: { path: "^src/(preview|filters|group|saved)/", pathNot: TESTS },
      to: { path: "^src/(preview|filters|group|saved)/", pathNot: "^src/$1/" },
    },
    {
      name: "page-imports-test-support",
      comment: "test support is for tests; the page never imports it",
      severity: "error",
      from: { path: "^src/", pathNot: TESTS },
      to: { path: TESTS },
    },
    {
      name: "outside-the-layers",
      comment: "every folder of src belongs to a layer, or is test support",
      severity: "error",
      from: { path: "^src/" },
      to: { path: "^src/", pathNot: [`^src/(${LAYERS.map(([, p]) => p).join("|")})/`, TESTS] },
    },
    {
      name: "no-circular",
      severity: "error",
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    tsConfig: { fileName: "tsconfig.json" },
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".css"] },
  },
};
