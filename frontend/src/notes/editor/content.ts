// The stored form of a block: the JSON text a note-block row holds, and the
// plain text search and previews read. Both leave the block ids out, since a
// child block gets a fresh id every time its page is loaded.

/** The part of an editor block this file reads. */
export interface BlockLike {
  type: string;
  props?: Record<string, unknown>;
  content?: unknown;
  children?: readonly BlockLike[];
}

interface StoredBlock {
  type: string;
  props: Record<string, unknown>;
  content: unknown;
  children: StoredBlock[];
}

function stored(block: BlockLike): StoredBlock {
  // the key order is part of the format: rows and blocks are compared as text
  return {
    type: block.type,
    props: block.props ?? {},
    content: block.content === undefined ? null : block.content,
    children: (block.children ?? []).map(stored),
  };
}

/** The block as a row's content: {"type","props","content","children"} in that order, children alike. */
export function blockContentJson(block: BlockLike): string {
  return JSON.stringify(stored(block));
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The text of a block's inline content (or of a table). */
export function inlineText(content: unknown): string {
  if (content === null || content === undefined) return "";
  if (typeof content === "string") return content;
  if (Array.isArray(content)) return content.map(inlineText).join("");
  if (!isRecord(content)) return "";
  if (typeof content.text === "string") return content.text;
  // a page link carries its title in its props
  if (isRecord(content.props) && typeof content.props.label === "string") return content.props.label;
  if (Array.isArray(content.rows)) {
    return content.rows
      .map((row) => {
        const cells = isRecord(row) && Array.isArray(row.cells) ? row.cells : [];
        return cells.map(inlineText).filter((text) => text !== "").join(" ");
      })
      .filter((text) => text !== "")
      .join("\n");
  }
  return inlineText(content.content);
}

/** What search and previews read of a block: its text, caption, widget source and children, one per line. */
export function blockPlainText(block: BlockLike): string {
  const props = block.props ?? {};
  const parts = [
    inlineText(block.content),
    typeof props.caption === "string" ? props.caption : "",
    typeof props.source === "string" ? props.source : "",
    ...(block.children ?? []).map(blockPlainText),
  ];
  return parts.filter((part) => part !== "").join("\n").trim();
}
