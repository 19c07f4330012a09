import { useCallback, useEffect, useState } from "react";
import type { ReadingListDto } from "../client/types";
import { readLocal, removeLocal, writeLocal } from "../services/storage";
import type { Intent } from "../shell/kit/intents";
import { useIntent } from "../shell/kit/useIntent";
import { REVEAL_INTENT } from "./texts";

/**
 * The list shown in the pane, kept under `storageKey`: the stored one, else
 * the first list. A reveal intent names a list by id; it waits until the
 * lists hold that id (through refetches), then makes it the shown one.
 */
export function useActiveList(
  lists: readonly ReadingListDto[],
  storageKey: string,
): [ReadingListDto | null, (list: ReadingListDto | null) => void] {
  const [stored, setStored] = useState(() => ({ key: storageKey, uuid: readLocal(storageKey) }));
  const [pendingId, setPendingId] = useState<number | null>(null);
  // A pane that changes places reads the key of its new place.
  let uuid = stored.uuid;
  if (stored.key !== storageKey) {
    uuid = readLocal(storageKey);
    setStored({ key: storageKey, uuid });
  }
  const select = useCallback(
    (list: ReadingListDto | null) => {
      setStored({ key: storageKey, uuid: list?.uuid ?? null });
      if (list) writeLocal(storageKey, list.uuid);
      else removeLocal(storageKey);
    },
    [storageKey],
  );

  useIntent([REVEAL_INTENT], (intent: Intent) => {
    if (typeof intent.listId === "number") setPendingId(intent.listId);
  });
  useEffect(() => {
    if (pendingId === null) return;
    const target = lists.find((l) => l.id === pendingId);
    if (!target) return;
    setPendingId(null);
    select(target);
  }, [lists, pendingId, select]);

  const active = lists.find((l) => l.uuid === uuid) ?? lists[0] ?? null;
  return [active, select];
}
