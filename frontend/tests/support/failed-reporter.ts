// Names every case, file and run error that failed, with the first line of
// its error, in the file that QIRO_VITEST_FAILS names (appended, one entry a
// line). make test prints that list as its very last lines: the fuzz log and
// the stage table follow Vitest's own report, so a log read from its end
// would otherwise show that the interface's tests failed but not which.
import { appendFileSync, mkdirSync } from "node:fs";
import { dirname, relative } from "node:path";
import { fileURLToPath } from "node:url";
import type { Reporter, SerializedError, TestModule } from "vitest/node";

const root = fileURLToPath(new URL("../../", import.meta.url));

/** The first line of an error's message, cut to fit one line of a log. */
function firstLine(error: SerializedError | undefined): string {
  const text = (error?.message ?? String(error ?? "no error given")).split("\n")[0] ?? "";
  return text.length > 400 ? `${text.slice(0, 400)}…` : text;
}

export default class FailedReporter implements Reporter {
  onTestRunEnd(modules: ReadonlyArray<TestModule>, unhandledErrors: ReadonlyArray<SerializedError>): void {
    const out = process.env.QIRO_VITEST_FAILS;
    if (!out) return;
    const lines: string[] = [];
    for (const module of modules) {
      const file = relative(root, module.moduleId);
      for (const error of module.errors()) lines.push(`  ${module.project.name}: ${file}: ${firstLine(error)}\n`);
      for (const test of module.children.allTests()) {
        const result = test.result();
        if (result.state !== "failed") continue;
        lines.push(`  ${test.project.name}: ${file} > ${test.fullName}: ${firstLine(result.errors?.[0])}\n`);
      }
    }
    for (const error of unhandledErrors) {
      // Vitest notes the file and case that were running when the error came
      const during = error as SerializedError & { VITEST_TEST_PATH?: string; VITEST_TEST_NAME?: string };
      const where = during.VITEST_TEST_PATH ? ` in ${relative(root, during.VITEST_TEST_PATH)}${during.VITEST_TEST_NAME ? ` > ${during.VITEST_TEST_NAME}` : ""}` : "";
      lines.push(`  unhandled${where}: ${firstLine(error)}\n`);
    }
    mkdirSync(dirname(out), { recursive: true });
    appendFileSync(out, lines.join(""));
  }
}
