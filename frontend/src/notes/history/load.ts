// Reading what a point in time needs, and writing a restore, through the client.

import type { CalyraClient } from "../../client/client";
import type { HistoryEntryDto, NoteBlockDto } from "../../client/types";
import { diffForRestore, type Reconstruction } from "./reconstruct";

export const HISTORY_PAGE = 500;
/** 20,000 entries: enough for any page's recent past, bounded for the oldest ones */
export const HISTORY_PAGES = 40;

type HistoryReader = Pick<CalyraClient, "getEntityHistory">;
type BlockWriter = Pick<CalyraClient, "listNoteBlocks" | "updateNoteBlock" | "addNoteBlock" | "deleteNoteBlock">;

/** The page's history, newest first, page after page until a short one or the cap. */
export async function readPageHistory(client: HistoryReader, pageUuid: string): Promise<HistoryEntryDto[]> {
  const all: HistoryEntryDto[] = [];
  let beforeId: number | null = null;
  for (let n = 0; n < HISTORY_PAGES; n++) {
    const page: unknown = await client.getEntityHistory(pageUuid, { beforeId, limit: HISTORY_PAGE });
    if (!Array.isArray(page)) throw new Error("history answer is no list");
    all.push(...(page as HistoryEntryDto[]));
    if (page.length < HISTORY_PAGE) break;
    beforeId = (page as HistoryEntryDto[])[page.length - 1].id;
  }
  return all;
}

export async function readBlocks(client: Pick<CalyraClient, "listNoteBlocks">, pageUuid: string): Promise<NoteBlockDto[]> {
  const rows: unknown = await client.listNoteBlocks(pageUuid);
  if (!Array.isArray(rows)) throw new Error("block answer is no list");
  return rows as NoteBlockDto[];
}

/**
 * Brings the page back to the reconstruction, planned afresh against the
 * blocks stored now, one call after the other so that a failure stops the
 * rest. Rejects on the first failed call; what went out before stays.
 */
export async function restorePage(client: BlockWriter, pageUuid: string, rec: Reconstruction): Promise<void> {
  const plan = diffForRestore(await readBlocks(client, pageUuid), rec);
  for (const { uuid, state } of plan.updates) await client.updateNoteBlock(uuid, state.content, state.plainText, state.blockType, state.position);
  for (const state of plan.creates) await client.addNoteBlock(crypto.randomUUID(), pageUuid, state.blockType, state.content, state.plainText, state.position);
  for (const uuid of plan.deletes) await client.deleteNoteBlock(uuid);
}
