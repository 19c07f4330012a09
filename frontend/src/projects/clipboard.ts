// Pasting outline lines, and the snapshot a cut keeps so that pasting it
// back (a move) brings the notes, tags and links along with the rows.
import type { ProjectItemDto, ProjectLinkDto } from "../client/types";
import { pastePositions, siblingsOf, STEP } from "./positions";
import { subtreeOf } from "./rows";
import { compareSiblings, outlineToText, type OutlineLine } from "./schedule";

/** One command of a paste, sent in order. */
export type PasteStep =
  | { op: "position"; uuid: string; position: number }
  | ({ op: "add" } & Pick<ProjectItemDto, "uuid" | "parentUuid" | "name" | "startDate" | "endDate" | "isMilestone" | "percentComplete" | "position">)
  | { op: "na"; uuid: string }
  | { op: "notes"; uuid: string; notes: string }
  | { op: "tag"; uuid: string; tagUuid: string }
  | { op: "link"; predUuid: string; succUuid: string; lagDays: number };

/** Where pasted rows go: after `anchorUuid` (null: at the end of the top level), under the anchor's parent. */
export interface PasteTarget {
  items: readonly ProjectItemDto[];
  anchorUuid: string | null;
}

/** A pasted line before it becomes a step: the fields to create and the depth. */
interface NewRow {
  depth: number;
  name: string;
  startDate: string | null;
  endDate: string | null;
  isMilestone: boolean;
  percentComplete: number;
  notApplicable: boolean;
}

/**
 * The steps that create `rows` (in outline order, with depths) after the
 * target's anchor: renumbering first when the gap is too small, then each
 * row under the latest row one level up (the anchor's parent at depth 0).
 * Gives the new uuids in the order of `rows`.
 */
function createRows(rows: readonly NewRow[], target: PasteTarget, newUuid: () => string): { steps: PasteStep[]; uuids: string[] } {
  const anchor = target.anchorUuid === null ? undefined : target.items.find((i) => i.uuid === target.anchorUuid);
  const parentUuid = anchor ? anchor.parentUuid : null;
  const top = rows.filter((r) => r.depth === 0).length;
  const { renumber, positions } = pastePositions(siblingsOf(target.items, parentUuid), anchor ? anchor.uuid : null, top);
  const steps: PasteStep[] = renumber.map((r) => ({ op: "position", ...r }));
  const uuids: string[] = [];
  const latest: string[] = [];
  const childCount = new Map<string, number>();
  let topIndex = 0;
  for (const row of rows) {
    const uuid = newUuid();
    uuids.push(uuid);
    let parent: string | null;
    let position: number;
    if (row.depth === 0) {
      parent = parentUuid;
      position = positions[topIndex++];
    } else {
      parent = latest[row.depth - 1] ?? parentUuid;
      const n = (childCount.get(parent ?? "") ?? 0) + 1;
      childCount.set(parent ?? "", n);
      position = n * STEP;
    }
    latest.length = row.depth;
    latest[row.depth] = uuid;
    const { name, startDate, endDate, isMilestone, percentComplete } = row;
    steps.push({ op: "add", uuid, parentUuid: parent, name, startDate, endDate, isMilestone, percentComplete, position });
    if (row.notApplicable) steps.push({ op: "na", uuid });
  }
  return { steps, uuids };
}

/** The steps that paste outline lines after the target's anchor. */
export function pasteLinesPlan(lines: readonly OutlineLine[], target: PasteTarget, newUuid: () => string): { steps: PasteStep[]; uuids: string[] } {
  const rows = lines.map((l) => ({
    depth: l.depth,
    name: l.name,
    startDate: l.start,
    endDate: l.end,
    isMilestone: l.isMilestone,
    percentComplete: l.percent,
    notApplicable: l.notApplicable,
  }));
  return createRows(rows, target, newUuid);
}

/** What a cut keeps of its subtree besides the text it put on the clipboard. */
export interface CutSnapshot {
  text: string;
  /** the subtree's items in outline order, with their depth below the cut row */
  items: { item: ProjectItemDto; depth: number }[];
  /** (item uuid, tag uuid) of the subtree's tags */
  tags: { uuid: string; tagUuid: string }[];
  /** every link touching the subtree */
  links: ProjectLinkDto[];
}

export interface TagLinkLike {
  entityKind: string;
  entityUuid: string;
  tagUuid: string;
}

/** The snapshot of the subtree of `rootUuid`, taken before it is deleted. */
export function takeSnapshot(
  items: readonly ProjectItemDto[],
  links: readonly ProjectLinkDto[],
  tags: readonly TagLinkLike[],
  rootUuid: string,
): CutSnapshot | null {
  const root = items.find((i) => i.uuid === rootUuid);
  if (!root) return null;
  const inside = subtreeOf(items, rootUuid);
  const byParent = new Map<string, ProjectItemDto[]>();
  for (const i of [...items].sort(compareSiblings)) {
    if (!inside.has(i.uuid) || i.parentUuid === null) continue;
    const list = byParent.get(i.parentUuid);
    if (list) list.push(i);
    else byParent.set(i.parentUuid, [i]);
  }
  const ordered: CutSnapshot["items"] = [];
  const seen = new Set<string>();
  const walk = (item: ProjectItemDto, depth: number) => {
    if (seen.has(item.uuid)) return;
    seen.add(item.uuid);
    ordered.push({ item, depth });
    for (const child of byParent.get(item.uuid) ?? []) walk(child, depth + 1);
  };
  walk(root, 0);
  return {
    text: outlineToText(items, rootUuid),
    items: ordered,
    tags: tags.filter((t) => t.entityKind === "project_item" && inside.has(t.entityUuid)).map((t) => ({ uuid: t.entityUuid, tagUuid: t.tagUuid })),
    links: links.filter((l) => inside.has(l.predUuid) || inside.has(l.succUuid)),
  };
}

/**
 * The steps that recreate a cut subtree after the target's anchor: the rows
 * with their stored fields, then their notes and tags, then the links among
 * them (to the new uuids) and those to items still in the target project.
 */
export function snapshotPastePlan(snapshot: CutSnapshot, target: PasteTarget, newUuid: () => string): { steps: PasteStep[]; uuids: string[] } {
  const rows = snapshot.items.map(({ item, depth }) => ({
    depth,
    name: item.name,
    startDate: item.startDate,
    endDate: item.endDate,
    isMilestone: item.isMilestone,
    percentComplete: item.percentComplete,
    notApplicable: item.notApplicable,
  }));
  const { steps, uuids } = createRows(rows, target, newUuid);
  const renamed = new Map(snapshot.items.map(({ item }, i) => [item.uuid, uuids[i]]));
  for (const { item } of snapshot.items) {
    if (item.notes.trim() !== "") steps.push({ op: "notes", uuid: renamed.get(item.uuid)!, notes: item.notes });
  }
  for (const t of snapshot.tags) steps.push({ op: "tag", uuid: renamed.get(t.uuid)!, tagUuid: t.tagUuid });
  const present = new Set(target.items.map((i) => i.uuid));
  const end = (uuid: string) => renamed.get(uuid) ?? (present.has(uuid) ? uuid : null);
  for (const link of snapshot.links) {
    const predUuid = end(link.predUuid);
    const succUuid = end(link.succUuid);
    if (predUuid !== null && succUuid !== null) steps.push({ op: "link", predUuid, succUuid, lagDays: link.lagDays });
  }
  return { steps, uuids };
}
