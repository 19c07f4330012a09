// The day's note: a page titled with the date inside a top-level "Daily
// Notes" folder. Both carry name-based uuids so that every device of the
// account arrives at the same two pages.

import type { NotePageDto } from "../client/types";
import { uuidV5 } from "../services/uuidV5";

const NAMESPACE = "3f0c9a2e-7b1d-4b8f-9c6a-2d5e8f1a4b7c";
export const FOLDER_TITLE = "Daily Notes";

export interface DayNoteIds {
  folder: string;
  page: string;
}

/** The derived uuids of the folder and of `day`'s page for the account `userId`. */
export async function dayNoteIds(userId: string, day: string): Promise<DayNoteIds> {
  const [folder, page] = await Promise.all([uuidV5(NAMESPACE, `${userId}|daily-notes-folder`), uuidV5(NAMESPACE, `${userId}|daily-note|${day}`)]);
  return { folder, page };
}

const byUuid = (a: NotePageDto, b: NotePageDto) => (a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0);

/** The one with the derived uuid, else the smallest uuid. */
function pick(candidates: NotePageDto[], derived: string | undefined): NotePageDto | null {
  candidates.sort(byUuid);
  return candidates.find((p) => p.uuid === derived) ?? candidates[0] ?? null;
}

/**
 * The "Daily Notes" folder and `day`'s page among the pages (ids null: no
 * account, so no derived uuids). The page may sit in any of the folders.
 */
export function findDayNote(pages: readonly NotePageDto[], day: string, ids: DayNoteIds | null): { folder: NotePageDto | null; page: NotePageDto | null } {
  const folders = pages.filter((p) => p.parentUuid === null && p.title.trim() === FOLDER_TITLE);
  const inFolder = new Set(folders.map((f) => f.uuid));
  const candidates = pages.filter((p) => p.kind === "page" && p.parentUuid !== null && inFolder.has(p.parentUuid) && p.title.trim() === day);
  return { folder: pick(folders, ids?.folder), page: pick(candidates, ids?.page) };
}
