import { useCallback } from "react";
import { asList } from "../../client/answerShape";
import type { CalyraClient } from "../../client/client";
import { useLiveQuery } from "../../client/liveQuery";
import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";

const NO_TABLES: NoteDbTableDto[] = [];
const NO_VIEWS: NoteDbViewDto[] = [];

/** A database page's live tables and views; a failed load keeps the previous lists. */
export function useDatabaseLists(client: CalyraClient, pageUuid: string): { tables: NoteDbTableDto[]; views: NoteDbViewDto[] } {
  const fetchTables = useCallback(() => client.listNoteDbTables(pageUuid).then(asList), [client, pageUuid]);
  const fetchViews = useCallback(() => client.listNoteDbViews(pageUuid).then(asList), [client, pageUuid]);
  const tables = useLiveQuery(client, fetchTables, NO_TABLES, "notes/db-tables");
  const views = useLiveQuery(client, fetchViews, NO_VIEWS, "notes/db-views");
  return { tables, views };
}
