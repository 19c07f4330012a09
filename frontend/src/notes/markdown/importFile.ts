// A Markdown file as a new note page, block by block.
import type { CalyraClient } from "../../client/client";
import { blockContentJson, blockPlainText, type BlockLike } from "../editor/content";
import { headlessEditor } from "./headlessEditor";
import { importTitle } from "./importTitle";
import { convertWikiMarkdown } from "./wiki";

const paragraph = (line: string): BlockLike => ({
  type: "paragraph",
  props: {},
  content: line === "" ? [] : [{ type: "text", text: line, styles: {} }],
  children: [],
});

const isEmptyParagraph = (block: BlockLike) =>
  block.type === "paragraph" && (block.children ?? []).length === 0 && Array.isArray(block.content) && block.content.length === 0;

/** The blocks a file's text becomes. */
export function markdownBlocks(source: string): BlockLike[] {
  if (source.trim() === "") return [];
  const markdown = convertWikiMarkdown(source);
  let blocks: BlockLike[];
  try {
    blocks = headlessEditor().tryParseMarkdownToBlocks(markdown) as BlockLike[];
  } catch {
    return markdown
      .split(/\r?\n/)
      .filter((line) => line.trim() !== "")
      .map(paragraph);
  }
  let end = blocks.length;
  while (end > 0 && isEmptyParagraph(blocks[end - 1])) end--;
  return blocks.slice(0, end);
}

/** Creates the page under `parent` with the file's blocks and returns its uuid; the first failing call ends it. */
export async function importMarkdownFile(client: CalyraClient, parent: string | null, file: File): Promise<string> {
  const blocks = markdownBlocks(await file.text());
  const pageUuid = await client.addNotePage(parent, importTitle(file.name), "page", null);
  for (const [i, block] of blocks.entries()) {
    await client.addNoteBlock(crypto.randomUUID(), pageUuid, block.type, blockContentJson(block), blockPlainText(block), (i + 1) * 1000);
  }
  return pageUuid;
}
