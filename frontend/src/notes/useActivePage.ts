import { useCallback, useState } from "react";
import type { NotePageDto } from "../client/types";
import { readLocal, removeLocal, writeLocal } from "../services/storage";

/**
 * The shown page: the one stored under `storageKey` when it is listed, else
 * the first page, else none. Opening stores the uuid (none removes the key).
 */
export function useActivePage(
  pages: readonly NotePageDto[],
  storageKey: string,
): [NotePageDto | null, (uuid: string | null) => void] {
  const [stored, setStored] = useState(() => ({ key: storageKey, uuid: readLocal(storageKey) }));
  let uuid = stored.uuid;
  if (stored.key !== storageKey) {
    // a pane that changed places reads the key of its new place
    uuid = readLocal(storageKey);
    setStored({ key: storageKey, uuid });
  }
  const open = useCallback(
    (next: string | null) => {
      setStored({ key: storageKey, uuid: next });
      if (next) writeLocal(storageKey, next);
      else removeLocal(storageKey);
    },
    [storageKey],
  );
  const active = pages.find((p) => p.uuid === uuid) ?? pages[0] ?? null;
  return [active, open];
}
