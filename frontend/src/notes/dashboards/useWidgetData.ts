import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import { asList } from "../../client/answerShape";
import type { CalyraClient } from "../../client/client";
import { useLiveQuery } from "../../client/liveQuery";
import { reportClientError } from "../../client/report";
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

type Wanted = Pick<NoteDbTableDto, "uuid" | "name">;

const SOURCE = "notes/dashboard";
const NONE: ReadonlyMap<string, TableData> = new Map();
const DashboardTables = createContext<ReadonlyMap<string, TableData>>(NONE);

/** Hands the dashboard's reads to its widgets. */
export const DashboardTablesProvider = DashboardTables.Provider;

/**
 * The fields and rows of the given tables, read once each on showing and on
 * every change notification, for all the dashboard's widgets at once. A
 * table whose read failed keeps what was shown of it (the failure is
 * reported), so one table cannot hold back the others.
 */
export function useDashboardTables(client: CalyraClient, tables: readonly Wanted[]): ReadonlyMap<string, TableData> {
  const key = tables.map((t) => `${t.uuid}\u0000${t.name}`).join("\u0001");
  // the tables as of this key, so a new array of the same tables fetches nothing new
  const wanted = useMemo(() => tables, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const shown = useRef(NONE);
  const fetcher = useCallback(async (): Promise<ReadonlyMap<string, TableData>> => {
    const read = await Promise.all(
      wanted.map((t) =>
        loadTable(client, t).catch((error: unknown) => {
          reportClientError(error, { source: SOURCE });
          return shown.current.get(t.uuid) ?? null;
        }),
      ),
    );
    return new Map(read.filter((t) => t !== null).map((t) => [t.uuid, t]));
  }, [client, wanted]);
  const value = useLiveQuery(client, fetcher, NONE, SOURCE);
  shown.current = value;
  return value;
}

/** The given tables as the dashboard read them; null until each was read under its present name. */
export function useTablesData(tables: readonly Wanted[]): TableData[] | null {
  const read = useContext(DashboardTables);
  const found: TableData[] = [];
  for (const t of tables) {
    const data = read.get(t.uuid);
    if (!data || data.name !== t.name) return null;
    found.push(data);
  }
  return found;
}

/** One widget's table as the dashboard read it; none while not read or without a table. */
export function useTableData(tableUuid: string | null): TableData | null {
  const read = useContext(DashboardTables);
  return (tableUuid && read.get(tableUuid)) || null;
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
