import type { NotePageDto } from "../../client/types";
import { pageTitle } from "../texts";

/** The pages a block can move to: plain pages but the current one, its siblings first, filtered by title. */
export function moveTargets(pages: readonly NotePageDto[], currentUuid: string, query: string): NotePageDto[] {
  const current = pages.find((p) => p.uuid === currentUuid);
  const parent = current ? current.parentUuid : null;
  const q = query.trim().toLowerCase();
  const candidates = pages.filter((p) => p.kind === "page" && p.uuid !== currentUuid && pageTitle(p.title).toLowerCase().includes(q));
  return [...candidates.filter((p) => p.parentUuid === parent), ...candidates.filter((p) => p.parentUuid !== parent)];
}
