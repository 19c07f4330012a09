// The widgets a call can name, what each checks of its arguments, and the
// source rewrites the view offers: the bar colour, renamed pages and the
// bindings stored with a committed source.
import { formatValue, resolvePage, type Bindings, type PageRef, type RunItem } from "./evaluate";
import { isIdentifier, parseProgram, programReferences, sourceLines } from "./language";

export const PALETTE = [
  ["orange", "#e8590c"],
  ["blue", "#1a73e8"],
  ["green", "#40c057"],
  ["amber", "#f08c00"],
  ["pink", "#e64980"],
  ["violet", "#7950f2"],
  ["teal", "#12b886"],
  ["red", "#fa5252"],
  ["indigo", "#4263eb"],
  ["lime", "#74b816"],
] as const;

export type PaletteName = (typeof PALETTE)[number][0];

export const paletteColor = (name: string): string | null => PALETTE.find(([n]) => n === name.toLowerCase())?.[1] ?? null;

export const WIDGET_MESSAGES = {
  unknownWidget: (name: string) => `unknown widget "${name}"`,
  oneValue: (name: string) => `${name} takes exactly one value`,
  needsNumber: "progress_bar needs a number",
  colorText: 'color takes a name in quotes, e.g. color="green"',
  unknownColor: (name: string) => `unknown color "${name}" — try ${PALETTE.map(([n]) => n).join(", ")}`,
} as const;

export type CallView =
  | { kind: "warnings"; messages: string[] }
  | { kind: "progress_bar"; percent: number; color: string | null }
  | { kind: "print"; text: string }
  | { kind: "echo"; text: string };

/** How far a bar is filled for a value: fractions up to 1 as parts of a whole, larger values as percents. */
export function barPercent(value: number): number {
  const p = value <= 1 ? value * 100 : value;
  return Math.min(100, Math.max(0, p));
}

/** What a call shows: its widget, or the warnings that stand in for it. */
export function viewCall(call: Extract<RunItem, { kind: "call" }>): CallView {
  const failing = call.args.flatMap((a) => (a.result.ok ? [] : [a.result.error.message]));
  if (failing.length > 0) return { kind: "warnings", messages: failing };
  if (call.name !== "progress_bar" && call.name !== "print" && call.name !== "echo") {
    return { kind: "warnings", messages: [WIDGET_MESSAGES.unknownWidget(call.raw)] };
  }
  const positional = call.args.filter((a) => a.name === null);
  if (positional.length !== 1) return { kind: "warnings", messages: [WIDGET_MESSAGES.oneValue(call.raw)] };
  const [arg] = positional;
  const value = arg.result.ok ? arg.result.value : 0;
  if (call.name === "print") return { kind: "print", text: formatValue(value) };
  if (call.name === "echo") return { kind: "echo", text: `${arg.text} = ${formatValue(value)}` };
  const messages: string[] = [];
  if (typeof value !== "number") messages.push(WIDGET_MESSAGES.needsNumber);
  let color: string | null = null;
  const named = call.args.find((a) => a.name === "color");
  if (named?.result.ok) {
    const chosen = named.result.value;
    if (typeof chosen !== "string") messages.push(WIDGET_MESSAGES.colorText);
    else if (!paletteColor(chosen)) messages.push(WIDGET_MESSAGES.unknownColor(chosen));
    else color = paletteColor(chosen);
  }
  if (messages.length > 0 || typeof value !== "number") return { kind: "warnings", messages };
  return { kind: "progress_bar", percent: barPercent(value), color };
}

/** The closing parenthesis of the call at `start`: the last one of its line outside quotes and before "#". */
function closingParen(source: string, start: number): number {
  const line = sourceLines(source).find((l) => start >= l.start && start <= l.start + l.text.length);
  if (!line) return -1;
  let found = -1;
  let quoted = false;
  for (let i = start - line.start; i < line.text.length; i += 1) {
    const ch = line.text[i];
    if (ch === '"') quoted = !quoted;
    else if (quoted) continue;
    else if (ch === "#") break;
    else if (ch === ")") found = line.start + i;
  }
  return found;
}

/** The source with the colour of the call starting at `callStart` set to `color`; null when nothing would change. */
export function setCallColor(source: string, callStart: number, color: string): string | null {
  const parsed = parseProgram(source);
  if (!parsed.ok) return null;
  const call = parsed.statements.find((s) => s.kind === "call" && s.span[0] === callStart);
  if (!call || call.kind !== "call") return null;
  const written = `"${color}"`;
  const existing = call.args.find((a) => a.name === "color");
  let next: string;
  if (existing) {
    const [from, to] = existing.expr.span;
    next = source.slice(0, from) + written + source.slice(to);
  } else {
    const close = closingParen(source, callStart);
    if (close < 0) return null;
    const insert = call.args.length === 0 ? `color=${written}` : `, color=${written}`;
    next = source.slice(0, close) + insert + source.slice(close);
  }
  return next === source ? null : next;
}

/** The key a page is referenced by: its title without double quotes, trimmed. */
export const referenceKey = (title: string): string => title.replace(/"/g, "").trim();

/** The key as written before "/": bare when it is an identifier, else quoted. */
export const keyToken = (key: string): string => (isIdentifier(key) ? key : `"${key}"`);

const escapeRegExp = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The pattern of references to page name `name`: quoted, or bare at a word boundary when it is an identifier. */
function referencePattern(name: string): RegExp {
  const quoted = `"${escapeRegExp(name)}"/`;
  const bare = isIdentifier(name) ? `|(?<![A-Za-z0-9_"])${escapeRegExp(name)}/` : "";
  return new RegExp(`${quoted}${bare}`, "g");
}

/** Whether the source still references page name `name`. */
export const refersTo = (source: string, name: string): boolean => referencePattern(name).test(source);

/** The source with every reference to `name` rewritten to `newTitle`'s key, and that key. */
export function renameReferences(source: string, name: string, newTitle: string): { source: string; key: string } {
  const key = referenceKey(newTitle);
  return { source: source.replace(referencePattern(name), `${keyToken(key)}/`), key };
}

/** The bindings stored with a committed source: each referenced page name that resolves, to its page. */
export function commitBindings(source: string, stored: Bindings, picked: Bindings, pages: readonly PageRef[], pageUuid: string): Record<string, string> {
  const merged = { ...stored, ...picked };
  const parsed = parseProgram(source);
  if (!parsed.ok) return merged;
  const bindings: Record<string, string> = {};
  for (const ref of programReferences(parsed.statements)) {
    const target = resolvePage(pages, pageUuid, merged, ref.page);
    if (target !== null) bindings[ref.page] = target;
  }
  return bindings;
}

/** The stored bindings whose page got another title while the source still uses the old name. */
export function renameHints(source: string, bindings: Bindings, pages: readonly PageRef[]): { name: string; uuid: string; title: string }[] {
  return Object.entries(bindings).flatMap(([name, uuid]) => {
    const page = pages.find((p) => p.uuid === uuid);
    if (!page || page.title.trim().toLowerCase() === name.trim().toLowerCase() || !refersTo(source, name)) return [];
    return [{ name, uuid, title: page.title }];
  });
}
