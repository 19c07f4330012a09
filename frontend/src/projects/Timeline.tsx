import { useMemo } from "react";
import type { Schedule } from "./schedule";
import { TEXTS } from "./texts";
import {
  diamondPoints,
  HEADER_HEIGHT,
  ROW_HEIGHT,
  summaryPath,
  timelineLayout,
  type Bar,
  type TimelineRow,
  type Zoom,
} from "./timeline";

export interface TimelineProps {
  rows: readonly TimelineRow[];
  schedule: Schedule;
  zoom: Zoom;
  /** Today's day number. */
  today: number;
  /**
   * The rows in view (from inclusive, to exclusive): only their separators and
   * bars are drawn, so a long outline stays smooth; the drawing keeps its full size.
   */
  rowWindow?: { from: number; to: number };
}

/** The read-only bar chart beside the outline: one bar per row on a day scale. */
export function Timeline({ rows, schedule, zoom, today, rowWindow }: TimelineProps) {
  const layout = useMemo(() => timelineLayout(rows, schedule, zoom, today), [rows, schedule, zoom, today]);
  const from = Math.max(0, rowWindow?.from ?? 0);
  const to = Math.min(rows.length, rowWindow?.to ?? rows.length);
  const { width, height } = layout;
  const separators: number[] = [];
  for (let i = from; i < to; i++) separators.push(HEADER_HEIGHT + ROW_HEIGHT * (i + 1) - 0.5);
  const bars = layout.bars.filter((b) => b.row >= from && b.row < to);

  return (
    <svg
      role="img"
      aria-label={TEXTS.timelineLabel}
      width={width}
      height={height}
      viewBox={`0 0 ${width} ${height}`}
      className="block shrink-0 select-none"
    >
      <line x1={0} x2={width} y1={31.5} y2={31.5} className="stroke-border" data-part="header-rule" />
      {layout.marks.map((mark) => (
        <g key={mark.x} data-part="mark">
          <line x1={mark.x} x2={mark.x} y1={0} y2={height} className="stroke-border" strokeOpacity={0.7} />
          {mark.label !== null && (
            <text x={mark.x + 3} y={22} fontSize={10} className="fill-muted-foreground">
              {mark.label}
            </text>
          )}
        </g>
      ))}
      {separators.map((y) => (
        <line key={y} x1={0} x2={width} y1={y} y2={y} className="stroke-border" strokeOpacity={0.5} data-part="separator" />
      ))}
      {bars.map((b) => (
        <BarShape key={b.row} bar={b} />
      ))}
      {/* Without rows the line would have no length: an empty project shows only the scale. */}
      {rows.length > 0 && (
        <line
          x1={layout.todayX}
          x2={layout.todayX}
          y1={HEADER_HEIGHT}
          y2={height}
          strokeDasharray="4 3"
          className="stroke-destructive"
          data-part="today"
        />
      )}
    </svg>
  );
}

function BarShape({ bar }: { bar: Bar }) {
  switch (bar.kind) {
    case "milestone":
      return (
        <polygon
          points={diamondPoints(bar.x, bar.cy)}
          className={bar.isNa ? "fill-muted-foreground" : "fill-primary"}
          data-part="milestone"
        />
      );
    case "summary":
      return (
        <path
          d={summaryPath(bar.x, bar.cy, bar.width)}
          className={bar.isNa ? "fill-muted-foreground" : "fill-foreground"}
          fillOpacity={bar.isNa ? 0.4 : 0.7}
          data-part="summary"
        />
      );
    case "leaf":
      return (
        <g data-part="leaf">
          <rect
            x={bar.x}
            y={bar.cy - 6}
            width={bar.width}
            height={12}
            rx={2}
            className={bar.isNa ? "fill-muted-foreground" : "fill-primary"}
            fillOpacity={bar.isNa ? 0.25 : 0.3}
          />
          {bar.progressWidth > 0 && (
            <rect x={bar.x} y={bar.cy - 6} width={bar.progressWidth} height={12} rx={2} className="fill-primary" data-part="progress" />
          )}
        </g>
      );
  }
}
