import type { StatWidget } from "./config";
import { useTableData } from "./useWidgetData";
import { NO_VALUE, statDisplay } from "./widgets";

const TONES = { up: "text-[#006300] dark:text-[#0ca30c]", down: "text-destructive" } as const;

/** A stat: one aggregate of a column, a change shown green up and red down. */
export function StatValue({ widget }: { widget: StatWidget }) {
  const data = useTableData(widget.tableUuid);
  const shown = data ? statDisplay(data.rows, data.fields, widget) : { text: NO_VALUE, tone: null };
  return (
    <p data-stat-value className={`text-3xl font-semibold tabular-nums ${shown.tone ? TONES[shown.tone] : ""}`} data-tone={shown.tone ?? undefined}>
      {shown.text}
    </p>
  );
}
