import { describe, expect, it } from "vitest";
import { lexLine, parseProgram, type Statement } from "./language";

describe("lexLine", () => {
  it.each([
    ["Budget/total", [{ kind: "ref", page: "Budget", name: "total", span: [0, 12] }]],
    ['"My Budget"/Total', [{ kind: "ref", page: "My Budget", name: "total", span: [0, 17] }]],
    ["a / b", ["ident", "op", "ident"]],
    ["12 + .5", [{ kind: "num", value: 12 }, { kind: "op" }, { kind: "num", value: 0.5 }]],
    ["Foo", [{ kind: "ident", name: "foo", raw: "Foo" }]],
    ['x = "hi" # comment "', [{ kind: "ident" }, { kind: "op" }, { kind: "str", value: "hi" }]],
  ])("%s", (line, expected) => {
    const tokens = lexLine(line);
    const shaped = expected.map((e) => (typeof e === "string" ? { kind: e } : e));
    expect(tokens).toHaveLength(shaped.length);
    tokens.forEach((t, i) => expect(t).toMatchObject(shaped[i]));
  });

  it("gives spans as offsets into the whole source", () => {
    expect(lexLine("b", 10)[0].span).toEqual([10, 11]);
  });
});

describe("parseProgram", () => {
  it.each([
    ['x = "abc', "unclosed quote"],
    ["x = 3 $ 4", "unexpected character '$'"],
    ["x = 3 +", "unexpected end of line"],
    ["progress_bar(p", "expected ')'"],
    ["12 = x", "a statement starts with a name (definition or widget)"],
    ["Total", "expected '=' (definition) or '(' (widget) after 'Total'"],
    ["x = )", "expected a number, text, name, reference, or parenthesis"],
    ["x = 1 2", "unexpected trailing input"],
    ["ok = 1\nbad =", "unexpected end of line"],
  ])("%j fails with %j", (source, message) => {
    const parsed = parseProgram(source);
    expect(parsed.ok).toBe(false);
    if (!parsed.ok) expect(parsed.error.message).toBe(message);
  });

  it("reads definitions and calls with positional and named arguments, skipping comments and blank lines", () => {
    const source = "# setup\n\nP = todo_done / todo_total\nprogress_bar(p * 100, color = \"teal\")";
    const parsed = parseProgram(source);
    expect(parsed.ok).toBe(true);
    if (!parsed.ok) return;
    const [def, call] = parsed.statements as [Extract<Statement, { kind: "def" }>, Extract<Statement, { kind: "call" }>];
    expect(def).toMatchObject({ kind: "def", name: "p", raw: "P", expr: { kind: "bin", op: "/" } });
    expect(call.args.map((a) => [a.name, a.text])).toEqual([
      [null, "p * 100"],
      ["color", '"teal"'],
    ]);
    expect(source.slice(...call.span)).toBe('progress_bar(p * 100, color = "teal")');
  });

  it("groups operators of one level from the left and binds * tighter than -", () => {
    const parsed = parseProgram("x = 8 - 2 - 1 * 3");
    if (!parsed.ok) throw parsed.error;
    expect(parsed.statements[0]).toMatchObject({
      expr: { op: "-", left: { op: "-", left: { value: 8 }, right: { value: 2 } }, right: { op: "*" } },
    });
  });

  it("accepts a call without arguments", () => {
    const parsed = parseProgram("print()");
    expect(parsed.ok && parsed.statements[0]).toMatchObject({ kind: "call", args: [] });
  });
});
