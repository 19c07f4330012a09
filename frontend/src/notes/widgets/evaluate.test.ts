import { describe, expect, it } from "vitest";
import { buildPageScope, formatValue, resolvePage, runProgram, type EvalEnv, type PageRef, type PageScope } from "./evaluate";

const widgetRow = (source: string, position: number, bindings: Record<string, string> = {}) => ({
  content: JSON.stringify({ type: "widget", props: { source, bindings: JSON.stringify(bindings) }, content: null, children: [] }),
  position,
});
const checkRow = (checked: boolean, position: number, children: unknown[] = []) => ({
  content: JSON.stringify({ type: "checkListItem", props: { checked }, content: [], children }),
  position,
});

const pages: PageRef[] = [
  { uuid: "home", parentUuid: null, title: "Home" },
  { uuid: "budget", parentUuid: null, title: " budget " },
  { uuid: "plans", parentUuid: null, title: "Plans" },
];

function run(source: string, scopes: Record<string, PageScope>, current = "home", bindings = {}, allPages = pages) {
  const env: EvalEnv = { pages: allPages, scopeOf: (uuid) => scopes[uuid] ?? null };
  const result = runProgram(source, bindings, scopes[current], env);
  if (!result.ok) throw result.error;
  return result.items.map((item) => {
    const results = item.kind === "def" ? [item.result] : item.args.map((a) => a.result);
    return results.map((r) => (r.ok ? r.value : `${r.error.kind}: ${r.error.message}`));
  });
}

describe("buildPageScope", () => {
  it("counts checklist items at any depth and skips unreadable rows", () => {
    const scope = buildPageScope("home", [checkRow(true, 1, [{ type: "checkListItem", props: { checked: false }, children: [] }]), checkRow(true, 2), { content: "{oops", position: 3 }]);
    expect(Object.fromEntries(scope.builtins)).toEqual({ todo_total: 3, todo_done: 2, todo_open: 1 });
  });

  it("takes definitions in position order (a later one wins) and leaves out blocks that do not parse", () => {
    const scope = buildPageScope("home", [widgetRow("x = 2", 20), widgetRow("x = 1\ny = 5", 10), widgetRow("y = 1 +", 30)]);
    expect(run("v = x\nw = y", { home: scope })).toEqual([[2], [5]]);
  });
});

describe("runProgram", () => {
  it.each([
    ["p = todo_done / todo_total", [], [["div_zero: division by zero"]]],
    ["t = \"a\" + 1", [], [['type: text can\'t be used in arithmetic — for a page reference, write "Page"/name with no space around the /']]],
    ["a = b\nb = a", [], [['cycle: circular definition involving "a"'], ['cycle: circular definition involving "b"']]],
    ["v = nope", [], [['unresolved_var: "nope" is not defined on this page']]],
    ["v = Nowhere/x", [], [['unresolved_page: no page named "Nowhere" — for division, put spaces around /']]],
    ["v = Plans/x", [], [["loading: loading…"]]],
    ["v = todo_total", [widgetRow("todo_total = 42", 1), checkRow(true, 2)], [[42]]],
    ["v = -(2 - 5) * 2\nprint(v, color = 3)", [], [[6], [6, 3]]],
  ])("%j", (source, rows, expected) => {
    const home = buildPageScope("home", [widgetRow(source, 0), ...rows]);
    expect(run(source, { home })).toEqual(expected);
  });

  it("follows a reference into another page's scope, where the same name is no cycle", () => {
    const home = buildPageScope("home", [widgetRow("total = Budget/total + 1", 0)]);
    const budget = buildPageScope("budget", [widgetRow("total = 10", 0)]);
    expect(run("total = Budget/total + 1\nprint(total)", { home, budget })).toEqual([[11], [11]]);
  });

  it("resolves references inside another page's definitions with that block's bindings", () => {
    const home = buildPageScope("home", [widgetRow("x = 1", 0)]);
    const budget = buildPageScope("budget", [widgetRow("total = Target/n", 0, { Target: "plans" })]);
    const plans = buildPageScope("plans", [widgetRow("n = 7", 0)]);
    expect(run("v = budget/total", { home, budget, plans })).toEqual([[7]]);
  });

  it("gives a parse error alone", () => {
    const home = buildPageScope("home", []);
    const result = runProgram("x = (1", {}, home, { pages, scopeOf: () => null });
    expect(result.ok ? null : result.error.message).toBe("expected ')'");
  });
});

describe("resolvePage", () => {
  const tree: PageRef[] = [
    { uuid: "parent", parentUuid: null, title: "Parent" },
    { uuid: "me", parentUuid: "parent", title: "Me" },
    { uuid: "sib1", parentUuid: "parent", title: "Budget" },
    { uuid: "sib2", parentUuid: "parent", title: "budget" },
    { uuid: "kid", parentUuid: "me", title: "Notes" },
    { uuid: "far", parentUuid: null, title: "Far away" },
    { uuid: "kidtwin", parentUuid: "me", title: "Far away" },
    { uuid: "elsewhere", parentUuid: "far", title: "Notes" },
  ];
  it.each([
    ["a binding wins", { Budget: "sib2" }, "Budget", "sib2"],
    ["a binding to a deleted page is ignored", { Notes: "gone" }, "Notes", "kid"],
    ["two siblings give none", {}, "Budget", null],
    ["a child before the rest", {}, " notes ", "kid"],
    ["a global page when unique", {}, "parent", "parent"],
    ["a child wins over a page elsewhere", {}, "far away", "kidtwin"],
    ["itself is no sibling", {}, "Me", "me"],
    ["nothing", {}, "Other", null],
  ])("%s", (_label, bindings, name, expected) => {
    expect(resolvePage(tree, "me", bindings, name)).toBe(expected);
  });
});

describe("formatValue", () => {
  it.each([
    [0.5, "0.5"],
    [2.345, "2.35"],
    [1 / 3, "0.333"],
    [42, "42"],
    [-0.25, "-0.25"],
    [2.1, "2.1"],
    [1.999, "2"],
    ["text", "text"],
  ])("%s → %s", (value, shown) => expect(formatValue(value)).toBe(shown));
});
