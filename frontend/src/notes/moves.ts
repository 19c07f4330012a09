// The tree's changes as client calls: creating a page, and the drops that
// re-parent or reorder one. Refusals are told with the window's alert box;
// a failed call shows nothing of its own (the next refetch shows what holds).

import type { CalyraApi } from "../client/api";
import type { NotePageDto, NotePageKind } from "../client/types";
import { planReorder, positionUnder, type DropZone } from "./positions";
import { TEXTS } from "./texts";
import { inVault, subtreeOf } from "./tree";

export type NotesClient = Pick<CalyraApi, "addNotePage" | "setNotePageParent" | "setNotePagePosition">;

export interface MoveContext {
  client: NotesClient;
  pages: readonly NotePageDto[];
  vaultOf: ReadonlyMap<string, string>;
  alert: (text: string) => unknown;
}

/** Makes an untitled page of `kind` under `parent` and answers its uuid; null when refused or failed. */
export async function createPage(ctx: MoveContext, parent: string | null, kind: NotePageKind): Promise<string | null> {
  if (kind === "database" && inVault(ctx.pages, parent, ctx.vaultOf)) {
    await ctx.alert(TEXTS.databaseInVault);
    return null;
  }
  try {
    return await ctx.client.addNotePage(parent, "", kind, null);
  } catch {
    return null;
  }
}

/** Whether `target` may take a drop of `dragged`: never itself or a page of its own subtree. */
export function acceptsDrop(pages: readonly NotePageDto[], dragged: string, target: string): boolean {
  return !subtreeOf(pages, dragged).has(target);
}

/** Moving a subtree with a database into a vault is refused. */
function refusedIntoVault(ctx: MoveContext, moved: string, parent: string | null): boolean {
  if (!inVault(ctx.pages, parent, ctx.vaultOf)) return false;
  const kinds = new Map(ctx.pages.map((p) => [p.uuid, p.kind] as const));
  return [...subtreeOf(ctx.pages, moved)].some((u) => kinds.get(u) === "database");
}

/** Drops `moved` on `target` in `zone`: into re-parents, before/after reorders beside it. */
export async function dropPage(ctx: MoveContext, moved: string, target: string, zone: DropZone): Promise<void> {
  if (!acceptsDrop(ctx.pages, moved, target)) return;
  try {
    if (zone === "into") {
      if (refusedIntoVault(ctx, moved, target)) {
        await ctx.alert(TEXTS.databaseMoveIntoVault);
        return;
      }
      const position = positionUnder(ctx.pages, moved, target);
      await ctx.client.setNotePageParent(moved, target);
      await ctx.client.setNotePagePosition(moved, position);
      return;
    }
    const plan = planReorder(ctx.pages, moved, target, zone);
    if (!plan) return;
    if (plan.parent !== undefined) {
      if (refusedIntoVault(ctx, moved, plan.parent)) {
        await ctx.alert(TEXTS.databaseMoveIntoVault);
        return;
      }
      await ctx.client.setNotePageParent(moved, plan.parent);
    }
    // one call after the other, so the positions arrive in order
    for (const write of plan.writes) await ctx.client.setNotePagePosition(write.uuid, write.position);
  } catch {
    // shown by the next refetch
  }
}
