import { describe, expect, it } from "vitest";
import type { CalyraClient } from "../../client/client";
import { importFiles } from "./ImportMarkdownButton";

const file = (name: string, text = "x", size = text.length) => ({ name, size, text: async () => text }) as unknown as File;
const BIG = 30 * 1024 * 1024;

function run(names: string[], failing: string[], sizes: Record<string, number> = {}) {
  const made: string[] = [];
  const client = {
    addNotePage: async (parent: string | null, title: string) => {
      if (parent !== null) throw new Error("not a root page");
      if (failing.includes(title)) throw new Error("refused");
      made.push(title);
      return `uuid-${title}`;
    },
    addNoteBlocks: async () => {},
    deleteNotePage: async () => {},
    emitChange: () => {},
    syncNow: async () => {},
  } as unknown as CalyraClient;
  // what had happened when the run said it was done
  const opened: string[] = [];
  const alerts: string[] = [];
  const done: string[][] = [];
  return importFiles(
    client,
    names.map((n) => file(n, "x", sizes[n])),
    (uuid) => opened.push(uuid),
    (message) => alerts.push(message),
    { onDone: () => done.push([...opened, ...alerts]) },
  ).then(() => {
    expect(done).toEqual([[]]);
    return { made, opened, alerts };
  });
}

describe("importFiles", () => {
  it.each([
    [["a.md", "b.md"], [], { made: ["a", "b"], opened: ["uuid-b"], alerts: [] }],
    [["a.md", "b.md", "c.md"], ["b"], { made: ["a", "c"], opened: ["uuid-c"], alerts: ["Couldn't import: b.md"] }],
    [["a.md", "b.md"], ["b", "a"], { made: [], opened: [], alerts: ["Couldn't import: a.md, b.md"] }],
    [["a.md", "b.md"], ["b"], { made: ["a"], opened: ["uuid-a"], alerts: ["Couldn't import: b.md"] }],
  ])("%j with %j failing", async (names, failing, expected) => {
    expect(await run(names, failing)).toEqual(expected);
  });

  it("names a file too large with its reason and imports the others", async () => {
    expect(await run(["big.md", "a.md", "b.md"], ["b"], { "big.md": BIG })).toEqual({
      made: ["a"],
      opened: ["uuid-a"],
      alerts: ["“big.md” is larger than 20 MB, the most a Markdown import takes; it was not imported.\nCouldn't import: b.md"],
    });
  });
});
