import { describe, expect, it } from "vitest";
import type { ListDto } from "../client/types";
import type { VaultDto } from "../client/types";
import { rowIndent, sidebarRows, vaultedLists } from "./listTree";
import { list } from "./testData";

const shape = (rows: ReturnType<typeof sidebarRows>) => rows.map((r) => `${"-".repeat(r.depth)}${r.list.id}${r.hasChildren ? "+" : ""}`);

describe("sidebarRows", () => {
  const tree = [list(1), list(2, 1), list(3, 2), list(4), list(5, 1)];

  it.each<[string, ListDto[], { collapsed?: string[]; visible?: number[] | null; hidden?: number[] }, string[]]>([
    ["depth-first in the given order", tree, {}, ["1+", "-2+", "--3", "-5", "4"]],
    ["order of the input, not of position", [list(4, null, "list", 1), list(1, null, "list", 9)], {}, ["4", "1"]],
    ["a collapsed list keeps its row and hides its children", tree, { collapsed: ["l2"] }, ["1+", "-2+", "-5", "4"]],
    ["a collapsed top list hides the whole subtree", tree, { collapsed: ["l1"] }, ["1+", "4"]],
    ["an orphan (parent missing) is hidden", [list(1), list(7, 99)], {}, ["1"]],
    ["children of a hidden vault member are hidden too", tree, { hidden: [2] }, ["1+", "-5", "4"]],
    ["a parent loop shows none of its lists", [list(1), list(2, 3), list(3, 2)], {}, ["1"]],
    ["the children mark counts shown children only", tree, { hidden: [3] }, ["1+", "-2", "-5", "4"]],
    ["filter: a passing list under its ancestors", tree, { visible: [1, 2, 3] }, ["1+", "-2+", "--3"]],
    ["filter: a passing child without its parent is not shown", tree, { visible: [3] }, []],
    ["filter null shows all", tree, { visible: null }, ["1+", "-2+", "--3", "-5", "4"]],
  ])("%s", (_name, lists, { collapsed = [], visible = null, hidden = [] }, expected) => {
    const rows = sidebarRows({
      lists,
      collapsed: new Set(collapsed),
      visible: visible === null ? null : (l) => visible.includes(l.id),
      hidden: (l) => hidden.includes(l.id),
    });
    expect(shape(rows)).toEqual(expected);
  });

  it.each([
    [0, "0.25rem"],
    [1, "1.125rem"],
    [3, "2.875rem"],
  ])("indents depth %i by %s", (depth, css) => expect(rowIndent(depth)).toBe(css));
});

describe("vaultedLists", () => {
  const vault = (uuid: string, apps: string[]) => ({ uuid, name: uuid, apps, locked: false }) as unknown as VaultDto;
  const membership = (entries: [VaultDto, string[]][]) => ({
    vaults: entries.map(([v]) => v),
    members: new Map(entries.map(([v, m]) => [v.uuid, new Set(m)])),
    vaultOf: new Map(entries.flatMap(([v, m]) => m.map((u) => [u, v.uuid] as [string, string]))),
  });
  const lists = [list(1), list(2, 1), list(3, 2), list(4)];

  it.each<[string, [VaultDto, string[]][], string[], number[]]>([
    ["no vaults", [], [], []],
    ["a vaulted list with its sub-lists: only the top is listed", [[vault("v", ["todo"]), ["l2", "l3"]]], ["l2", "l3"], [2]],
    ["a vault of another module keeps its lists in the tree", [[vault("v", ["notes"]), ["l4"]]], [], []],
    ["two tops in one vault", [[vault("v", ["todo"]), ["l1", "l4"]]], ["l1", "l4"], [1, 4]],
  ])("%s", (_name, entries, hidden, tops) => {
    const got = vaultedLists(lists, membership(entries), "todo");
    expect([...got.hidden].sort()).toEqual(hidden);
    expect(got.tops.map((l) => l.id)).toEqual(tops);
  });
});
