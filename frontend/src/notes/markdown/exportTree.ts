// Export of a page and its sub-pages: one Markdown file when the page stands
// alone, else a zip archive of one file per page.
import { strToU8, zipSync, type Zippable } from "fflate";
import type { CalyraClient } from "../../client/client";
import type { NotePageDto } from "../../client/types";
import { schemaKnows } from "../editor/schema";
import { headlessEditor } from "./headlessEditor";
import { pageExportPaths, sanitizeFileName } from "./paths";

type Json = Record<string, unknown>;
const isRecord = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);

const text = (value: string) => ({ type: "text", text: value, styles: {} });

/** Inline content with every page link as its label's plain text. */
function plainInline(content: unknown): unknown {
  if (!Array.isArray(content)) return content;
  return content.map((item) => {
    if (!isRecord(item)) return item;
    if (item.type === "pageLink") {
      const label = isRecord(item.props) ? item.props.label : undefined;
      return text(typeof label === "string" && label !== "" ? label : "Untitled");
    }
    return Array.isArray(item.content) ? { ...item, content: plainInline(item.content) } : item;
  });
}

function plainContent(content: unknown): unknown {
  if (isRecord(content) && Array.isArray(content.rows)) {
    const rows = content.rows.map((row) =>
      isRecord(row) && Array.isArray(row.cells)
        ? { ...row, cells: row.cells.map((cell) => (isRecord(cell) ? { ...cell, content: plainInline(cell.content) } : plainInline(cell))) }
        : row,
    );
    return { ...content, rows };
  }
  return plainInline(content);
}

/** A stored block as Markdown sees it: a widget as a code block of its source, page links as their labels. */
export function forMarkdown(block: Json): Json {
  const children = Array.isArray(block.children) ? block.children.filter(isRecord).map(forMarkdown) : [];
  if (block.type === "widget") {
    const source = isRecord(block.props) ? block.props.source : undefined;
    return { type: "codeBlock", props: {}, content: [text(typeof source === "string" ? source : "")], children };
  }
  return { ...block, content: plainContent(block.content), children };
}

/** A page's Markdown from its rows; rows that do not read as blocks of the notes are left out. */
export async function pageMarkdown(client: CalyraClient, pageUuid: string): Promise<string> {
  const rows = [...(await client.listNoteBlocks(pageUuid))].sort((a, b) => a.position - b.position);
  const blocks: Json[] = [];
  for (const row of rows) {
    try {
      const parsed: unknown = JSON.parse(row.content);
      if (isRecord(parsed) && schemaKnows(parsed)) blocks.push(forMarkdown(parsed));
    } catch {
      // a row that is not JSON has nothing to export
    }
  }
  if (blocks.length === 0) return "";
  return headlessEditor().blocksToMarkdownLossy(blocks as never);
}

/** Saves the tree from `rootUuid` as Markdown; a tree without any plain page saves nothing. */
export async function exportPageTree(client: CalyraClient, pages: readonly NotePageDto[], rootUuid: string): Promise<void> {
  const paths = pageExportPaths(pages, rootUuid);
  if (paths.size === 0) return;
  const root = pages.find((p) => p.uuid === rootUuid)!;
  const name = sanitizeFileName(root.title);
  if (paths.size === 1 && paths.has(rootUuid)) {
    await client.saveFile(`${name}.md`, await pageMarkdown(client, rootUuid), "text/markdown");
    return;
  }
  const entries: Zippable = {};
  for (const [uuid, path] of paths) entries[path] = strToU8(await pageMarkdown(client, uuid));
  await client.saveFile(`${name}.zip`, zipSync(entries, { level: 6 }), "application/zip");
}
