// Dated checklist items inside note blocks: finding them, sorting them into
// the day's due and overdue ones, and the block's content once one is ticked.

import type { NoteTodoBlockDto } from "../client/types";

export interface ChecklistItem {
  pageUuid: string;
  pageTitle: string;
  blockUuid: string;
  /** child indexes from the block's top node down to the item; empty for the top node */
  path: number[];
  text: string;
  checked: boolean;
  date: string | null;
}

interface Node {
  type?: unknown;
  props?: unknown;
  content?: unknown;
  children?: unknown;
}

const DATE = /@(\d{4}-\d{2}-\d{2})\b/;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function inlineText(content: unknown): string {
  if (!Array.isArray(content)) return "";
  return content.map((entry) => (isObject(entry) && typeof entry.text === "string" ? entry.text : "")).join("");
}

/** The first date written right after an "@" that ends at a word boundary. */
export function itemDate(text: string): string | null {
  return DATE.exec(text)?.[1] ?? null;
}

function walk(node: Node, path: number[], block: NoteTodoBlockDto, out: ChecklistItem[]) {
  if (node.type === "checkListItem") {
    const text = inlineText(node.content);
    const checked = isObject(node.props) && node.props.checked === true;
    out.push({ pageUuid: block.pageUuid, pageTitle: block.pageTitle, blockUuid: block.blockUuid, path, text, checked, date: itemDate(text) });
  }
  if (!Array.isArray(node.children)) return;
  node.children.forEach((child: unknown, index) => {
    if (isObject(child)) walk(child, [...path, index], block, out);
  });
}

/** Every checklist item of the blocks, depth first; a block whose content is not JSON gives none. */
export function checklistItems(blocks: readonly NoteTodoBlockDto[]): ChecklistItem[] {
  const out: ChecklistItem[] = [];
  for (const block of blocks) {
    let parsed: unknown;
    try {
      parsed = JSON.parse(block.content);
    } catch {
      continue;
    }
    if (isObject(parsed)) walk(parsed, [], block, out);
  }
  return out;
}

/** The dated items of `day`: due on it (checked or not) and, when it is today, earlier and still open. */
export function splitItems(items: readonly ChecklistItem[], day: string, today: string): { due: ChecklistItem[]; overdue: ChecklistItem[] } {
  const due: ChecklistItem[] = [];
  const overdue: ChecklistItem[] = [];
  for (const item of items) {
    if (item.date === null) continue;
    if (item.date === day) due.push(item);
    else if (day === today && item.date < day && !item.checked) overdue.push(item);
  }
  return { due, overdue };
}

/**
 * The block with the item at `path` ticked the other way, its other props
 * kept; null when the content is not JSON, a step of the path is gone or the
 * node there is no checklist item.
 */
export function toggledBlock(content: string, path: readonly number[]): Record<string, unknown> | null {
  let root: unknown;
  try {
    root = JSON.parse(content);
  } catch {
    return null;
  }
  if (!isObject(root)) return null;
  let node: Record<string, unknown> = root;
  for (const index of path) {
    const child: unknown = Array.isArray(node.children) ? node.children[index] : undefined;
    if (!isObject(child)) return null;
    node = child;
  }
  if (node.type !== "checkListItem") return null;
  const props = isObject(node.props) ? node.props : {};
  node.props = { ...props, checked: !(props.checked === true) };
  return root;
}
