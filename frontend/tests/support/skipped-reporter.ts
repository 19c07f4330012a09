// Names every case that skipped, with its reason, in the file that
// QIRO_VITEST_SKIPS names (one line a case, appended: make test runs Vitest
// more than once and lists them all at its end). A skip hides a case that
// never ran as well as a pass would, so the run says which ones did.
import { appendFileSync, mkdirSync } from "node:fs";
import { dirname, relative } from "node:path";
import { fileURLToPath } from "node:url";
import type { Reporter, TestModule } from "vitest/node";

const root = fileURLToPath(new URL("../../", import.meta.url));

export default class SkippedReporter implements Reporter {
  onTestRunEnd(modules: ReadonlyArray<TestModule>): void {
    const out = process.env.QIRO_VITEST_SKIPS;
    if (!out) return;
    const lines: string[] = [];
    for (const module of modules) {
      for (const test of module.children.allTests()) {
        const result = test.result();
        if (result.state !== "skipped") continue;
        const why =
          result.note ?? (test.options.mode === "todo" ? "not written yet (todo)" : "skipped by a condition in its file, no note given");
        lines.push(`  ${test.project.name}: ${relative(root, module.moduleId)} > ${test.fullName}: ${why}\n`);
      }
    }
    mkdirSync(dirname(out), { recursive: true });
    appendFileSync(out, lines.join(""));
  }
}
