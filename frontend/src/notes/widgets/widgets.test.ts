import { describe, expect, it } from "vitest";
import type { EvalError, RunItem } from "./evaluate";
import { barPercent, commitBindings, renameHints, renameReferences, setCallColor, viewCall } from "./widgets";

describe("barPercent", () => {
  it.each([
    [1, 100],
    [0.5, 50],
    [2, 2],
    [150, 100],
    [-3, 0],
  ])("%s → %s", (value, percent) => expect(barPercent(value)).toBe(percent));
});

type Call = Extract<RunItem, { kind: "call" }>;
const ok = (value: number | string) => ({ ok: true as const, value });
const failed = (message: string) => ({ ok: false as const, error: { kind: "div_zero", message } as EvalError });
const call = (name: string, ...args: [string | null, Call["args"][number]["result"]][]): Call => ({
  kind: "call",
  name: name.toLowerCase(),
  raw: name,
  span: [0, 1],
  args: args.map(([n, result]) => ({ name: n, text: "x", result })),
});

describe("viewCall", () => {
  it.each([
    [call("progress_bar", [null, ok(0.25)]), { kind: "progress_bar", percent: 25, color: null }],
    [call("progress_bar", [null, ok(0.25)], ["color", ok("Teal")]), { kind: "progress_bar", color: "#12b886" }],
    [call("progress_bar", [null, ok(0.25)], ["color", ok(3)]), { messages: ['color takes a name in quotes, e.g. color="green"'] }],
    [call("progress_bar", [null, ok(1)], ["color", ok("mauve")]), { messages: ['unknown color "mauve" — try orange, blue, green, amber, pink, violet, teal, red, indigo, lime'] }],
    [call("progress_bar", [null, ok("x")]), { messages: ["progress_bar needs a number"] }],
    [call("echo"), { messages: ["echo takes exactly one value"] }],
    [call("print", [null, ok(1)], [null, ok(2)]), { messages: ["print takes exactly one value"] }],
    [call("Gauge", [null, ok(1)]), { messages: ['unknown widget "Gauge"'] }],
    [call("print", [null, failed("one")], ["color", failed("two")]), { messages: ["one", "two"] }],
    [call("print", [null, ok(1 / 3)], ["size", ok(3)]), { kind: "print", text: "0.333" }],
    [call("echo", [null, ok(2)]), { kind: "echo", text: "x = 2" }],
  ])("%#", (c, expected) => expect(viewCall(c)).toMatchObject(expected));
});

describe("setCallColor", () => {
  it.each([
    ["progress_bar(p)", 0, "progress_bar(p, color=\"teal\")"],
    ["progress_bar()", 0, 'progress_bar(color="teal")'],
    ['progress_bar(p, color = "red")', 0, 'progress_bar(p, color = "teal")'],
    ['progress_bar(p, color=hue)', 0, 'progress_bar(p, color="teal")'],
    ['x = 1\nprogress_bar(p * (2), label=")") # done)', 6, 'x = 1\nprogress_bar(p * (2), label=")", color="teal") # done)'],
    ['progress_bar(p, color="teal")', 0, null],
    ["progress_bar(p", 0, null],
    ["x = 1", 0, null],
  ])("%j", (source, start, expected) => expect(setCallColor(source, start, "teal")).toBe(expected));
});

describe("renameReferences", () => {
  it.each([
    ["a = Budget/total + Budget/spent\nb = MyBudget/x", "Budget", "Money 2027", 'a = "Money 2027"/total + "Money 2027"/spent\nb = MyBudget/x'],
    ['a = "Old page"/x', "Old page", 'Plan "B"', 'a = "Plan B"/x'],
    ['a = "Budget"/x + budget/y', "Budget", "Funds", "a = Funds/x + budget/y"],
  ])("%j", (source, name, title, expected) => expect(renameReferences(source, name, title).source).toBe(expected));
});

const pages = [
  { uuid: "me", parentUuid: null, title: "Me" },
  { uuid: "b1", parentUuid: null, title: "Budget" },
  { uuid: "b2", parentUuid: null, title: "Budget" },
  { uuid: "p", parentUuid: null, title: "Plans" },
];

describe("commitBindings", () => {
  it("keeps the names that resolve, picks winning over stored ones", () => {
    expect(commitBindings("x = Budget/a + Plans/b + Gone/c", { Budget: "b1", Old: "p" }, { Budget: "b2" }, pages, "me")).toEqual({ Budget: "b2", Plans: "p" });
  });
  it("keeps the merged bindings when the source does not parse", () => {
    expect(commitBindings("x = (", { Old: "p" }, { Budget: "b2" }, pages, "me")).toEqual({ Old: "p", Budget: "b2" });
  });
});

describe("renameHints", () => {
  it("offers bound pages whose title changed while the source still uses the name", () => {
    const renamed = [...pages, { uuid: "r", parentUuid: null, title: "Funds" }];
    expect(renameHints("x = Cash/a + Plans/b", { Cash: "r", Plans: "p", Unused: "r", Lost: "zz" }, renamed)).toEqual([{ name: "Cash", uuid: "r", title: "Funds" }]);
  });
});
