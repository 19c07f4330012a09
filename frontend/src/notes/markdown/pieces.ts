// A Markdown text cut into pieces that parse one by one to the blocks the
// whole text parses to, so that a large file is read a piece at a time with
// the page free to paint in between, and nesting too deep to be worth its
// cost is flattened first.
//
// A cut falls only before a line that starts a top-level block whatever
// came before it: a line at the left margin after a blank line, or an ATX
// heading or a bullet at the margin; never inside a fenced code block or a
// raw HTML block that may hold blank lines.

/**
 * Quote and list levels, counting two columns of indentation as one, kept
 * on a line; deeper ones are flattened into the last. The editor's parse
 * of a nested quote grows with the square of its depth (on a busy machine
 * a 100-level quote held the page for 200 ms, 50 levels for 150 ms, 20
 * levels for 117 ms, most of it the parse's own start) and shows every
 * quote as one block anyway.
 */
export const NESTING_LIMIT = 20;

interface PrefixToken {
  kind: "space" | "quote" | "marker";
  text: string;
  /** Levels the token adds: one per quote or marker, one per two columns of space. */
  levels: number;
}

const PREFIX_TOKEN = /([ \t]+)|(>)|([-*+]|\d{1,9}[.)])(?=[ \t]|$)/y;

function columns(space: string): number {
  let column = 0;
  for (const ch of space) column = ch === "\t" ? column + 4 - (column % 4) : column + 1;
  return column;
}

/** The line's leading quote markers, list markers and indentation, and the rest. */
function splitPrefix(line: string): { tokens: PrefixToken[]; rest: string } {
  const tokens: PrefixToken[] = [];
  const token = new RegExp(PREFIX_TOKEN);
  let at = 0;
  for (let m = token.exec(line); m !== null && m[0] !== ""; m = token.exec(line)) {
    if (m[1] !== undefined) tokens.push({ kind: "space", text: m[1], levels: columns(m[1]) / 2 });
    else if (m[2] !== undefined) tokens.push({ kind: "quote", text: m[2], levels: 1 });
    else tokens.push({ kind: "marker", text: m[3], levels: 1 });
    at = token.lastIndex;
  }
  return { tokens, rest: line.slice(at) };
}

/** The line without its leading quote markers, list markers and indentation. */
function prefixEnd(line: string): string {
  const token = new RegExp(PREFIX_TOKEN);
  let at = 0;
  for (let m = token.exec(line); m !== null && m[0] !== ""; m = token.exec(line)) at = token.lastIndex;
  return at === 0 ? line : line.slice(at);
}

/**
 * The line with its nesting cut at `limit` levels: the quotes, markers and
 * indentation past the bound are dropped, and when a list marker was among
 * them the last one stays, so that a too-deep item becomes an item at the
 * bound rather than text.
 */
export function flattenLine(line: string, limit = NESTING_LIMIT): string {
  // a tab is the most a character can nest: two levels
  if (line.length * 2 <= limit) return line;
  const { tokens, rest } = splitPrefix(line);
  let total = 0;
  for (const token of tokens) total += token.levels;
  if (total <= limit) return line;
  let kept = "";
  let levels = 0;
  let lastMarker: string | null = null;
  const room = limit - 1;
  for (const token of tokens) {
    if (levels + token.levels <= room) {
      kept += token.text;
      levels += token.levels;
    } else if (token.kind === "space" && levels < room) {
      kept += " ".repeat(Math.floor((room - levels) * 2));
      levels = room;
    } else if (token.kind === "marker") {
      lastMarker = token.text;
    }
  }
  if (lastMarker !== null) return `${kept}${lastMarker} ${rest.trimStart()}`;
  return `${kept}${kept.endsWith(">") ? "" : " "}${rest.trimStart()}`;
}

const FENCE = /^(`{3,}|~{3,})/;
// Raw HTML blocks that run until their end marker, blank lines included.
const HTML_BLOCKS: readonly [RegExp, RegExp][] = [
  [/^<(?:pre|script|style|textarea)(?:[\s>]|$)/i, /<\/(?:pre|script|style|textarea)>/i],
  [/^<!--/, /-->/],
  [/^<\?/, /\?>/],
  [/^<!\[CDATA\[/, /\]\]>/],
  [/^<![A-Za-z]/, />/],
];
const STARTS_BLOCK = /^(?:#{1,6}(?:[ \t]|$)|[-*+][ \t]+\S)/;

/** A piece: lines [start, end) of the text, cut where a new top-level block begins. */
export interface Piece {
  start: number;
  end: number;
}

export interface Pieces {
  lines: string[];
  pieces: Piece[];
}

/** The text's lines, flattened past the nesting bound, and where they may be cut. */
export function markdownPieces(text: string, limit = NESTING_LIMIT): Pieces {
  const lines = text.split("\n");
  const pieces: Piece[] = [];
  let start = 0;
  let fence: string | null = null;
  let htmlEnd: RegExp | null = null;
  let previousBlank = true;
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    if (fence === null && htmlEnd === null) lines[i] = flattenLine(raw, limit);
    const line = lines[i];
    const blank = line.trim() === "";
    if (fence === null && htmlEnd === null && i > start && !blank && !/^[ \t]/.test(line) && (previousBlank || STARTS_BLOCK.test(line))) {
      pieces.push({ start, end: i });
      start = i;
    }
    const bare = prefixEnd(line);
    if (fence !== null) {
      const close = FENCE.exec(bare);
      if (close && close[1][0] === fence[0] && close[1].length >= fence.length && bare.slice(close[1].length).trim() === "") fence = null;
    } else if (htmlEnd !== null) {
      if (htmlEnd.test(line)) htmlEnd = null;
    } else {
      const open = FENCE.exec(bare);
      if (open && !(open[1][0] === "`" && bare.slice(open[1].length).includes("`"))) fence = open[1];
      else {
        const html = HTML_BLOCKS.find(([begin]) => begin.test(line.trimStart()));
        if (html && !html[1].test(line.trimStart().slice(1))) htmlEnd = html[1];
      }
    }
    previousBlank = blank;
  }
  if (start < lines.length) pieces.push({ start, end: lines.length });
  return { lines, pieces };
}

// A line that is nothing but words and plain punctuation parses to one
// unstyled paragraph of that very text: no markup, entity, autolink, list
// number or hard break can hide in it.
const PLAIN_LINE = /^[\p{L}\p{N}][\p{L}\p{M}\p{N} .,;:?!'"()/%’‘“”…–—-]*$/u;
const NOT_PLAIN = /\s{2}|\s$|^\d+[.)]|www\.|:\/\//i;

/** The text of a piece that is one plain line (the paragraph it parses to), or null. */
export function plainParagraph(lines: readonly string[], piece: Piece): string | null {
  const line = lines[piece.start];
  for (let i = piece.start + 1; i < piece.end; i++) if (lines[i].trim() !== "") return null;
  return PLAIN_LINE.test(line) && !NOT_PLAIN.test(line) ? line : null;
}
