// The formula language of dashboards: arithmetic over aggregates of the
// page's columns, such as sum(Savings.amount) - sum(Buckets.amount). Every
// failure is a value with its message and the offset where it was found;
// nothing here throws, so a bad formula can never break a dashboard.

import type { NoteDbFieldDto } from "../../client/types";
import { firstDateField, sortRows, toNumber, type CellPair } from "../databases/values";

export type Token =
  | { kind: "num"; pos: number; value: number; text: string }
  | { kind: "ident"; pos: number; text: string }
  | { kind: "name"; pos: number; text: string }
  | { kind: "sym"; pos: number; text: string }
  | { kind: "eof"; pos: number };

export type Aggregation = "sum" | "count" | "latest" | "delta";
export const AGGREGATIONS: readonly Aggregation[] = ["sum", "count", "latest", "delta"];

export type FormulaNode =
  | { kind: "num"; value: number }
  | { kind: "neg"; operand: FormulaNode }
  | { kind: "bin"; op: "+" | "-" | "*" | "/"; left: FormulaNode; right: FormulaNode; pos: number }
  | { kind: "agg"; agg: Aggregation; table: string; field: string | null; pos: number };

export interface FormulaError {
  message: string;
  pos: number;
}

export type ParseResult = { ok: true; ast: FormulaNode } | { ok: false; error: FormulaError };
export type EvalResult = { ok: true; value: number } | { ok: false; error: FormulaError };

/** A table as the formula reads it: its fields in list order and its rows in stored order. */
export interface FormulaTable {
  uuid: string;
  name: string;
  fields: readonly Pick<NoteDbFieldDto, "uuid" | "name" | "fieldType">[];
  rows: readonly CellPair[];
}

export interface FormulaRef {
  table: string;
  field: string | null;
}

/** Thrown inside the tokenizer and parser only, and turned into an error value at their edge. */
class Failure {
  constructor(readonly error: FormulaError) {}
}
const fail = (message: string, pos: number): never => {
  throw new Failure({ message, pos });
};

const SYMBOLS = "+-*/().";
const isDigit = (c: string) => c >= "0" && c <= "9";
const isIdentStart = (c: string) => (c >= "A" && c <= "Z") || (c >= "a" && c <= "z") || c === "_";
const isIdentPart = (c: string) => isIdentStart(c) || isDigit(c);
// any Unicode white space, as String.prototype.trim knows it
const isSpace = (c: string) => /^\s$/u.test(c);

export function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (isSpace(c)) {
      i++;
    } else if (isDigit(c)) {
      const start = i;
      while (i < text.length && isDigit(text[i])) i++;
      // a fraction only when a digit follows the point: "1." leaves the point a symbol
      if (text[i] === "." && i + 1 < text.length && isDigit(text[i + 1])) {
        i++;
        while (i < text.length && isDigit(text[i])) i++;
      }
      const digits = text.slice(start, i);
      tokens.push({ kind: "num", pos: start, value: Number(digits), text: digits });
    } else if (isIdentStart(c)) {
      const start = i;
      while (i < text.length && isIdentPart(text[i])) i++;
      tokens.push({ kind: "ident", pos: start, text: text.slice(start, i) });
    } else if (c === '"') {
      const close = text.indexOf('"', i + 1);
      if (close < 0) fail("unclosed quote", i);
      tokens.push({ kind: "name", pos: i, text: text.slice(i + 1, close) });
      i = close + 1;
    } else if (SYMBOLS.includes(c)) {
      tokens.push({ kind: "sym", pos: i, text: c });
      i++;
    } else {
      // the whole character, also when it lies outside the basic plane
      fail(`unexpected character '${String.fromCodePoint(text.codePointAt(i)!)}'`, i);
    }
  }
  tokens.push({ kind: "eof", pos: text.length });
  return tokens;
}

const EXPECTED_FACTOR = "expected a number, parenthesis, or aggregation like sum(Table.field)";
const EXPECTED_NAME = "expected a table or field name (quote names with spaces)";

class Parser {
  private at = 0;
  constructor(private readonly tokens: Token[]) {}

  private peek(offset = 0): Token {
    return this.tokens[Math.min(this.at + offset, this.tokens.length - 1)];
  }
  private isSym(token: Token, text: string): boolean {
    return token.kind === "sym" && token.text === text;
  }
  private expect(symbol: string): void {
    const token = this.peek();
    if (!this.isSym(token, symbol)) fail(`expected '${symbol}'`, token.pos);
    this.at++;
  }

  formula(): FormulaNode {
    const ast = this.expression();
    const rest = this.peek();
    if (rest.kind !== "eof") fail("unexpected trailing input", rest.pos);
    return ast;
  }

  private expression(): FormulaNode {
    return this.leftChain(["+", "-"], () => this.term());
  }

  private term(): FormulaNode {
    return this.leftChain(["*", "/"], () => this.factor());
  }

  /** Operands joined by the operators of one level, associating to the left. */
  private leftChain(ops: readonly ("+" | "-" | "*" | "/")[], operand: () => FormulaNode): FormulaNode {
    let left = operand();
    for (let t = this.peek(); t.kind === "sym" && (ops as readonly string[]).includes(t.text); t = this.peek()) {
      this.at++;
      left = { kind: "bin", op: t.text as (typeof ops)[number], left, right: operand(), pos: t.pos };
    }
    return left;
  }

  private factor(): FormulaNode {
    const token = this.peek();
    if (token.kind === "num") {
      this.at++;
      return { kind: "num", value: token.value };
    }
    if (this.isSym(token, "-")) {
      this.at++;
      return { kind: "neg", operand: this.factor() };
    }
    if (this.isSym(token, "(")) {
      this.at++;
      const inner = this.expression();
      this.expect(")");
      return inner;
    }
    if (token.kind === "ident") return this.call(token);
    return fail(EXPECTED_FACTOR, token.pos);
  }

  private call(token: Extract<Token, { kind: "ident" }>): FormulaNode {
    const agg = token.text.toLowerCase() as Aggregation;
    // the function is checked before anything after it
    if (!AGGREGATIONS.includes(agg)) fail(`unknown function '${token.text}' — expected sum, count, latest, or delta`, token.pos);
    this.at++;
    this.expect("(");
    const table = this.name();
    let field: string | null = null;
    if (this.isSym(this.peek(), ".")) {
      this.at++;
      field = this.name();
    }
    this.expect(")");
    if (agg === "count" && field !== null) fail("count takes a table, not a field — count(Table)", token.pos);
    if (agg !== "count" && field === null) fail(`${agg} needs a field — ${agg}(Table.field)`, token.pos);
    return { kind: "agg", agg, table, field, pos: token.pos };
  }

  private name(): string {
    const token = this.peek();
    if (token.kind === "name") {
      this.at++;
      return token.text;
    }
    if (token.kind !== "ident") return fail(EXPECTED_NAME, token.pos);
    this.at++;
    let name = token.text;
    let end = token.pos + token.text.length;
    // Net-Worth and Q1-2024 are one name when the parts touch; Net - Worth is not
    for (;;) {
      const dash = this.peek();
      const part = this.peek(1);
      if (!this.isSym(dash, "-") || dash.pos !== end) break;
      if ((part.kind !== "ident" && part.kind !== "num") || part.pos !== dash.pos + 1) break;
      this.at += 2;
      name += `-${part.text}`;
      end = part.pos + part.text.length;
    }
    return name;
  }
}

export function parseFormula(text: string): ParseResult {
  if (text.trim() === "") return { ok: false, error: { message: "empty formula", pos: 0 } };
  try {
    // untrimmed, so offsets point into the text as stored
    return { ok: true, ast: new Parser(tokenize(text)).formula() };
  } catch (e) {
    if (e instanceof Failure) return { ok: false, error: e.error };
    throw e;
  }
}

const folded = (name: string) => name.trim().toLowerCase();

/** The distinct references in order of first appearance, left operand first. */
export function formulaRefs(ast: FormulaNode): FormulaRef[] {
  const refs: FormulaRef[] = [];
  const seen = new Set<string>();
  const walk = (node: FormulaNode): void => {
    switch (node.kind) {
      case "neg":
        return walk(node.operand);
      case "bin":
        walk(node.left);
        return walk(node.right);
      case "agg": {
        // a count reference has no field and so never meets a field reference
        const key = JSON.stringify([folded(node.table), node.field === null ? null : folded(node.field)]);
        if (seen.has(key)) return;
        seen.add(key);
        refs.push({ table: node.table, field: node.field });
        return;
      }
      case "num":
        return;
    }
  };
  walk(ast);
  return refs;
}

/** The one entry whose trimmed, lower-cased name matches, or how many there were. */
function findByName<T extends { name: string }>(list: readonly T[], reference: string): T | number {
  const wanted = folded(reference);
  const found = list.filter((entry) => folded(entry.name) === wanted);
  return found.length === 1 ? found[0] : found.length;
}

/** The column's aggregate, in date order when there is a date field; null when it has no number. */
export function aggregateColumn(pairs: readonly CellPair[], field: string, aggregation: Aggregation, dateField: string | null | undefined): number | null {
  if (aggregation === "count") return pairs.length;
  // ascending dates; equal dates keep their stored order, undated rows come last
  const ordered = dateField ? sortRows(pairs, [{ field: dateField, dir: "asc" }]) : pairs;
  const values = ordered.map((pair) => toNumber(pair.cells[field])).filter((n): n is number => n !== null);
  if (values.length === 0) return null;
  switch (aggregation) {
    case "sum":
      return values.reduce((total, n) => total + n, 0);
    case "latest":
      return values[values.length - 1];
    case "delta":
      return values.length < 2 ? 0 : values[values.length - 1] - values[values.length - 2];
  }
}

type Step = { ok: true; value: number } | { ok: false; error: FormulaError };
const err = (message: string, pos: number): Step => ({ ok: false, error: { message, pos } });

function evaluateAgg(node: Extract<FormulaNode, { kind: "agg" }>, tables: readonly FormulaTable[]): Step {
  const table = findByName(tables, node.table);
  if (typeof table === "number") {
    return table === 0 ? err(`unknown table '${node.table}'`, node.pos) : err(`ambiguous table '${node.table}' — rename one`, node.pos);
  }
  if (node.agg === "count" || node.field === null) return { ok: true, value: table.rows.length };
  const field = findByName(table.fields, node.field);
  if (typeof field === "number") {
    return field === 0
      ? err(`unknown field '${node.field}' in ${table.name}`, node.pos)
      : err(`ambiguous field '${node.field}' in ${table.name} — rename one`, node.pos);
  }
  const value = aggregateColumn(table.rows, field.uuid, node.agg, firstDateField(table.fields)?.uuid);
  if (value !== null) return { ok: true, value };
  // an empty sum is 0; there is no latest value or change without values
  return node.agg === "sum" ? { ok: true, value: 0 } : err(`no values in ${table.name}.${field.name}`, node.pos);
}

/** The formula's value over the given tables, left operand before right. */
export function evaluateFormula(ast: FormulaNode, tables: readonly FormulaTable[]): EvalResult {
  const run = (node: FormulaNode): Step => {
    switch (node.kind) {
      case "num":
        return { ok: true, value: node.value };
      case "neg": {
        const inner = run(node.operand);
        return inner.ok ? { ok: true, value: -inner.value } : inner;
      }
      case "agg":
        return evaluateAgg(node, tables);
      case "bin": {
        const left = run(node.left);
        if (!left.ok) return left;
        const right = run(node.right);
        if (!right.ok) return right;
        if (node.op === "/" && right.value === 0) return err("division by zero", node.pos);
        const value =
          node.op === "+" ? left.value + right.value : node.op === "-" ? left.value - right.value : node.op === "*" ? left.value * right.value : left.value / right.value;
        return Number.isFinite(value) ? { ok: true, value } : err("result is not a finite number", node.pos);
      }
    }
  };
  return run(ast);
}
