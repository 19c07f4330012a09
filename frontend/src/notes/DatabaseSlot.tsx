import type { NotePageDto } from "../client/types";
import type { DbSelection } from "./storedState";

/**
 * Where a database page's view lives, given the stored table or view and
 * the way to store a new choice without reopening the page.
 */
export function DatabaseSlot({
  page,
  selection,
}: {
  page: NotePageDto;
  selection: DbSelection | null;
  onSelect: (selection: DbSelection | null) => void;
}) {
  return <div data-database-slot={page.uuid} data-selection={selection ? `${selection.kind}:${selection.uuid}` : undefined} />;
}
