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
 * on a line; deeper ones are flattened into the last.
 */
export const NESTING_LIMIT = 100;
/**
 * Levels kept from a line's first quote marker on. The editor shows a quote
 * as one block of text whatever nests in it, and its parse of nesting in a
 * quote grows with the square of the depth (on a busy machine 100 levels
 * held the page for 100 to 200 ms, 20 levels for 15 to 40 ms).
 */
export const QUOTE_NESTING_LIMIT = 20;

interface PrefixToken {
  kind: "space" | "quote" | "marker";
  text: string;
  /** Levels the token adds: one per quote (with the space it may take) or marker, one per two columns of space. */
  levels: number;
}

const PREFIX_TOKEN = /([ \t]+)|(> ?)|([-*+]|\d{1,9}[.)])(?=[ \t]|$)/y;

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
 * The line with its nesting cut at `limit` levels, and at `quoteLimit`
 * levels from its first quote marker on: the quotes, markers and
 * indentation past the bound are dropped, and when a list marker was among
 * them the last one stays, so that a too-deep item becomes an item at the
 * bound rather than text.
 */
export function flattenLine(line: string, limit = NESTING_LIMIT, quoteLimit = QUOTE_NESTING_LIMIT): string {
  // a tab is the most a character can nest: two levels
  if (line.length * 2 <= Math.min(limit, quoteLimit)) return line;
  const { tokens, rest } = splitPrefix(line);
  let total = 0;
  let quoted = -1;
  for (const token of tokens) {
    if (token.kind === "quote" && quoted < 0) quoted = 0;
    total += token.levels;
    if (quoted >= 0) quoted += token.levels;
  }
  if (total <= limit && quoted <= quoteLimit) return line;
  let kept = "";
  let levels = 0;
  // the room left: under the line's bound, and under the quotes' once one is open
  let room = limit - 1;
  let inQuote = false;
  let lastMarker: string | null = null;
  for (const token of tokens) {
    if (token.kind === "quote" && !inQuote) {
      inQuote = true;
      room = Math.min(room, levels + quoteLimit - 1);
    }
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
export function markdownPieces(text: string, limit = NESTING_LIMIT, quoteLimit = QUOTE_NESTING_LIMIT): Pieces {
  const lines = text.split("\n");
  const pieces: Piece[] = [];
  let start = 0;
  let fence: string | null = null;
  let htmlEnd: RegExp | null = null;
  let previousBlank = true;
  for (let i = 0; i < lines.length; i++) {
    const raw = lines[i];
    if (fence === null && htmlEnd === null) lines[i] = flattenLine(raw, limit, quoteLimit);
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

// A bullet item on one line: its indentation, marker, the one to four spaces
// after it, and text that opens no block of its own (another marker, a
// quote, a heading, a fence, a table row, raw HTML or a thematic break).
const BULLET_LINE = /^( {0,})([-*+])( {1,4})(?![-*+>#`~|<=]|\d{1,9}[.)])(\S.*)$/;

/** A piece of nothing but bullet items, one a line: each item's line and the index of its parent item (-1 at the top). */
export interface BulletOutline {
  items: string[];
  parents: number[];
}

/**
 * The outline of a piece made of bullet items alone, one a line, found by
 * the columns where each item's text starts as Markdown nests them; null
 * for anything else (an ordered item, a continuation line, a blank line
 * before the last item, a line indented into code). Each item alone parses to the block it is in
 * the whole, its children aside, so the piece can be parsed as a flat run
 * of items and nested after, at a cost that grows with the items alone
 * rather than with their depth too.
 */
export function bulletOutline(lines: readonly string[], piece: Piece): BulletOutline | null {
  const items: string[] = [];
  const parents: number[] = [];
  // the open items: each one's index and the column its text starts at
  const open: { index: number; content: number }[] = [];
  // blank lines that end the piece end the list and nothing else
  let end = piece.end;
  while (end > piece.start && lines[end - 1].trim() === "") end--;
  for (let i = piece.start; i < end; i++) {
    const m = BULLET_LINE.exec(lines[i]);
    if (m === null) return null;
    const column = m[1].length;
    while (open.length > 0 && column < open[open.length - 1].content) open.pop();
    const parent = open.at(-1);
    // four columns past where the text starts would make a code block or a continuation line
    if (column >= (parent?.content ?? 0) + 4) return null;
    items.push(`${m[2]}${m[3]}${m[4]}`);
    parents.push(parent?.index ?? -1);
    open.push({ index: items.length - 1, content: column + m[2].length + m[3].length });
  }
  return { items, parents };
}
