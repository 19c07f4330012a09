import { useCallback, useEffect, useMemo, useState } from "react";
import { asList } from "../../client/answerShape";
import type { CalyraClient } from "../../client/client";
import { useLiveQuery } from "../../client/liveQuery";
import type { NoteDbFieldDto, NoteDbTableDto } from "../../client/types";
import { readRowData } from "../databases/configs";
import type { CellPair } from "../databases/values";
import type { FormulaTable } from "./formula";

async function loadTable(client: CalyraClient, table: Pick<NoteDbTableDto, "uuid" | "name">): Promise<TableData> {
  const [fields, rows] = await Promise.all([client.listNoteDbFields(table.uuid).then(asList), client.listNoteDbRows(table.uuid).then(asList)]);
  const pairs: CellPair[] = rows.map((row) => ({ row, cells: readRowData(row.data) }));
  return { uuid: table.uuid, name: table.name, fields, rows: pairs };
}

/** A table with what the widgets read of it. */
export type TableData = FormulaTable & { fields: NoteDbFieldDto[]; rows: CellPair[] };

interface Loaded<T> {
  key: string;
  value: T;
}

/**
 * The fields and rows of the given tables, loaded together and again on
 * every change; null until the answer for exactly these tables has come, so
 * a widget never computes over another table's data.
 */
export function useTablesData(client: CalyraClient, tables: readonly Pick<NoteDbTableDto, "uuid" | "name">[]): TableData[] | null {
  const key = tables.map((t) => `${t.uuid}\u0000${t.name}`).join("\u0001");
  // the tables as of this key, so a new array of the same tables fetches nothing new
  const wanted = useMemo(() => tables, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const fetcher = useCallback(
    async (): Promise<Loaded<TableData[]>> => ({ key, value: await Promise.all(wanted.map((t) => loadTable(client, t))) }),
    [client, key, wanted],
  );
  const loaded = useLiveQuery<Loaded<TableData[]> | null>(client, fetcher, null, "notes/dashboard");
  return loaded && loaded.key === key ? loaded.value : null;
}

const NONE: never[] = [];

/** One widget's table: its fields and rows, or none while not loaded or without a table. */
export function useTableData(client: CalyraClient, tableUuid: string | null): { fields: NoteDbFieldDto[]; rows: CellPair[] } | null {
  const tables = useMemo(() => (tableUuid ? [{ uuid: tableUuid, name: "" }] : NONE), [tableUuid]);
  const data = useTablesData(client, tables);
  return tableUuid && data ? data[0] : null;
}

/**
 * The fields of every table of the page, for the widget dialog's choices:
 * loaded when the dashboard opens and again when the set of tables changes.
 */
export function usePageFields(client: CalyraClient, tables: readonly NoteDbTableDto[]): Map<string, NoteDbFieldDto[]> {
  const key = tables.map((t) => t.uuid).join(",");
  const [fields, setFields] = useState(() => new Map<string, NoteDbFieldDto[]>());
  useEffect(() => {
    let active = true;
    const uuids = key === "" ? [] : key.split(",");
    void Promise.all(uuids.map((uuid) => client.listNoteDbFields(uuid).then(asList, () => null))).then((lists) => {
      if (!active) return;
      setFields((old) => new Map(uuids.map((uuid, i) => [uuid, lists[i] ?? old.get(uuid) ?? []])));
    });
    return () => {
      active = false;
    };
  }, [client, key]);
  return fields;
}
