import { defineConfig } from "vitest/config";
import path from "node:path";

export default defineConfig({
  resolve: { alias: { "@": path.resolve(__dirname, "src") } },
  test: {
    environment: "jsdom",
    // Component tests render whole panels; a busy machine can take seconds.
    testTimeout: 20000,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
