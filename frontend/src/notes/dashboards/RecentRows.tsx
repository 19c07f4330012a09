import { columnName } from "../databases/texts";
import { formatCell } from "../databases/values";
import type { RowsWidget } from "./config";
import { DASH_TEXTS } from "./texts";
import { useTableData } from "./useWidgetData";
import { recentRows } from "./widgets";

const NUMERIC = new Set(["number", "currency"]);

/** The newest rows of a table (or as the widget sorts them), in its first three columns. */
export function RecentRows({ widget }: { widget: RowsWidget }) {
  const data = useTableData(widget.tableUuid);
  if (widget.tableUuid && !data) return <div className="h-12" />;
  const { columns, rows } = data ? recentRows(data.rows, data.fields, widget) : { columns: [], rows: [] };
  if (rows.length === 0) return <p className="text-sm text-muted-foreground">{DASH_TEXTS.noRows}</p>;
  return (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead>
          <tr className="border-b text-xs text-muted-foreground">
            {columns.map((f) => (
              <th key={f.uuid} scope="col" className={`px-2 py-1 font-medium first:pl-0 last:pr-0 ${NUMERIC.has(f.fieldType) ? "text-right" : "text-left"}`}>
                {columnName(f.name)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map(({ row, cells }) => (
            <tr key={row.uuid} className="border-b last:border-0">
              {columns.map((f, i) => (
                <td
                  key={f.uuid}
                  className={`max-w-48 truncate px-2 py-1.5 first:pl-0 last:pr-0 ${i === 0 ? "font-medium" : "text-muted-foreground"} ${NUMERIC.has(f.fieldType) ? "text-right tabular-nums" : ""}`}
                >
                  {formatCell(f, cells[f.uuid])}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
