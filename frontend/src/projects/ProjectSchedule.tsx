import { useVirtualizer } from "@tanstack/react-virtual";
import { Diamond } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import type { ProjectDetailDto, ProjectDto } from "../client/types";
import { computeSchedule, dayNumber, scheduleRows, todayText, type ScheduleRow } from "./schedule";
import { TEXTS } from "./texts";
import { Timeline } from "./Timeline";
import { DEFAULT_ZOOM, HEADER_HEIGHT, ROW_HEIGHT, type Zoom } from "./timeline";
import { ZoomButtons } from "./ZoomButtons";

/** Rows drawn beyond the visible ones on each side, so a quick scroll shows no gap. */
const OVERSCAN = 10;

/**
 * The selected project's rows, read-only (outline number and name), beside
 * the timeline. Both scroll together vertically; sideways the timeline
 * scrolls under the outline, which stays in place.
 */
export function ProjectSchedule({
  project,
  detail,
  narrow,
}: {
  project: ProjectDto;
  detail: ProjectDetailDto;
  /** On narrow screens the page's own header already names the project. */
  narrow: boolean;
}) {
  const [zoom, setZoom] = useState<Zoom>(DEFAULT_ZOOM);
  const schedule = useMemo(() => computeSchedule(detail.items, detail.links), [detail]);
  const rows = useMemo(() => scheduleRows(detail.items, schedule), [detail.items, schedule]);
  const today = dayNumber(todayText()) ?? 0;
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    paddingStart: HEADER_HEIGHT,
    overscan: OVERSCAN,
    initialRect: { width: 1280, height: 800 },
  });
  const visible = virtualizer.getVirtualItems();
  const rowWindow = visible.length > 0 ? { from: visible[0].index, to: visible[visible.length - 1].index + 1 } : { from: 0, to: 0 };
  const height = HEADER_HEIGHT + ROW_HEIGHT * rows.length;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex flex-wrap items-center gap-3 border-b px-4 py-2">
        {narrow ? <span className="flex-1" /> : <h1 className="min-w-0 flex-1 truncate text-lg font-semibold">{project.name}</h1>}
        <ZoomButtons zoom={zoom} onZoom={setZoom} />
      </header>
      <div ref={scroller} className="min-h-0 flex-1 overflow-auto">
        <div className="flex w-max min-w-full" style={{ height }}>
          <div
            role="table"
            aria-label={TEXTS.outlineLabel}
            aria-rowcount={rows.length + 1}
            className={`sticky left-0 z-10 shrink-0 border-r bg-background ${narrow ? "w-48" : "w-72"}`}
          >
            <div role="row" className="flex h-8 items-center border-b text-xs font-medium text-muted-foreground">
              <span role="columnheader" className="w-14 shrink-0 px-2">
                {TEXTS.wbsHeader}
              </span>
              <span role="columnheader" className="min-w-0 flex-1 px-2">
                {TEXTS.nameHeader}
              </span>
            </div>
            {visible.map((v) => (
              <OutlineRow key={rows[v.index].item.uuid} row={rows[v.index]} index={v.index} top={v.start} />
            ))}
            {rows.length === 0 && <p className="px-2 py-2 text-sm text-muted-foreground">{TEXTS.emptyProject}</p>}
          </div>
          <Timeline rows={rows} schedule={schedule} zoom={zoom} today={today} rowWindow={rowWindow} />
        </div>
      </div>
    </div>
  );
}

function OutlineRow({ row, index, top }: { row: ScheduleRow; index: number; top: number }) {
  const { item, entry, depth, hasChildren } = row;
  const done = !entry.isNa && entry.percent >= 100;
  const struck = entry.isNa || done;
  return (
    <div
      role="row"
      aria-rowindex={index + 2}
      className="absolute inset-x-0 flex items-center border-b border-border/50 text-sm"
      style={{ top, height: ROW_HEIGHT }}
    >
      <span
        role="cell"
        className={`w-14 shrink-0 truncate px-2 text-xs tabular-nums ${struck ? "line-through" : ""} ${
          done ? "text-green-600 dark:text-green-500" : "text-muted-foreground"
        }`}
      >
        {entry.wbs}
      </span>
      <span
        role="cell"
        className={`flex min-w-0 flex-1 items-center gap-1.5 pr-2 ${entry.isNa ? "text-muted-foreground line-through" : ""} ${
          done ? "text-green-600 line-through dark:text-green-500" : ""
        }`}
        style={{ paddingLeft: 8 + 18 * depth }}
      >
        {item.isMilestone && !hasChildren && (
          <Diamond aria-label={TEXTS.milestone} className="size-3 shrink-0 fill-current text-primary" />
        )}
        <span className={`truncate ${hasChildren ? "font-semibold" : ""} ${item.name === "" ? "text-muted-foreground italic" : ""}`}>
          {item.name === "" ? TEXTS.untitled : item.name}
        </span>
      </span>
    </div>
  );
}
