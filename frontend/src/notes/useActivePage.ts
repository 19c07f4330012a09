import { useCallback, useRef, useState } from "react";
import type { NotePageDto } from "../client/types";
import { readLocal, removeLocal, writeLocal } from "../services/storage";

/**
 * The shown page: the one stored under `storageKey` when it is listed, else
 * the first page, else none. Opening stores the uuid (none removes the key).
 * A page opened before the list holds it (one just created) keeps the page
 * shown until the next list arrives, instead of flashing the first page.
 */
export function useActivePage(
  pages: readonly NotePageDto[],
  storageKey: string,
): [NotePageDto | null, (uuid: string | null) => void] {
  const [stored, setStored] = useState(() => ({ key: storageKey, uuid: readLocal(storageKey) }));
  const awaiting = useRef<{ uuid: string; pages: readonly NotePageDto[] } | null>(null);
  const lastShown = useRef<NotePageDto | null>(null);
  const pagesNow = useRef(pages);
  pagesNow.current = pages;
  let uuid = stored.uuid;
  if (stored.key !== storageKey) {
    // a pane that changed places reads the key of its new place
    uuid = readLocal(storageKey);
    setStored({ key: storageKey, uuid });
  }
  const open = useCallback(
    (next: string | null) => {
      setStored({ key: storageKey, uuid: next });
      awaiting.current = next ? { uuid: next, pages: pagesNow.current } : null;
      if (next) writeLocal(storageKey, next);
      else removeLocal(storageKey);
    },
    [storageKey],
  );
  let active = pages.find((p) => p.uuid === uuid) ?? null;
  if (active || awaiting.current?.pages !== pages) awaiting.current = null;
  if (!active) active = awaiting.current ? lastShown.current : (pages[0] ?? null);
  lastShown.current = active;
  return [active, open];
}
