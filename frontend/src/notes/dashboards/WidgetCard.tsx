import type { ReactNode } from "react";
import type { NoteDbTableDto } from "../../client/types";
import type { Widget } from "./config";
import { FormulaValue } from "./FormulaValue";
import { LineChart } from "./LineChart";
import { ProgressBars } from "./ProgressBars";
import { RecentRows } from "./RecentRows";
import { StatValue } from "./StatValue";
import { DASH_TEXTS } from "./texts";
import { widgetLabel } from "./widgets";

/** A widget's card: its label in small capitals, the controls, and what the widget shows. */
export function WidgetCard({
  widget,
  tables,
  controls,
}: {
  widget: Exclude<Widget, { type: "heading" }>;
  tables: readonly NoteDbTableDto[];
  controls: ReactNode;
}) {
  const label = widgetLabel(widget);
  const wide = widget.type === "chart" || widget.type === "bars";
  const body = (() => {
    switch (widget.type) {
      case "chart":
        return <LineChart widget={widget} label={label} />;
      case "stat":
        return <StatValue widget={widget} />;
      case "formula":
        return <FormulaValue widget={widget} tables={tables} />;
      case "rows":
        return <RecentRows widget={widget} />;
      case "bars":
        return <ProgressBars widget={widget} />;
      case "unknown":
        return <p className="text-sm text-muted-foreground">{DASH_TEXTS.unknownWidget}</p>;
    }
  })();
  return (
    <article
      aria-label={label}
      data-widget={widget.id}
      data-widget-type={widget.type}
      className={`group min-w-0 rounded-lg border bg-card p-4 text-card-foreground ${wide ? "@2xl:col-span-2" : ""}`}
    >
      <header className="mb-2 flex min-h-7 items-center gap-2">
        <h4 className="min-w-0 truncate text-xs font-medium tracking-wide text-muted-foreground uppercase">{label}</h4>
        {controls}
      </header>
      {body}
    </article>
  );
}
