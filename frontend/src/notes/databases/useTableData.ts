import { useCallback, useMemo, useReducer, useRef } from "react";
import { asList } from "../../client/answerShape";
import type { CalyraClient } from "../../client/client";
import { useLiveQuery, type ExtraTrigger } from "../../client/liveQuery";
import type { NoteDbFieldDto, NoteDbRowDto } from "../../client/types";
import { readRowData } from "./configs";
import { RowWrites } from "./rowWrites";

const NO_FIELDS: NoteDbFieldDto[] = [];
const NO_ROWS: NoteDbRowDto[] = [];

/**
 * A table's live fields and rows, with the queue its cell commits go
 * through. After a row's last write the rows are fetched once more, so the
 * local copy of that row gives way to stored data that holds every commit.
 */
export function useTableData(client: CalyraClient, tableUuid: string) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const refetch = useRef<(() => void) | null>(null);
  const writes = useMemo(
    () =>
      new RowWrites(
        (uuid, data) => client.updateNoteDbRow(uuid, { data }),
        redraw,
        () => refetch.current?.(),
      ),
    [client, tableUuid], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const trigger = useCallback<ExtraTrigger>((run) => {
    refetch.current = run;
    return () => {
      if (refetch.current === run) refetch.current = null;
    };
  }, []);
  const fetchFields = useCallback(() => client.listNoteDbFields(tableUuid).then(asList), [client, tableUuid]);
  const fetchRows = useCallback(() => {
    const mark = writes.fetchStarted();
    return client
      .listNoteDbRows(tableUuid)
      .then(asList)
      .then((rows) => {
        writes.fetched(mark, (uuid) => {
          const row = rows.find((r) => r.uuid === uuid);
          return row ? readRowData(row.data) : undefined;
        });
        return rows;
      });
  }, [client, tableUuid, writes]);
  const fields = useLiveQuery(client, fetchFields, NO_FIELDS, "notes/db-fields");
  const rows = useLiveQuery(client, fetchRows, NO_ROWS, "notes/db-rows", trigger);
  return { fields, rows, writes };
}
