import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    // make test ends by naming the skipped cases (QIRO_VITEST_SKIPS), and a
    // failing run by naming what failed (QIRO_VITEST_FAILS)
    reporters: ["default", "./tests/support/skipped-reporter.ts", "./tests/support/failed-reporter.ts"],
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          environment: "jsdom",
          include: ["src/**/*.test.{ts,tsx}"],
          setupFiles: ["tests/support/unit-setup.ts"],
          // One DOM per worker rather than per file: setting up jsdom for each
          // of the files cost ten times the tests themselves. The setup file
          // resets storage, the document and mocks before and after each case.
          isolate: false,
          // screens that render the whole shell take seconds when the browser tests share the machine
          testTimeout: 30_000,
        },
      },
      {
        test: {
          name: "browser",
          environment: "node",
          include: ["tests/browser/**/*.test.ts"],
          globalSetup: ["tests/browser/support/global-setup.ts"],
          testTimeout: 60_000,
          // the hooks start the stand-in server, bridges and chromium: their
          // ceiling holds on a loaded two-core machine
          hookTimeout: 180_000,
          fileParallelism: true,
          // Each file runs its own stand-in server, sanitizer-built bridges and
          // chromium: more files at once than half the cores slow every page
          // past its waits.
          maxWorkers: "50%",
          // after the unit tests, which then have the machine to themselves
          sequence: { groupOrder: 1 },
        },
      },
      // The interface's benchmarks on large accounts: only `npm run bench` runs them.
      ...(process.env.QIRO_BENCH
        ? [
            {
              test: {
                name: "bench",
                environment: "node",
                include: ["bench/**/*.test.ts"],
                globalSetup: ["tests/browser/support/global-setup.ts"],
                testTimeout: 1_800_000,
                hookTimeout: 300_000,
                // one case at a time: the figures are ratios of one run, not of a crowded machine
                fileParallelism: false,
              },
            },
          ]
        : []),
      // The browser engine under node and in chromium, on its build in
      // QIRO_ENGINE_DIR: only `make web-engine-test` runs them.
      ...(process.env.QIRO_ENGINE_DIR
        ? [
            {
              test: {
                name: "engine",
                environment: "node",
                include: ["tests/engine/**/*.test.ts"],
                testTimeout: 60_000,
                hookTimeout: 180_000,
              },
            },
          ]
        : []),
      // Screenshots of every module screen: only `npm run shots` runs them.
      ...(process.env.QIRO_SHOTS
        ? [
            {
              test: {
                name: "shots",
                environment: "node",
                include: ["tests/shots/**/*.test.ts"],
                globalSetup: ["tests/browser/support/global-setup.ts"],
                testTimeout: 120_000,
                hookTimeout: 300_000,
              },
            },
          ]
        : []),
    ],
  },
});
