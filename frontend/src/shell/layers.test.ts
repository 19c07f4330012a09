// The interface's layers point one way: the modules (and everything else
// outside the shell) sit on the shell's kit, the kit on neither the shell's
// frame nor a module, and the shell reaches the modules' screens only through
// its registry. This reads
// the import lines of every file under src/ with TypeScript's own parser and
// names each import that goes the wrong way.

import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, posix, relative } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { MODULES } from "./kit/modules";

const SRC = join(dirname(fileURLToPath(import.meta.url)), "..");
const REGISTRY = "shell/app/registry";
const MODULE_FOLDERS = MODULES.map((m) => m.id as string);

/** Every file's relative imports, as paths under src/ without their extension. */
type Graph = Map<string, string[]>;

const withoutExtension = (path: string) => path.replace(/\.(tsx?|jsx?)$/, "");

function readGraph(): Graph {
  const graph: Graph = new Map();
  for (const entry of readdirSync(SRC, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.tsx?$/.test(entry.name)) continue;
    const file = relative(SRC, join(entry.parentPath, entry.name)).split("\\").join("/");
    const { importedFiles } = ts.preProcessFile(readFileSync(join(SRC, file), "utf8"), true, true);
    const targets = importedFiles
      .map((i) => i.fileName)
      .filter((spec) => spec.startsWith("."))
      .map((spec) => withoutExtension(posix.normalize(posix.join(posix.dirname(file), spec))));
    graph.set(withoutExtension(file), targets);
  }
  return graph;
}

const folderOf = (path: string) => path.split("/")[0];
const inModule = (path: string) => MODULE_FOLDERS.includes(folderOf(path));
const inShell = (path: string) => folderOf(path) === "shell";
const inShellApp = (path: string) => path.startsWith("shell/app/");
const inKit = (path: string) => path.startsWith("shell/kit/");

/** The imports that go the wrong way, as "importer -> imported: why". */
function breaches(graph: Graph): string[] {
  const components = new Set((graph.get(REGISTRY) ?? []).filter(inModule));
  const found: string[] = [];
  for (const [file, targets] of graph) {
    for (const target of targets) {
      if (!inShell(file) && inShellApp(target)) {
        found.push(`${file} -> ${target}: outside the shell, only shell/kit/ is used`);
      } else if (inKit(file) && (inShellApp(target) || inModule(target))) {
        found.push(`${file} -> ${target}: the kit sits below the shell and the modules`);
      } else if (components.has(target) && file !== REGISTRY && folderOf(file) !== folderOf(target)) {
        found.push(`${file} -> ${target}: only the registry shows a module's screen`);
      }
    }
  }
  return found;
}

describe("the interface's layers", () => {
  it("has no import going the wrong way", () => {
    const graph = readGraph();
    // the registry names every module's screen, so the last rule has something to hold
    expect((graph.get(REGISTRY) ?? []).filter(inModule)).toHaveLength(MODULES.length);
    expect(breaches(graph)).toEqual([]);
  });

  const base: [string, string[]][] = [
    [REGISTRY, ["todo/TodoPage", "notes/NotesModule", "shell/kit/modules"]],
    ["todo/TodoPage", ["shell/kit/ModulePage", "todo/rules"]],
    ["todo/TodoPage.test", ["todo/TodoPage"]],
    ["shell/app/PaneView", [REGISTRY, "shell/kit/paneContext"]],
    ["shell/kit/ModulePage", ["shell/kit/modules"]],
    ["agenda/AgendaModule", ["todo/rules", "shell/kit/intents"]],
  ];
  it.each<[string, string, string, string | null]>([
    ["a sound graph", "agenda/AgendaModule", "todo/rules", null],
    ["a module on the shell's frame", "notes/PageView", "shell/app/ShellLayout", "outside the shell, only"],
    ["a module's test on the shell's frame", "todo/TodoPage.test", "shell/app/registry", "outside the shell, only"],
    ["the palette on the shell's frame", "palette/commands", "shell/app/registry", "outside the shell, only"],
    ["the shell's routes on its frame", "shell/AppRoutes", "shell/app/ShellLayout", null],
    ["the kit on the shell's frame", "shell/kit/shellContext", "shell/app/workspace", "the kit sits below"],
    ["the kit on a module", "shell/kit/modules", "email/texts", "the kit sits below"],
    ["the shell on a module's screen", "shell/app/Rail", "notes/NotesModule", "only the registry shows"],
    ["a module on another's screen", "agenda/AgendaModule", "todo/TodoPage", "only the registry shows"],
    ["the palette on a module's screen", "palette/hits", "todo/TodoPage", "only the registry shows"],
  ])("%s", (_, file, target, why) => {
    const graph: Graph = new Map(base.map(([f, t]) => [f, [...t]]));
    graph.set(file, [...(graph.get(file) ?? []), target]);
    const found = breaches(graph);
    if (why === null) expect(found).toEqual([]);
    else expect(found).toEqual([expect.stringContaining(`${file} -> ${target}: ${why}`)]);
  });
});
