import { describe, expect, it } from "vitest";
import type { NotePageDto } from "../client/types";
import { acceptsDrop, createPage, dropPage, type MoveContext } from "./moves";
import { TEXTS } from "./texts";

const page = (uuid: string, parentUuid: string | null, position: number, kind: NotePageDto["kind"] = "page"): NotePageDto => ({
  uuid,
  parentUuid,
  title: uuid,
  icon: null,
  favorite: false,
  position,
  kind,
  updatedAt: "",
});

function context(pages: NotePageDto[], vaulted: string[] = []) {
  const calls: unknown[][] = [];
  const alerts: string[] = [];
  const ctx: MoveContext = {
    pages,
    vaultOf: new Map(vaulted.map((u) => [u, "vault"])),
    alert: (text) => alerts.push(text),
    client: {
      addNotePage: async (...args) => {
        calls.push(["add", ...args]);
        return "new";
      },
      setNotePageParent: async (...args) => {
        calls.push(["parent", ...args]);
      },
      setNotePagePosition: async (...args) => {
        calls.push(["position", ...args]);
      },
    },
  };
  return { ctx, calls, alerts };
}

const pages = [
  page("v", null, 1000),
  page("v1", "v", 1000),
  page("f", null, 2000, "folder"),
  page("f1", "f", 1000),
  page("db", "f", 2000, "database"),
  page("p", null, 3000),
  page("loop1", "loop2", 4000),
  page("loop2", "loop1", 5000),
];

describe("dropPage", () => {
  it.each([
    ["into a folder: parent, then after its last child", "p", "f", "into", [["parent", "p", "f"], ["position", "p", 3000]], []],
    ["into a page without children", "p", "f1", "into", [["parent", "p", "f1"], ["position", "p", 1000]], []],
    ["after a sibling under another parent", "p", "f1", "after", [["parent", "p", "f"], ["position", "p", 1500]], []],
    ["a subtree with a database into a vaulted page is refused", "f", "v1", "into", [], [TEXTS.databaseMoveIntoVault]],
    ["beside a vaulted page's child with a database is refused", "f", "v1", "before", [], [TEXTS.databaseMoveIntoVault]],
    ["a plain page into a vault goes", "p", "v", "into", [["parent", "p", "v"], ["position", "p", 2000]], []],
    ["onto itself does nothing", "f", "f", "into", [], []],
    ["onto its own child does nothing", "f", "db", "after", [], []],
    ["a loop member onto its partner does nothing (and ends)", "loop1", "loop2", "into", [], []],
  ] as const)("%s", async (_name, moved, target, zone, expectedCalls, expectedAlerts) => {
    const { ctx, calls, alerts } = context(pages, ["v"]);
    await dropPage(ctx, moved, target, zone);
    expect(calls).toEqual(expectedCalls);
    expect(alerts).toEqual(expectedAlerts);
  });

  it("renumbers one call at a time when no position fits", async () => {
    const { ctx, calls } = context([page("a", null, 1000), page("b", null, 1001), page("c", null, 9000)]);
    await dropPage(ctx, "c", "a", "after");
    expect(calls).toEqual([
      ["position", "a", 1000],
      ["position", "c", 2000],
      ["position", "b", 3000],
    ]);
  });

  it("swallows a failing call", async () => {
    const { ctx } = context(pages);
    ctx.client.setNotePageParent = () => Promise.reject("sqlite: busy");
    await expect(dropPage(ctx, "p", "f", "into")).resolves.toBeUndefined();
  });
});

describe("createPage", () => {
  it.each([
    ["a database at the root", null, "database", "new", []],
    ["a database under a vaulted page's child is refused", "v1", "database", null, [TEXTS.databaseInVault]],
    ["a page in a vault goes", "v1", "page", "new", []],
  ] as const)("%s", async (_name, parent, kind, answer, alerts) => {
    const made = context(pages, ["v"]);
    expect(await createPage(made.ctx, parent, kind)).toBe(answer);
    expect(made.alerts).toEqual(alerts);
    expect(made.calls).toEqual(answer ? [["add", parent, "", kind, null]] : []);
  });
});

describe("acceptsDrop", () => {
  it.each([
    ["another root", "p", "f", true],
    ["itself", "p", "p", false],
    ["its grandchild", "v", "v1", false],
    ["a page of its looping subtree", "loop1", "loop2", false],
  ])("%s", (_name, dragged, target, expected) => {
    expect(acceptsDrop(pages, dragged, target)).toBe(expected);
  });
});
