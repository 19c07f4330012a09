// What a widget program computes: the scope of a page (its widget definitions
// and checklist counts, read from its stored rows), page-name resolution, and
// the evaluation of statements against them.
import { parseProgram, type Expr, type ParseError, type Statement } from "./language";

export type Value = number | string;
export type Bindings = Readonly<Record<string, string>>;

export type EvalErrorKind = "type" | "div_zero" | "unresolved_page" | "loading" | "cycle" | "unresolved_var" | "parse";

export class EvalError extends Error {
  constructor(
    readonly kind: EvalErrorKind,
    message: string,
  ) {
    super(message);
    this.name = "EvalError";
  }
}

export const EVAL_MESSAGES = {
  type: 'text can\'t be used in arithmetic — for a page reference, write "Page"/name with no space around the /',
  divZero: "division by zero",
  unresolvedPage: (name: string) => `no page named "${name}" — for division, put spaces around /`,
  loading: "loading…",
  cycle: (name: string) => `circular definition involving "${name}"`,
  unresolvedVar: (name: string) => `"${name}" is not defined on this page`,
} as const;

export type Result = { ok: true; value: Value } | { ok: false; error: EvalError };

export interface Definition {
  expr: Expr;
  raw: string;
  /** the bindings of the block that holds the definition */
  bindings: Bindings;
}

export interface PageScope {
  pageUuid: string;
  definitions: ReadonlyMap<string, Definition>;
  builtins: ReadonlyMap<string, number>;
}

/** The part of a stored note-block row a scope reads. */
export interface ScopeRow {
  blockType?: string;
  content: string;
  position: number;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** A block's bindings prop (JSON text of name → page uuid); anything unreadable binds nothing. */
export function parseBindings(text: unknown): Record<string, string> {
  if (typeof text !== "string") return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (!isRecord(parsed)) return {};
    return Object.fromEntries(Object.entries(parsed).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
  } catch {
    return {};
  }
}

export const BUILTIN_NAMES = ["todo_done", "todo_open", "todo_total"] as const;

/** The scope of a page from its stored rows. */
export function buildPageScope(pageUuid: string, rows: readonly ScopeRow[]): PageScope {
  const definitions = new Map<string, Definition>();
  let total = 0;
  let done = 0;
  const countChecks = (block: unknown) => {
    if (!isRecord(block)) return;
    if (block.type === "checkListItem") {
      total += 1;
      if (isRecord(block.props) && block.props.checked === true) done += 1;
    }
    if (Array.isArray(block.children)) block.children.forEach(countChecks);
  };
  for (const row of [...rows].sort((a, b) => a.position - b.position)) {
    let block: unknown;
    try {
      block = JSON.parse(row.content);
    } catch {
      continue;
    }
    countChecks(block);
    if (!isRecord(block) || block.type !== "widget" || !isRecord(block.props)) continue;
    const { source, bindings } = block.props;
    if (typeof source !== "string") continue;
    const parsed = parseProgram(source);
    if (!parsed.ok) continue;
    const bound = parseBindings(bindings);
    for (const s of parsed.statements) {
      if (s.kind === "def") definitions.set(s.name, { expr: s.expr, raw: s.raw, bindings: bound });
    }
  }
  const builtins = new Map<string, number>([
    ["todo_total", total],
    ["todo_done", done],
    ["todo_open", total - done],
  ]);
  return { pageUuid, definitions, builtins };
}

/** The part of a note page resolution reads. */
export interface PageRef {
  uuid: string;
  parentUuid: string | null;
  title: string;
}

const sameTitle = (a: string, b: string): boolean => a.trim().toLowerCase() === b.trim().toLowerCase();

/** The page a reference's page name means from page `from`, or null when none or several fit. */
export function resolvePage(pages: readonly PageRef[], from: string, bindings: Bindings, name: string): string | null {
  const bound = Object.prototype.hasOwnProperty.call(bindings, name) ? bindings[name] : undefined;
  if (bound !== undefined && pages.some((p) => p.uuid === bound)) return bound;
  const current = pages.find((p) => p.uuid === from);
  const unique = (candidates: readonly PageRef[]): string | null | undefined => {
    const titled = candidates.filter((p) => sameTitle(p.title, name));
    if (titled.length === 1) return titled[0].uuid;
    return titled.length > 1 ? null : undefined;
  };
  if (current) {
    const sibling = unique(pages.filter((p) => p.uuid !== from && p.parentUuid === current.parentUuid));
    if (sibling !== undefined) return sibling;
    const child = unique(pages.filter((p) => p.parentUuid === from));
    if (child !== undefined) return child;
  }
  return unique(pages) ?? null;
}

export interface EvalEnv {
  pages: readonly PageRef[];
  /** the scope of a page: null while its rows are not cached yet */
  scopeOf: (pageUuid: string) => PageScope | null;
}

function evalName(scope: PageScope, name: string, env: EvalEnv, active: Set<string>): Value {
  const definition = scope.definitions.get(name);
  if (definition) {
    const key = `${scope.pageUuid}\u0000${name}`;
    if (active.has(key)) throw new EvalError("cycle", EVAL_MESSAGES.cycle(name));
    active.add(key);
    try {
      return evalExpr(definition.expr, scope, definition.bindings, env, active);
    } finally {
      active.delete(key);
    }
  }
  const builtin = scope.builtins.get(name);
  if (builtin !== undefined) return builtin;
  throw new EvalError("unresolved_var", EVAL_MESSAGES.unresolvedVar(name));
}

const numeric = (value: Value): number => {
  if (typeof value !== "number") throw new EvalError("type", EVAL_MESSAGES.type);
  return value;
};

function evalExpr(expr: Expr, scope: PageScope, bindings: Bindings, env: EvalEnv, active: Set<string>): Value {
  switch (expr.kind) {
    case "num":
      return expr.value;
    case "str":
      return expr.value;
    case "name":
      return evalName(scope, expr.name, env, active);
    case "ref": {
      const target = resolvePage(env.pages, scope.pageUuid, bindings, expr.page);
      if (target === null) throw new EvalError("unresolved_page", EVAL_MESSAGES.unresolvedPage(expr.page));
      const other = target === scope.pageUuid ? scope : env.scopeOf(target);
      if (!other) throw new EvalError("loading", EVAL_MESSAGES.loading);
      return evalName(other, expr.name, env, active);
    }
    case "neg":
      return -numeric(evalExpr(expr.operand, scope, bindings, env, active));
    case "bin": {
      const left = numeric(evalExpr(expr.left, scope, bindings, env, active));
      const right = numeric(evalExpr(expr.right, scope, bindings, env, active));
      switch (expr.op) {
        case "+":
          return left + right;
        case "-":
          return left - right;
        case "*":
          return left * right;
        case "/":
          if (right === 0) throw new EvalError("div_zero", EVAL_MESSAGES.divZero);
          return left / right;
      }
    }
  }
}

/** The value of an expression; every failure as an error value. */
export function evaluate(expr: Expr, scope: PageScope, bindings: Bindings, env: EvalEnv, defining?: string): Result {
  // a definition is under evaluation while its own expression is, so a loop names where it started
  const active = new Set(defining === undefined ? [] : [`${scope.pageUuid}\u0000${defining}`]);
  try {
    return { ok: true, value: evalExpr(expr, scope, bindings, env, active) };
  } catch (error) {
    if (error instanceof EvalError) return { ok: false, error };
    return { ok: false, error: new EvalError("parse", error instanceof Error ? error.message : String(error)) };
  }
}

export type RunItem =
  | { kind: "def"; name: string; result: Result }
  | { kind: "call"; name: string; raw: string; span: Statement["span"]; args: { name: string | null; text: string; result: Result }[] };

export type RunResult = { ok: true; items: RunItem[] } | { ok: false; error: ParseError };

/** Every statement of a program evaluated in order. */
export function runProgram(source: string, bindings: Bindings, scope: PageScope, env: EvalEnv): RunResult {
  const parsed = parseProgram(source);
  if (!parsed.ok) return parsed;
  const items = parsed.statements.map((s): RunItem => {
    if (s.kind === "def") {
      return { kind: "def", name: s.raw, result: evaluate(s.expr, scope, bindings, env, s.name) };
    }
    return {
      kind: "call",
      name: s.name,
      raw: s.raw,
      span: s.span,
      args: s.args.map((a) => ({ name: a.name, text: a.text, result: evaluate(a.expr, scope, bindings, env) })),
    };
  });
  return { ok: true, items };
}

/** A value as a widget shows it. */
export function formatValue(value: Value): string {
  if (typeof value === "string") return value;
  if (Number.isInteger(value)) return String(value);
  if (!Number.isFinite(value)) return String(value);
  const fixed = value.toFixed(Math.abs(value) < 1 ? 3 : 2);
  return fixed.replace(/0+$/, "").replace(/\.$/, "");
}
