// The outline's changes, each one user action sent as its commands in turn
// (each awaited). Failures are swallowed: the refetch after every change
// shows what was stored.
import type { CalyraClient } from "../client/client";
import type { EntityTagDto, ProjectDetailDto, ProjectItemDto } from "../client/types";
import { confirmBox } from "../services/dialogs";
import { dateChange, percentChange, predecessorPlan, type Column } from "./cells";
import { pasteLinesPlan, snapshotPastePlan, takeSnapshot, type CutSnapshot, type PasteStep } from "./clipboard";
import { positionAfter, positionBefore, siblingsOf, type PositionPlan } from "./positions";
import { subtreeOf } from "./rows";
import { outlineToText, parseOutlineText, todayText, type Schedule } from "./schedule";
import { TEXTS } from "./texts";

export type DropZone = "before" | "into" | "after";

/** What the actions read at the moment they run. */
export interface OutlineState {
  projectId: number;
  detail: ProjectDetailDto;
  schedule: Schedule;
  tags: readonly EntityTagDto[];
}

/** A random version-4 uuid; made from random bytes where `randomUUID` is not offered. */
export function newUuid(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

// The last cut of this page, kept past leaving the module so that a paste
// elsewhere can bring its notes, tags and links back.
let lastCut: CutSnapshot | null = null;

export const cutSnapshot = (): CutSnapshot | null => lastCut;
export function forgetCutForTests(): void {
  lastCut = null;
}

const quiet = async (call: Promise<unknown>) => {
  try {
    await call;
  } catch {
    // the refetch shows the stored state
  }
};

export function outlineActions(client: CalyraClient, read: () => OutlineState) {
  const item = (uuid: string): ProjectItemDto | undefined => read().detail.items.find((i) => i.uuid === uuid);

  async function place(plan: PositionPlan): Promise<number> {
    for (const r of plan.renumber) await quiet(client.setProjectItemPosition(r.uuid, r.position));
    return plan.position;
  }

  async function runSteps(steps: readonly PasteStep[], projectId: number): Promise<void> {
    for (const s of steps) {
      switch (s.op) {
        case "position":
          await quiet(client.setProjectItemPosition(s.uuid, s.position));
          break;
        case "add": {
          const { op: _, ...fields } = s;
          await quiet(client.addProjectItem({ projectId, ...fields }));
          break;
        }
        case "na":
          await quiet(client.setProjectItemNa(s.uuid, true, null));
          break;
        case "notes":
          await quiet(client.setProjectItemNotes(s.uuid, s.notes));
          break;
        case "tag":
          await quiet(client.addEntityTag("project_item", s.uuid, s.tagUuid));
          break;
        case "link":
          await quiet(client.addProjectLink(s.predUuid, s.succUuid, s.lagDays));
          break;
      }
    }
  }

  /** Moves `uuid` under `parentUuid` at a position worked out among the other children. */
  async function moveTo(uuid: string, parentUuid: string | null, where: (siblings: ProjectItemDto[]) => PositionPlan) {
    const siblings = siblingsOf(read().detail.items, parentUuid, uuid);
    const position = await place(where(siblings));
    await quiet(client.moveProjectItem(uuid, parentUuid, position));
  }

  return {
    /** A new empty row below (or above) `rowUuid`, or at the end of the top level; gives its uuid. */
    async insert(rowUuid: string | null, where: "below" | "above" = "below"): Promise<string> {
      const { projectId, detail } = read();
      const row = rowUuid === null ? undefined : item(rowUuid);
      const parentUuid = row?.parentUuid ?? null;
      const siblings = siblingsOf(detail.items, parentUuid);
      const plan = where === "above" && row ? positionBefore(siblings, row.uuid) : positionAfter(siblings, row?.uuid ?? null);
      const position = await place(plan);
      const uuid = newUuid();
      await quiet(client.addProjectItem({ uuid, projectId, parentUuid, name: "", startDate: null, endDate: null, isMilestone: false, percentComplete: 0, position }));
      return uuid;
    },

    /** Makes the row the last child of its previous sibling; nothing for a first child. */
    async indent(uuid: string): Promise<void> {
      const row = item(uuid);
      if (!row) return;
      const siblings = siblingsOf(read().detail.items, row.parentUuid);
      const at = siblings.findIndex((s) => s.uuid === uuid);
      if (at <= 0) return;
      const newParent = siblings[at - 1].uuid;
      await moveTo(uuid, newParent, (kids) => positionAfter(kids, null));
    },

    /** Moves the row to its grandparent, right after its former parent; nothing at the top level. */
    async dedent(uuid: string): Promise<void> {
      const row = item(uuid);
      const parent = row?.parentUuid ? item(row.parentUuid) : undefined;
      if (!row || !parent) return;
      await moveTo(uuid, parent.parentUuid, (sibs) => positionAfter(sibs, parent.uuid));
    },

    /** Deletes the row, asking first when it has children; answers whether it was deleted. */
    async remove(uuid: string): Promise<boolean> {
      const row = item(uuid);
      if (!row) return false;
      if (read().schedule.get(uuid)?.hasChildren && !(await confirmBox(TEXTS.deleteSubtree(row.name)))) return false;
      await quiet(client.deleteProjectItem(uuid));
      return true;
    },

    async toggleNa(uuid: string): Promise<void> {
      const row = item(uuid);
      if (row) await quiet(client.setProjectItemNa(uuid, !row.notApplicable, null));
    },

    /** Commits a cell's typed text. */
    async commit(uuid: string, column: Column, text: string): Promise<void> {
      const { detail, schedule } = read();
      const row = item(uuid);
      if (!row) return;
      const t = text.trim();
      if (column === "name") {
        if (t !== row.name) await quiet(client.setProjectItemName(uuid, t));
      } else if (column === "percent") {
        const change = percentChange(t, row);
        if (change?.kind === "na") await quiet(client.setProjectItemNa(uuid, true, null));
        else if (change?.kind === "clear-na") await quiet(client.setProjectItemNa(uuid, false, change.percent));
        else if (change?.kind === "percent") await quiet(client.setProjectItemPercent(uuid, change.percent));
      } else if (column === "preds") {
        const plan = predecessorPlan(t, uuid, detail.links, schedule);
        for (const link of plan.remove) await quiet(client.deleteProjectLink(link));
        for (const l of plan.lags) await quiet(client.setProjectLinkLag(l.uuid, l.lagDays));
        for (const a of plan.add) await quiet(client.addProjectLink(a.predUuid, uuid, a.lagDays));
      } else {
        const next = dateChange(column, t, row, todayText());
        if (next) await quiet(client.setProjectItemDates(uuid, next.start, next.end, next.isMilestone));
      }
    },

    /** The outline text of a row's subtree. */
    copyText(uuid: string): string {
      return outlineToText(read().detail.items, uuid);
    },

    /** Keeps the subtree's snapshot, deletes it without asking and gives its text. */
    async cut(uuid: string): Promise<string> {
      const { detail, tags } = read();
      const snapshot = takeSnapshot(detail.items, detail.links, tags, uuid);
      if (!snapshot) return "";
      lastCut = snapshot;
      await quiet(client.deleteProjectItem(uuid));
      return snapshot.text;
    },

    /**
     * Pastes `text` after `anchorUuid` (null: at the end of the top level):
     * the last cut when the text is its text, else the outline lines. Gives
     * the first new row's uuid, or null when the text held no lines.
     */
    async paste(text: string, anchorUuid: string | null): Promise<string | null> {
      const { projectId, detail } = read();
      const target = { items: detail.items, anchorUuid: anchorUuid !== null && item(anchorUuid) ? anchorUuid : null };
      const plan =
        lastCut && text === lastCut.text
          ? snapshotPastePlan(lastCut, target, newUuid)
          : pasteLinesPlan(parseOutlineText(text), target, newUuid);
      if (plan.uuids.length === 0) return null;
      await runSteps(plan.steps, projectId);
      return plan.uuids[0];
    },

    /** Whether `dragUuid` may be dropped on `targetUuid`: never into its own subtree. */
    canDrop(dragUuid: string, targetUuid: string): boolean {
      return !subtreeOf(read().detail.items, dragUuid).has(targetUuid);
    },

    async drop(dragUuid: string, targetUuid: string, zone: DropZone): Promise<void> {
      const target = item(targetUuid);
      if (!target || !item(dragUuid) || subtreeOf(read().detail.items, dragUuid).has(targetUuid)) return;
      if (zone === "into") await moveTo(dragUuid, target.uuid, (kids) => positionAfter(kids, null));
      else if (zone === "before") await moveTo(dragUuid, target.parentUuid, (sibs) => positionBefore(sibs, target.uuid));
      else await moveTo(dragUuid, target.parentUuid, (sibs) => positionAfter(sibs, target.uuid));
    },
  };
}

export type OutlineActions = ReturnType<typeof outlineActions>;
