// A page as it was at a recorded time, rebuilt from its blocks' history
// entries alone, and the block edits that bring the stored page back to it.

import type { HistoryEntryDto, NoteBlockDto } from "../../client/types";

export interface BlockState {
  /** the block's content JSON text */
  content: string;
  plainText: string;
  blockType: string;
  position: number;
}

type Field = keyof BlockState;

/**
 * A block's state at the chosen time with the fields some entry set. The
 * rest are defaults that no entry vouches for: the history read may start
 * after the block's creation, and a block renumbered by an insertion above
 * it has only position updates to go by.
 */
export interface TrackedState {
  state: BlockState;
  set: ReadonlySet<Field>;
}

export interface Reconstruction {
  blocks: Map<string, TrackedState>;
  /** every block uuid that occurs in the history read */
  known: Set<string>;
}

export const EMPTY_CONTENT = "{}";
const DEFAULT_STATE: BlockState = { content: EMPTY_CONTENT, plainText: "", blockType: "paragraph", position: 0 };

function readValue(value: string | null): unknown {
  if (value === null) return undefined;
  try {
    return JSON.parse(value);
  } catch {
    return undefined;
  }
}

function apply(into: { state: BlockState; set: Set<Field> }, entry: HistoryEntryDto): void {
  const value = readValue(entry.value);
  const whole = entry.operation === "create" || entry.field === null || entry.field === "content";
  const put = <K extends Field>(field: K, v: BlockState[K]) => {
    into.state = { ...into.state, [field]: v };
    into.set.add(field);
  };
  if (whole) {
    if (typeof value === "string") {
      put("content", value);
    } else if (value !== null && typeof value === "object" && !Array.isArray(value)) {
      const o = value as Record<string, unknown>;
      if (typeof o.content === "string") put("content", o.content);
      if (typeof o.plain_text === "string") put("plainText", o.plain_text);
      if (typeof o.block_type === "string") put("blockType", o.block_type);
      if (typeof o.position === "number") put("position", o.position);
    }
    return;
  }
  if (entry.field === "plain_text" && typeof value === "string") put("plainText", value);
  else if (entry.field === "block_type" && typeof value === "string") put("blockType", value);
  else if (entry.field === "position" && typeof value === "number") put("position", value);
}

/** The page's blocks at `at` (a recorded time stamp; such texts order as times), from its history entries in any order. */
export function reconstructPageAt(entries: readonly HistoryEntryDto[], at: string): Reconstruction {
  const known = new Set<string>();
  const groups = new Map<string, HistoryEntryDto[]>();
  for (const entry of entries) {
    if (entry.entityType !== "note_block") continue;
    known.add(entry.entityUuid);
    if (entry.opTimestamp > at) continue;
    const group = groups.get(entry.entityUuid);
    if (group) group.push(entry);
    else groups.set(entry.entityUuid, [entry]);
  }
  const blocks = new Map<string, TrackedState>();
  for (const [uuid, group] of groups) {
    group.sort((a, b) => (a.opTimestamp < b.opTimestamp ? -1 : a.opTimestamp > b.opTimestamp ? 1 : a.id - b.id));
    let folded: { state: BlockState; set: Set<Field> } | null = null;
    for (const entry of group) {
      if (entry.operation === "delete") {
        folded = null;
        continue;
      }
      folded ??= { state: DEFAULT_STATE, set: new Set() };
      apply(folded, entry);
    }
    if (folded) blocks.set(uuid, folded);
  }
  return { blocks, known };
}

/** Whether the state carries content an entry recorded, not the empty default. */
const hasContent = (tracked: TrackedState) => tracked.set.has("content") && tracked.state.content !== EMPTY_CONTENT;

function rowState(row: NoteBlockDto): BlockState {
  return { content: row.content, plainText: row.plainText, blockType: row.blockType, position: row.position };
}

/** The state at the chosen time, with the fields no entry set taken from the stored row. */
function merged(tracked: TrackedState, row: NoteBlockDto): BlockState {
  const now = rowState(row);
  const at = tracked.state;
  return {
    // an empty content never replaces what the row holds
    content: hasContent(tracked) ? at.content : now.content,
    plainText: tracked.set.has("plainText") && hasContent(tracked) ? at.plainText : now.plainText,
    blockType: tracked.set.has("blockType") ? at.blockType : now.blockType,
    position: tracked.set.has("position") ? at.position : now.position,
  };
}

export interface ResolvedPage {
  /** the blocks at the chosen time as they can be shown and written */
  blocks: { uuid: string; state: BlockState; current: boolean }[];
  /** current blocks the history never names, and past blocks whose content it never recorded */
  unknown: string[];
}

/** The reconstruction made whole with the stored rows: what the page looked like, as far as it can be told. */
export function resolvePage(current: readonly NoteBlockDto[], rec: Reconstruction): ResolvedPage {
  const blocks: ResolvedPage["blocks"] = [];
  const unknown: string[] = [];
  const rows = new Map(current.map((row) => [row.uuid, row]));
  for (const [uuid, tracked] of rec.blocks) {
    const row = rows.get(uuid);
    if (row) blocks.push({ uuid, state: merged(tracked, row), current: true });
    else if (hasContent(tracked)) blocks.push({ uuid, state: tracked.state, current: false });
    else unknown.push(uuid);
  }
  for (const row of current) if (!rec.blocks.has(row.uuid) && !rec.known.has(row.uuid)) unknown.push(row.uuid);
  return { blocks, unknown };
}

export interface RestorePlan {
  updates: { uuid: string; state: BlockState }[];
  creates: BlockState[];
  deletes: string[];
  unknown: string[];
}

/** The edits that bring the stored blocks back to the reconstruction; blocks it cannot vouch for are left alone. */
export function diffForRestore(current: readonly NoteBlockDto[], rec: Reconstruction): RestorePlan {
  const resolved = resolvePage(current, rec);
  const rows = new Map(current.map((row) => [row.uuid, row]));
  const plan: RestorePlan = { updates: [], creates: [], deletes: [], unknown: resolved.unknown };
  for (const block of resolved.blocks) {
    const row = rows.get(block.uuid);
    if (!row) {
      plan.creates.push(block.state);
      continue;
    }
    const s = block.state;
    if (s.content !== row.content || s.blockType !== row.blockType || s.position !== row.position) plan.updates.push({ uuid: block.uuid, state: s });
  }
  for (const row of current) if (!rec.blocks.has(row.uuid) && rec.known.has(row.uuid)) plan.deletes.push(row.uuid);
  return plan;
}

export const changesNothing = (plan: RestorePlan): boolean => plan.updates.length + plan.creates.length + plan.deletes.length === 0;

/** The plan in words, for the confirmation. */
export function restoreSummary(plan: RestorePlan): string {
  const parts = [
    plan.updates.length > 0 ? `change ${plan.updates.length}` : "",
    plan.creates.length > 0 ? `bring back ${plan.creates.length}` : "",
    plan.deletes.length > 0 ? `remove ${plan.deletes.length}` : "",
  ].filter((p) => p !== "");
  return parts.length === 0 ? "Nothing would change." : `Restore will ${parts.join(", ")} block(s).`;
}
