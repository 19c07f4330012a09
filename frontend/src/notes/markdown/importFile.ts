// A Markdown file as a new note page. The text is read a piece at a time
// (pieces.ts), letting the page paint between pieces, and the blocks are
// written in batches, each batch one command and one transaction. The page
// is stored before its blocks, but the notes leave it out until the last
// batch is in (unfinished.ts); an import that is cancelled or fails deletes
// it again, and one that a closed window cut short is deleted the next time
// the notes open, so no half page is shown or stays.
import type { CalyraClient } from "../../client/client";
import { blockContentJson, blockPlainText, type BlockLike } from "../editor/content";
import { headlessEditor } from "./headlessEditor";
import { importTitle } from "./importTitle";
import { bulletOutline, markdownPieces, plainParagraph, type BulletOutline } from "./pieces";
import { forgetUnfinished, markUnfinished } from "./unfinished";
import { convertWikiMarkdown } from "./wiki";

/** Files above this size are refused before they are read. */
export const IMPORT_SIZE_LIMIT = 20 * 1024 * 1024;
/**
 * Blocks written by one command. Each command is a transaction, whose
 * commit writes every page of the uuid and history indexes it touched, and
 * new uuids touch pages all over them: fewer, larger batches write each
 * page fewer times (60,000 blocks take about a third less time than in
 * batches of 1,000).
 */
export const BATCH_SIZE = 5000;
// Pieces parsed together, up to about this many characters or lines: small
// enough that one parse leaves the page time to paint (the editor's parse
// takes about a tenth of a millisecond a block, several times that on a
// busy machine).
const PARSE_CHARS = 8 * 1024;
const PARSE_LINES = 150;
// A list of bullets one a line longer than this is parsed as a flat run of
// its items and nested after (bulletOutline): the editor's parse of a
// nested list grows faster than its length.
const OUTLINE_LINES = 40;
// How long the reading runs before it lets the page paint.
const SLICE_MS = 30;

export class ImportRefusedError extends Error {
  constructor(fileName: string) {
    super(`“${fileName}” is larger than 20 MB, the most a Markdown import takes; it was not imported.`);
    this.name = "ImportRefusedError";
  }
}

export class ImportCancelledError extends Error {
  constructor() {
    super("The import was cancelled.");
    this.name = "ImportCancelledError";
  }
}

export type ImportProgress = { phase: "reading"; done: number; total: number } | { phase: "writing"; done: number; total: number };

export interface ImportOptions {
  signal?: AbortSignal;
  onProgress?: (progress: ImportProgress) => void;
}

const paragraph = (line: string): BlockLike => ({
  type: "paragraph",
  props: {},
  content: line === "" ? [] : [{ type: "text", text: line, styles: {} }],
  children: [],
});

const isEmptyParagraph = (block: BlockLike) =>
  block.type === "paragraph" && (block.children ?? []).length === 0 && Array.isArray(block.content) && block.content.length === 0;

// What the editor makes of one plain line, its props taken from the editor
// itself so that a plain paragraph made here is the one it would make.
let plainProps: Record<string, unknown> | null = null;
function plainBlock(text: string): BlockLike {
  plainProps ??= (headlessEditor().tryParseMarkdownToBlocks("x")[0]?.props as Record<string, unknown> | undefined) ?? {};
  return { type: "paragraph", props: { ...plainProps }, content: [{ type: "text", text, styles: {} }], children: [] };
}

function parse(markdown: string): BlockLike[] {
  try {
    return headlessEditor().tryParseMarkdownToBlocks(markdown) as BlockLike[];
  } catch {
    return markdown
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map(paragraph);
  }
}

const LIST_ITEM_TYPES = new Set(["bulletListItem", "checkListItem"]);

/**
 * The top blocks of an outline's items, nested as the outline says, parsed
 * `PARSE_LINES` items at a time with a step between parses; null where a
 * parse gave anything but one childless item a line, for the piece to be
 * parsed whole instead.
 */
function* outlineBlocks(outline: BulletOutline): Generator<void, BlockLike[] | null> {
  const made: { block: BlockLike; children: BlockLike[] }[] = [];
  const top: BlockLike[] = [];
  for (let at = 0; at < outline.items.length; at += PARSE_LINES) {
    const batch = outline.items.slice(at, at + PARSE_LINES);
    const parsed = parse(batch.join("\n"));
    if (parsed.length !== batch.length) return null;
    for (const [i, block] of parsed.entries()) {
      if (!LIST_ITEM_TYPES.has(block.type) || (block.children ?? []).length > 0) return null;
      const children: BlockLike[] = [];
      const nested = { ...block, children };
      made.push({ block: nested, children });
      const parent = outline.parents[at + i];
      if (parent < 0) top.push(nested);
      else made[parent].children.push(nested);
    }
    if (at + PARSE_LINES < outline.items.length) yield;
  }
  return top;
}

/**
 * The blocks of a text, a few at a time: each step answers the blocks that
 * follow the last step's and how many characters of the text are read.
 */
function* blockRuns(source: string): Generator<{ blocks: BlockLike[]; read: number }> {
  if (source.trim() === "") return;
  const { lines, pieces } = markdownPieces(convertWikiMarkdown(source.replace(/\r\n/g, "\n")));
  // a pause between the reading of the whole text and its first parse
  yield { blocks: [], read: 0 };
  let out: BlockLike[] = [];
  let run: string[] = [];
  let runChars = 0;
  let runLines = 0;
  let read = 0;
  const flush = () => {
    if (run.length === 0) return false;
    for (const block of parse(run.join("\n"))) out.push(block);
    run = [];
    runChars = 0;
    runLines = 0;
    return true;
  };
  for (const piece of pieces) {
    let size = 0;
    for (let i = piece.start; i < piece.end; i++) size += lines[i].length + 1;
    const text = plainParagraph(lines, piece);
    const outline = text === null && piece.end - piece.start > OUTLINE_LINES ? bulletOutline(lines, piece) : null;
    let parsed = false;
    if (text !== null) {
      parsed = flush();
      out.push(plainBlock(text));
    } else if (outline !== null) {
      flush();
      const steps = outlineBlocks(outline);
      let step = steps.next();
      for (; step.done !== true; step = steps.next()) {
        yield { blocks: out, read };
        out = [];
      }
      // null: the items were no plain outline after all, and the piece parses whole
      for (const block of step.value ?? parse(lines.slice(piece.start, piece.end).join("\n"))) out.push(block);
      parsed = true;
    } else {
      const pieceLines = piece.end - piece.start;
      if (runChars > 0 && (runChars + size > PARSE_CHARS || runLines + pieceLines > PARSE_LINES)) parsed = flush();
      for (let i = piece.start; i < piece.end; i++) run.push(lines[i]);
      runChars += size;
      runLines += pieceLines;
    }
    read += size;
    if (parsed || out.length >= 500) {
      yield { blocks: out, read };
      out = [];
    }
  }
  flush();
  yield { blocks: out, read };
}

/** The blocks a file's text becomes. */
export function markdownBlocks(source: string): BlockLike[] {
  const blocks: BlockLike[] = [];
  for (const run of blockRuns(source)) for (const block of run.blocks) blocks.push(block);
  let end = blocks.length;
  while (end > 0 && isEmptyParagraph(blocks[end - 1])) end--;
  return blocks.slice(0, end);
}

const nextFrame = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function checkCancelled(signal: AbortSignal | undefined) {
  if (signal?.aborted) throw new ImportCancelledError();
}

interface BlockRow {
  uuid: string;
  blockType: string;
  content: string;
  plainText: string;
  position: number;
}

/** The rows of a file's text, read with pauses for the page to paint. */
async function readRows(source: string, options: ImportOptions): Promise<BlockRow[]> {
  const rows: BlockRow[] = [];
  const total = source.length;
  let sliceStart = performance.now();
  let trailingEmpty = 0;
  for (const run of blockRuns(source)) {
    for (const block of run.blocks) {
      trailingEmpty = isEmptyParagraph(block) ? trailingEmpty + 1 : 0;
      rows.push({ uuid: "", blockType: block.type, content: blockContentJson(block), plainText: blockPlainText(block), position: 0 });
    }
    if (performance.now() - sliceStart > SLICE_MS) {
      options.onProgress?.({ phase: "reading", done: Math.min(run.read, total), total });
      await nextFrame();
      checkCancelled(options.signal);
      sliceStart = performance.now();
    }
  }
  rows.length -= trailingEmpty;
  rows.forEach((row, i) => {
    row.uuid = crypto.randomUUID();
    row.position = (i + 1) * 1000;
  });
  return rows;
}

/**
 * Creates the page under `parent` with the file's blocks and returns its
 * uuid. A file above the size bound is refused before anything is made; a
 * failing call or a cancel deletes the page made so far and fails with its
 * error (`ImportCancelledError` for a cancel).
 */
export async function importMarkdownFile(client: CalyraClient, parent: string | null, file: File, options: ImportOptions = {}): Promise<string> {
  if (file.size > IMPORT_SIZE_LIMIT) throw new ImportRefusedError(file.name);
  const { signal, onProgress } = options;
  checkCancelled(signal);
  const rows = await readRows(await file.text(), options);
  checkCancelled(signal);
  onProgress?.({ phase: "writing", done: 0, total: rows.length });
  // The page's uuid is chosen here and noted before the page exists, so
  // that a window closed at any point after leaves a page to delete.
  const chosen: string = crypto.randomUUID();
  markUnfinished(chosen);
  let pageUuid = chosen;
  try {
    pageUuid = await client.addNotePage(parent, importTitle(file.name), "page", chosen);
    for (let at = 0; at < rows.length; at += BATCH_SIZE) {
      checkCancelled(signal);
      const batch = rows.slice(at, at + BATCH_SIZE);
      await client.addNoteBlocks(pageUuid, JSON.stringify(batch));
      onProgress?.({ phase: "writing", done: at + batch.length, total: rows.length });
    }
  } catch (error) {
    await client.deleteNotePage(pageUuid).catch(() => {});
    forgetUnfinished(chosen);
    throw error;
  }
  forgetUnfinished(chosen);
  // the page is whole: the screens that left it out read it now, and it
  // syncs once rather than after every batch
  client.emitChange();
  client.syncNow().catch(() => {});
  return pageUuid;
}
