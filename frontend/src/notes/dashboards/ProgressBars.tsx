import type { BarsWidget } from "./config";
import { DASH_TEXTS } from "./texts";
import { useTableData } from "./useWidgetData";
import { progressBars } from "./widgets";

/** One bar per row towards its goal. */
export function ProgressBars({ widget }: { widget: BarsWidget }) {
  const data = useTableData(widget.tableUuid);
  if (widget.tableUuid && !data) return <div className="h-12" />;
  const bars = data ? progressBars(data.rows, data.fields, widget) : [];
  if (bars.length === 0) return <p className="text-sm text-muted-foreground">{DASH_TEXTS.noRows}</p>;
  return (
    <ul className="space-y-2.5">
      {bars.map((bar) => (
        <li key={bar.key} className="flex items-center gap-3 text-sm">
          <span className="w-32 shrink-0 truncate" title={bar.label}>
            {bar.label}
          </span>
          <span
            role="progressbar"
            aria-label={bar.label}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(bar.progress)}
            className="h-2.5 min-w-0 flex-1 overflow-hidden rounded-full bg-muted"
          >
            <span className="block h-full rounded-full" style={{ width: `${bar.progress}%`, backgroundColor: bar.colour }} />
          </span>
          <span className="shrink-0 text-xs text-muted-foreground tabular-nums">
            {`${bar.valueText} / ${bar.goalText}`}
          </span>
        </li>
      ))}
    </ul>
  );
}
