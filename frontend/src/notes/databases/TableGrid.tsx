import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { Plus, Trash2 } from "lucide-react";
import { useCallback, useMemo, useRef, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { NoteDbFieldDto, NoteDbTableDto } from "../../client/types";
import { confirmBox } from "../../services/dialogs";
import { readRowData, type SortKey } from "./configs";
import { CellEditor } from "./CellEditor";
import { ColumnDialog, type ColumnValues } from "./ColumnDialog";
import { buttonClass, primaryClass } from "./DbDialog";
import { DB_TEXTS, columnName, tableName } from "./texts";
import { useTableData } from "./useTableData";
import { sortRows, type CellPair } from "./values";

// a change call that fails shows nothing of its own: the next refetch shows what holds
const quiet = (call: Promise<unknown>) => void call.catch(() => {});

/** The view's columns in its order (unknown ones skipped), or every field when none is left. */
export function shownColumns(fields: readonly NoteDbFieldDto[], columns: readonly string[] | null): NoteDbFieldDto[] {
  if (!columns) return [...fields];
  const byUuid = new Map(fields.map((f) => [f.uuid, f] as const));
  const picked = columns.flatMap((uuid) => byUuid.get(uuid) ?? []);
  return picked.length > 0 ? picked : [...fields];
}

const rightAligned = (field: NoteDbFieldDto) => field.fieldType === "number" || field.fieldType === "currency";

const ROW_HEIGHT = 34;
const OVERSCAN = 12;

/** One table as a grid of typed cells, with its columns' dialogs, new rows and row deletion. */
export function TableGrid({
  client,
  table,
  columns = null,
  sort = [],
}: {
  client: CalyraClient;
  table: NoteDbTableDto;
  columns?: readonly string[] | null;
  sort?: readonly SortKey[];
}) {
  const { fields, rows, writes } = useTableData(client, table.uuid);
  const [dialog, setDialog] = useState<{ field: NoteDbFieldDto | null } | null>(null);
  const shown = useMemo(() => shownColumns(fields, columns), [fields, columns]);
  const pairs = sortRows<CellPair>(
    rows.map((row) => ({ row, cells: writes.dataOf(row.uuid, readRowData(row.data)) })),
    sort,
  );

  // long tables draw only the rows in sight; the row being edited stays drawn
  // while scrolled away, so its cell keeps what is typed and commits on leaving
  const scroller = useRef<HTMLDivElement>(null);
  const focusedRow = useRef<string | null>(null);
  const order = useRef(new Map<string, number>());
  order.current = new Map(pairs.map((p, i) => [p.row.uuid, i] as const));
  const rangeExtractor = useCallback((range: Range) => {
    const indexes = defaultRangeExtractor(range);
    const kept = focusedRow.current === null ? undefined : order.current.get(focusedRow.current);
    return kept !== undefined && !indexes.includes(kept) ? [...indexes, kept].sort((a, b) => a - b) : indexes;
  }, []);
  const virtualizer = useVirtualizer({
    count: pairs.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
    rangeExtractor,
    initialRect: { width: 1280, height: 800 },
  });
  const drawn = virtualizer.getVirtualItems();
  // the rows not drawn keep their room, between drawn ones too (the kept row may lie far off)
  const gapBefore = drawn.map((item, i) => item.start - (i === 0 ? 0 : drawn[i - 1].end));
  const after = drawn.length > 0 ? virtualizer.getTotalSize() - drawn[drawn.length - 1].end : 0;
  const spacer = (key: string, height: number) =>
    height > 0 && (
      <tr key={key} aria-hidden>
        <td colSpan={shown.length + 1} className="p-0" style={{ height }} />
      </tr>
    );

  const saveColumn = (values: ColumnValues) => {
    const field = dialog?.field;
    setDialog(null);
    if (field) quiet(client.updateNoteDbField(field.uuid, values));
    else quiet(client.addNoteDbField(table.uuid, values.name, values.fieldType, values.config));
  };
  const deleteColumn = async (field: NoteDbFieldDto) => {
    if (!(await confirmBox(DB_TEXTS.deleteColumnQuestion(columnName(field.name))))) return;
    setDialog(null);
    quiet(client.deleteNoteDbField(field.uuid));
  };

  const columnDialog = dialog && (
    <ColumnDialog
      key={dialog.field?.uuid ?? "new"}
      field={dialog.field}
      onSubmit={saveColumn}
      onDelete={() => dialog.field && void deleteColumn(dialog.field)}
      onClose={() => setDialog(null)}
    />
  );

  if (fields.length === 0) {
    return (
      <div className="flex justify-center py-12">
        <button type="button" className={primaryClass} onClick={() => setDialog({ field: null })}>
          {DB_TEXTS.addFirstColumn}
        </button>
        {columnDialog}
      </div>
    );
  }

  return (
    <div className="space-y-2">
      <div ref={scroller} className="max-h-[70vh] overflow-auto rounded-lg border">
        <table aria-label={tableName(table.name)} className="w-full border-collapse text-sm">
          <thead className="sticky top-0 z-10 bg-muted">
            <tr>
              {shown.map((field) => (
                <th key={field.uuid} scope="col" className="min-w-36 border-b border-r p-0 font-medium">
                  <button
                    type="button"
                    title={DB_TEXTS.editColumn}
                    data-field-uuid={field.uuid}
                    className={`block w-full truncate px-2 py-1.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring ${
                      rightAligned(field) ? "text-right" : "text-left"
                    }`}
                    onClick={() => setDialog({ field })}
                  >
                    {columnName(field.name)}
                  </button>
                </th>
              ))}
              <th scope="col" className="w-px border-b p-0">
                <button
                  type="button"
                  title={DB_TEXTS.addColumn}
                  aria-label={DB_TEXTS.addColumn}
                  className="flex w-full items-center justify-center gap-1 px-2 py-1.5 text-muted-foreground whitespace-nowrap hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring"
                  onClick={() => setDialog({ field: null })}
                >
                  <Plus aria-hidden className="size-4" />
                  <span className="max-sm:sr-only">{DB_TEXTS.addColumn}</span>
                </button>
              </th>
            </tr>
          </thead>
          <tbody>
            {drawn.map(({ index }, i) => {
              const { row, cells } = pairs[index];
              return [
                spacer(`gap:${row.uuid}`, gapBefore[i]),
                <tr
                  key={row.uuid}
                  ref={virtualizer.measureElement}
                  data-index={index}
                  data-row-uuid={row.uuid}
                  className="group hover:bg-accent/40"
                  onFocus={() => {
                    focusedRow.current = row.uuid;
                  }}
                  onBlur={(e) => {
                    if (!e.currentTarget.contains(e.relatedTarget as Node | null)) focusedRow.current = null;
                  }}
                >
                  {shown.map((field) => (
                    <td key={field.uuid} className="border-b border-r p-0 align-middle">
                      <CellEditor
                        field={field}
                        value={cells[field.uuid]}
                        label={columnName(field.name)}
                        onCommit={(value) => void writes.commit(row.uuid, readRowData(row.data), field.uuid, value)}
                      />
                    </td>
                  ))}
                  <td className="border-b p-0 text-center">
                    <button
                      type="button"
                      aria-label={DB_TEXTS.deleteRow}
                      title={DB_TEXTS.deleteRow}
                      className="inline-flex size-7 items-center justify-center rounded-md text-muted-foreground opacity-0 group-hover:opacity-100 hover:text-destructive focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-ring max-sm:opacity-100"
                      onClick={() => quiet(client.deleteNoteDbRow(row.uuid))}
                    >
                      <Trash2 aria-hidden className="size-4" />
                    </button>
                  </td>
                </tr>,
              ];
            })}
            {spacer("end", after)}
          </tbody>
        </table>
      </div>
      <button type="button" className={buttonClass} onClick={() => quiet(client.addNoteDbRow(table.uuid, "{}"))}>
        <Plus aria-hidden className="size-4" />
        {DB_TEXTS.newRow}
      </button>
      {columnDialog}
    </div>
  );
}
