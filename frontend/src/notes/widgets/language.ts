// The line language of widget blocks: one statement a line, each a definition
// (name = expression) or a widget call (name(args)). Spans are offsets into the
// whole source, so rewrites (the bar colour, renamed pages) can splice the text.

export type Span = readonly [number, number];

export type Token =
  | { kind: "num"; value: number; span: Span }
  | { kind: "str"; value: string; span: Span }
  | { kind: "ident"; name: string; raw: string; span: Span }
  | { kind: "ref"; page: string; name: string; span: Span }
  | { kind: "op"; op: string; span: Span };

export type Expr =
  | { kind: "num"; value: number; span: Span }
  | { kind: "str"; value: string; span: Span }
  | { kind: "name"; name: string; raw: string; span: Span }
  | { kind: "ref"; page: string; name: string; span: Span }
  | { kind: "neg"; operand: Expr; span: Span }
  | { kind: "bin"; op: "+" | "-" | "*" | "/"; left: Expr; right: Expr; span: Span };

export interface Argument {
  /** lower-cased name of a named argument */
  name: string | null;
  expr: Expr;
  /** the expression as written */
  text: string;
}

export type Statement =
  | { kind: "def"; name: string; raw: string; expr: Expr; span: Span }
  | { kind: "call"; name: string; raw: string; args: Argument[]; span: Span };

export class ParseError extends Error {
  constructor(
    message: string,
    readonly span: Span,
  ) {
    super(message);
    this.name = "ParseError";
  }
}

export type Parsed = { ok: true; statements: Statement[] } | { ok: false; error: ParseError };

const IDENT_START = /[A-Za-z_]/;
const IDENT_PART = /[A-Za-z0-9_]/;
const OPS = "+-*/(),=";

/** The identifier starting at `at`, or null. */
function identAt(line: string, at: number): string | null {
  if (at >= line.length || !IDENT_START.test(line[at])) return null;
  let end = at + 1;
  while (end < line.length && IDENT_PART.test(line[end])) end += 1;
  return line.slice(at, end);
}

/** The tokens of one line; `base` is the line's offset in the source. */
export function lexLine(line: string, base = 0): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  const span = (start: number, end: number): Span => [base + start, base + end];
  // the variable of a reference when "/" and an identifier follow at once
  const refTail = (at: number): string | null => (line[at] === "/" ? identAt(line, at + 1) : null);
  while (i < line.length) {
    const ch = line[i];
    if (ch === " " || ch === "\t") {
      i += 1;
      continue;
    }
    if (ch === "#") break;
    if (ch === '"') {
      const close = line.indexOf('"', i + 1);
      if (close < 0) throw new ParseError("unclosed quote", span(i, line.length));
      const text = line.slice(i + 1, close);
      const tail = refTail(close + 1);
      if (tail !== null) {
        const end = close + 2 + tail.length;
        tokens.push({ kind: "ref", page: text, name: tail.toLowerCase(), span: span(i, end) });
        i = end;
      } else {
        tokens.push({ kind: "str", value: text, span: span(i, close + 1) });
        i = close + 1;
      }
      continue;
    }
    const num = /^(\d+(\.\d*)?|\.\d+)/.exec(line.slice(i));
    if (num) {
      tokens.push({ kind: "num", value: Number(num[0]), span: span(i, i + num[0].length) });
      i += num[0].length;
      continue;
    }
    const ident = identAt(line, i);
    if (ident !== null) {
      const tail = refTail(i + ident.length);
      if (tail !== null) {
        const end = i + ident.length + 1 + tail.length;
        tokens.push({ kind: "ref", page: ident, name: tail.toLowerCase(), span: span(i, end) });
        i = end;
      } else {
        tokens.push({ kind: "ident", name: ident.toLowerCase(), raw: ident, span: span(i, i + ident.length) });
        i += ident.length;
      }
      continue;
    }
    if (OPS.includes(ch)) {
      tokens.push({ kind: "op", op: ch, span: span(i, i + 1) });
      i += 1;
      continue;
    }
    throw new ParseError(`unexpected character '${ch}'`, span(i, i + 1));
  }
  return tokens;
}

class LineParser {
  private at = 0;
  constructor(
    private readonly tokens: Token[],
    private readonly source: string,
    private readonly lineEnd: number,
  ) {}

  private peek(): Token | undefined {
    return this.tokens[this.at];
  }

  private isOp(op: string, offset = 0): boolean {
    const t = this.tokens[this.at + offset];
    return t?.kind === "op" && t.op === op;
  }

  private endSpan(): Span {
    return [this.lineEnd, this.lineEnd];
  }

  private expect(op: string): Token {
    const t = this.peek();
    if (!t || t.kind !== "op" || t.op !== op) throw new ParseError(`expected '${op}'`, t?.span ?? this.endSpan());
    this.at += 1;
    return t;
  }

  statement(): Statement {
    const first = this.peek();
    if (!first || first.kind !== "ident") {
      throw new ParseError("a statement starts with a name (definition or widget)", first?.span ?? this.endSpan());
    }
    this.at += 1;
    let statement: Statement;
    if (this.isOp("=")) {
      this.at += 1;
      const expr = this.expression();
      statement = { kind: "def", name: first.name, raw: first.raw, expr, span: [first.span[0], expr.span[1]] };
    } else if (this.isOp("(")) {
      this.at += 1;
      const args: Argument[] = [];
      if (!this.isOp(")")) {
        for (;;) {
          args.push(this.argument());
          if (!this.isOp(",")) break;
          this.at += 1;
        }
      }
      const close = this.expect(")");
      statement = { kind: "call", name: first.name, raw: first.raw, args, span: [first.span[0], close.span[1]] };
    } else {
      throw new ParseError(`expected '=' (definition) or '(' (widget) after '${first.raw}'`, this.peek()?.span ?? this.endSpan());
    }
    const rest = this.peek();
    if (rest) throw new ParseError("unexpected trailing input", rest.span);
    return statement;
  }

  private argument(): Argument {
    const t = this.peek();
    let name: string | null = null;
    if (t?.kind === "ident" && this.isOp("=", 1)) {
      name = t.name;
      this.at += 2;
    }
    const expr = this.expression();
    return { name, expr, text: this.source.slice(expr.span[0], expr.span[1]) };
  }

  private expression(): Expr {
    let left = this.term();
    while (this.isOp("+") || this.isOp("-")) {
      const op = (this.tokens[this.at++] as { op: "+" | "-" }).op;
      const right = this.term();
      left = { kind: "bin", op, left, right, span: [left.span[0], right.span[1]] };
    }
    return left;
  }

  private term(): Expr {
    let left = this.factor();
    while (this.isOp("*") || this.isOp("/")) {
      const op = (this.tokens[this.at++] as { op: "*" | "/" }).op;
      const right = this.factor();
      left = { kind: "bin", op, left, right, span: [left.span[0], right.span[1]] };
    }
    return left;
  }

  private factor(): Expr {
    const t = this.peek();
    if (!t) throw new ParseError("unexpected end of line", this.endSpan());
    this.at += 1;
    switch (t.kind) {
      case "num":
        return { kind: "num", value: t.value, span: t.span };
      case "str":
        return { kind: "str", value: t.value, span: t.span };
      case "ident":
        return { kind: "name", name: t.name, raw: t.raw, span: t.span };
      case "ref":
        return { kind: "ref", page: t.page, name: t.name, span: t.span };
      case "op":
        if (t.op === "-") {
          const operand = this.factor();
          return { kind: "neg", operand, span: [t.span[0], operand.span[1]] };
        }
        if (t.op === "(") {
          const inner = this.expression();
          const close = this.expect(")");
          return { ...inner, span: [t.span[0], close.span[1]] };
        }
    }
    throw new ParseError("expected a number, text, name, reference, or parenthesis", t.span);
  }
}

/** The lines of a source with their offsets. */
export function sourceLines(source: string): { text: string; start: number }[] {
  const lines: { text: string; start: number }[] = [];
  let start = 0;
  for (const text of source.split("\n")) {
    lines.push({ text, start });
    start += text.length + 1;
  }
  return lines;
}

/** A whole program: its statements, or the first parse error. */
export function parseProgram(source: string): Parsed {
  const statements: Statement[] = [];
  try {
    for (const { text, start } of sourceLines(source)) {
      const trimmed = text.trim();
      if (trimmed === "" || trimmed.startsWith("#")) continue;
      const tokens = lexLine(text, start);
      statements.push(new LineParser(tokens, source, start + text.length).statement());
    }
  } catch (error) {
    if (error instanceof ParseError) return { ok: false, error };
    throw error;
  }
  return { ok: true, statements };
}

/** Every reference of a program's statements, in order. */
export function programReferences(statements: readonly Statement[]): { page: string; name: string; span: Span }[] {
  const found: { page: string; name: string; span: Span }[] = [];
  const walk = (e: Expr) => {
    if (e.kind === "ref") found.push({ page: e.page, name: e.name, span: e.span });
    else if (e.kind === "neg") walk(e.operand);
    else if (e.kind === "bin") {
      walk(e.left);
      walk(e.right);
    }
  };
  for (const s of statements) {
    if (s.kind === "def") walk(s.expr);
    else s.args.forEach((a) => walk(a.expr));
  }
  return found;
}

export const isIdentifier = (text: string): boolean => /^[A-Za-z_][A-Za-z0-9_]*$/.test(text);
