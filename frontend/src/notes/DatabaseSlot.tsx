import { useEffect, useRef, useState } from "react";
import { getClient } from "../client/getClient";
import type { NotePageDto } from "../client/types";
import { DatabaseView } from "./databases/DatabaseView";
import { onAnnouncedSelection } from "./databases/sidebarEntries";
import type { DbSelection } from "./storedState";

/**
 * Where a database page's view lives, given the stored table or view and
 * the way to store a new choice without reopening the page. A table or view
 * chosen in the sidebar while the page is open is taken here too.
 */
export function DatabaseSlot({
  page,
  selection,
  onSelect,
}: {
  page: NotePageDto;
  selection: DbSelection | null;
  onSelect: (selection: DbSelection | null) => void;
}) {
  const select = useRef(onSelect);
  select.current = onSelect;
  // a choice in the sidebar starts the view afresh: panel and dialogs closed
  const [opened, setOpened] = useState(0);
  useEffect(
    () =>
      onAnnouncedSelection((pageUuid, chosen) => {
        if (pageUuid !== page.uuid) return;
        select.current(chosen);
        setOpened((n) => n + 1);
      }),
    [page.uuid],
  );
  return <DatabaseView key={opened} client={getClient()} page={page} selection={selection} onSelect={onSelect} />;
}
