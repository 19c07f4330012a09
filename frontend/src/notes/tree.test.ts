import { describe, expect, it } from "vitest";
import { ancestry, buildTree, inVault, keepVisible, parentsToExpand, splitVaulted, subtreeOf, type TreeNode } from "./tree";

const page = (uuid: string, parentUuid: string | null = null) => ({ uuid, parentUuid });
type P = ReturnType<typeof page>;
const shape = (nodes: TreeNode<P>[]): unknown => nodes.map((n) => (n.children.length ? { [n.page.uuid]: shape(n.children) } : n.page.uuid));

describe("buildTree", () => {
  it.each([
    ["nested pages keep list order", [page("a"), page("b", "a"), page("c"), page("d", "a")], [{ a: ["b", "d"] }, "c"]],
    ["a missing parent puts the page at the root", [page("a"), page("b", "gone")], ["a", "b"]],
    ["a page under a page with a missing parent is at the root too", [page("b", "gone"), page("c", "b")], ["b", "c"]],
    ["a loop puts each of its pages at the root", [page("a", "b"), page("b", "a")], ["a", "b"]],
    ["a page hanging off a loop is at the root", [page("a", "b"), page("b", "a"), page("c", "a")], ["a", "b", "c"]],
    ["a page that is its own parent is at the root", [page("a", "a"), page("b", "a")], ["a", "b"]],
    ["children listed before their parent still hang under it", [page("b", "a"), page("a")], [{ a: ["b"] }]],
  ])("%s", (_name, pages, expected) => {
    expect(shape(buildTree(pages).roots)).toEqual(expected);
  });
});

describe("walks over looping parents end", () => {
  const loop = [page("a", "b"), page("b", "a"), page("c", "a"), page("d")];
  it.each([
    ["subtree of a loop member", () => [...subtreeOf(loop, "a")].sort(), ["a", "b", "c"]],
    ["subtree of a plain root", () => [...subtreeOf(loop, "d")], ["d"]],
    ["ancestry through a loop", () => ancestry(loop, "c"), ["c", "a", "b"]],
    ["ancestry to a missing parent", () => ancestry([page("x", "gone")], "x"), ["x"]],
  ])("%s", (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe("vaults", () => {
  const pages = [page("v"), page("v1", "v"), page("v2", "v1"), page("n"), page("n1", "n")];
  const vaultOf = new Map([["v", "vault"]]);

  it("leaves vault members out of the main tree and hands them to the vault section", () => {
    const { main, containers } = splitVaulted(buildTree(pages).roots, new Set(["v"]));
    expect(shape(main)).toEqual([{ n: ["n1"] }]);
    expect(shape(containers)).toEqual([{ v: [{ v1: ["v2"] }] }]);
  });

  it.each([
    ["the member itself", "v", true],
    ["a page deep under the member", "v2", true],
    ["a page outside", "n1", false],
    ["the root (no parent)", null, false],
  ])("inVault: %s", (_name, uuid, expected) => {
    expect(inVault(pages, uuid, vaultOf)).toBe(expected);
  });
});

describe("tag filter", () => {
  it("keeps the visible nodes and names the visible parents to expand", () => {
    const { roots } = buildTree([page("a"), page("b", "a"), page("c", "b"), page("d", "a"), page("e")]);
    const kept = keepVisible(roots, (u) => ["a", "b", "c", "e"].includes(u));
    expect(shape(kept)).toEqual([{ a: [{ b: ["c"] }] }, "e"]);
    expect(parentsToExpand(kept)).toEqual(["a", "b"]);
  });
});
