import { useCallback, useRef, useState } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import { asList } from "../client/answerShape";
import type { NotePageDto } from "../client/types";
import { dayNoteIds, findDayNote, FOLDER_TITLE, type DayNoteIds } from "./dayNote";

export type DayNoteStatus = { kind: "loading" } | { kind: "absent" } | { kind: "ready"; pageUuid: string };

interface Lookup {
  day: string;
  ids: DayNoteIds | null;
  folder: NotePageDto | null;
  page: NotePageDto | null;
}

async function lookUp(client: CalyraClient, day: string): Promise<Lookup> {
  const [pages, account] = await Promise.all([client.listNotePages().then(asList), client.currentAuth()]);
  const ids = account ? await dayNoteIds(String(account.userId), day) : null;
  return { day, ids, ...findDayNote(pages, day, ids) };
}

const NOT_YET: Lookup | null = null;

/**
 * The day note of `day`: loading until the first look for the day answers,
 * then ready or absent; looked for again after every change, and once ready
 * it stays ready for that day. `create` makes the folder when it is missing
 * and the page, one creation at a time; a failure leaves it absent.
 */
export function useDayNote(client: CalyraClient, day: string): { status: DayNoteStatus; create: () => Promise<void> } {
  const fetcher = useCallback(() => lookUp(client, day), [client, day]);
  const found = useLiveQuery<Lookup | null>(client, fetcher, NOT_YET, "agenda/day-note");
  const [made, setMade] = useState<{ day: string; pageUuid: string } | null>(null);
  const busy = useRef(false);

  let status: DayNoteStatus = { kind: "loading" };
  if (made?.day === day) status = { kind: "ready", pageUuid: made.pageUuid };
  else if (found?.day === day) status = found.page ? { kind: "ready", pageUuid: found.page.uuid } : { kind: "absent" };
  if (status.kind === "ready" && made?.day !== day) setMade({ day, pageUuid: status.pageUuid });

  const create = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      const now = await lookUp(client, day);
      let pageUuid = now.page?.uuid;
      if (!pageUuid) {
        const folderUuid = now.folder?.uuid ?? (await client.addNotePage(null, FOLDER_TITLE, "folder", now.ids?.folder ?? null));
        pageUuid = await client.addNotePage(folderUuid, day, "page", now.ids?.page ?? null);
      }
      setMade({ day, pageUuid });
    } catch {
      // left absent: the same button tries again
    } finally {
      busy.current = false;
    }
  }, [client, day]);

  return { status, create };
}
