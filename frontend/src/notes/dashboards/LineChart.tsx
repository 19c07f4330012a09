import { useMemo, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { NoteDbFieldDto } from "../../client/types";
import { formatCell, type CellPair } from "../databases/values";
import {
  categoryXs,
  chartCategories,
  chartSeries,
  chartTicks,
  linePath,
  nearestCategory,
  PLOT_BOTTOM,
  PLOT_LEFT,
  PLOT_RIGHT,
  PLOT_TOP,
  valueDomain,
  valueY,
  VIEW_HEIGHT,
  VIEW_WIDTH,
  X_LABEL_Y,
  xLabels,
  Y_LABEL_X,
  yLabelFormat,
} from "./chart";
import type { ChartWidget } from "./config";
import { DASH_TEXTS } from "./texts";
import { useTableData } from "./useWidgetData";

const seriesColour = (i: number) => `var(--viz-series-${(i % 4) + 1})`;
const numberFormat = new Intl.NumberFormat();

function Drawing({ fields, rows, widget, label }: { fields: NoteDbFieldDto[]; rows: CellPair[]; widget: ChartWidget & { xField: string }; label: string }) {
  const [hover, setHover] = useState<number | null>(null);
  const chart = useMemo(() => {
    const series = chartSeries(rows, fields, widget.xField, widget.yFields);
    const categories = chartCategories(series);
    const values = series.flatMap((s) => s.points.map((p) => p.y));
    if (categories.length === 0 || values.length === 0) return null;
    const { min, max } = valueDomain(values);
    const xs = categoryXs(categories.length);
    const xOf = new Map(categories.map((c, i) => [c, xs[i]]));
    const yFieldRecords = widget.yFields.map((uuid) => fields.find((f) => f.uuid === uuid));
    return { series, categories, min, max, xs, xOf, ticks: chartTicks(min, max), yLabel: yLabelFormat(yFieldRecords[0]), yFieldRecords };
  }, [rows, fields, widget.xField, widget.yFields]);

  if (!chart) return <p className="py-8 text-center text-sm text-muted-foreground">{DASH_TEXTS.chartEmpty}</p>;
  const { series, categories, min, max, xs, xOf, ticks, yLabel, yFieldRecords } = chart;
  const shownHover = hover !== null && hover < categories.length ? hover : null;
  const hovered = shownHover === null ? null : categories[shownHover];
  const valueText = (i: number, value: number) => {
    const field = yFieldRecords[i];
    return field ? formatCell(field, value) : numberFormat.format(value);
  };

  const onPointer = (e: PointerEvent<SVGSVGElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    if (box.width <= 0) return;
    setHover(nearestCategory(xs, ((e.clientX - box.left) / box.width) * VIEW_WIDTH));
  };
  // the keyboard walks the categories as the pointer does
  const onKey = (e: KeyboardEvent<SVGSVGElement>) => {
    if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
    e.preventDefault();
    const by = e.key === "ArrowLeft" ? -1 : 1;
    setHover((h) => Math.min(categories.length - 1, Math.max(0, h === null ? (by < 0 ? categories.length - 1 : 0) : h + by)));
  };

  return (
    <div>
      <svg
        viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
        role="img"
        aria-label={label}
        tabIndex={0}
        className="block h-auto w-full rounded-sm focus-visible:outline-2 focus-visible:outline-ring"
        onPointerMove={onPointer}
        onPointerDown={onPointer}
        onPointerLeave={() => setHover(null)}
        onKeyDown={onKey}
        onBlur={() => setHover(null)}
      >
        {ticks.map((tick, i) => {
          const y = valueY(tick, min, max);
          return (
            <g key={i} data-tick={tick}>
              <line x1={PLOT_LEFT} x2={PLOT_RIGHT} y1={y} y2={y} stroke="var(--viz-grid)" strokeWidth={1} />
              <text x={Y_LABEL_X} y={y + 3} textAnchor="end" fontSize={10} fill="var(--viz-muted)" style={{ fontVariantNumeric: "tabular-nums" }}>
                {yLabel(tick)}
              </text>
            </g>
          );
        })}
        <line x1={PLOT_LEFT} x2={PLOT_RIGHT} y1={PLOT_BOTTOM} y2={PLOT_BOTTOM} stroke="var(--viz-axis)" strokeWidth={1} />
        {xLabels(categories.length).map(({ index, anchor }) => (
          <text key={index} x={xs[index]} y={X_LABEL_Y} textAnchor={anchor} fontSize={10} fill="var(--viz-muted)">
            {categories[index]}
          </text>
        ))}
        {series.map((s, i) => {
          const points = s.points.map((p) => ({ x: xOf.get(p.x)!, y: valueY(p.y, min, max) }));
          return (
            <g key={i} data-series={i}>
              <path d={linePath(points)} fill="none" stroke={seriesColour(i)} strokeWidth={2} strokeLinejoin="round" strokeLinecap="round" />
              {points.length === 1 && <circle cx={points[0].x} cy={points[0].y} r={3} fill={seriesColour(i)} />}
            </g>
          );
        })}
        {shownHover !== null && (
          <g data-hover>
            <line x1={xs[shownHover]} x2={xs[shownHover]} y1={PLOT_TOP} y2={PLOT_BOTTOM} stroke="var(--viz-axis)" strokeWidth={1} />
            {series.map((s, i) => {
              const point = s.points.find((p) => p.x === hovered);
              return point ? (
                <circle key={i} cx={xs[shownHover]} cy={valueY(point.y, min, max)} r={4} fill={seriesColour(i)} stroke="var(--background)" strokeWidth={2} />
              ) : null;
            })}
          </g>
        )}
      </svg>
      {/* the hover line keeps its height, so nothing below moves while the pointer does */}
      <div data-chart-hover aria-live="polite" className="flex min-h-5 flex-wrap items-center gap-x-3 gap-y-1 text-xs">
        {hovered !== null && (
          <>
            <span className="font-medium">{hovered}</span>
            {series.map((s, i) => {
              const point = s.points.find((p) => p.x === hovered);
              return point ? (
                <span key={i} className="inline-flex items-center gap-1.5 text-muted-foreground">
                  <span aria-hidden className="size-2 rounded-full" style={{ backgroundColor: seriesColour(i) }} />
                  {series.length > 1 && <span>{s.label}</span>}
                  <span className="text-foreground tabular-nums">{valueText(i, point.y)}</span>
                </span>
              ) : null;
            })}
          </>
        )}
      </div>
      {series.length > 1 && (
        <ul aria-label={DASH_TEXTS.legend} className="mt-1 flex flex-wrap gap-x-4 gap-y-1 text-xs text-muted-foreground">
          {series.map((s, i) => (
            <li key={i} className="inline-flex items-center gap-1.5">
              <span aria-hidden className="h-0.5 w-3 rounded-full" style={{ backgroundColor: seriesColour(i) }} />
              {s.label}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** A line chart of a table: one line per y field over the x texts. */
export function LineChart({ widget, label }: { widget: ChartWidget; label: string }) {
  const data = useTableData(widget.tableUuid);
  const { xField } = widget;
  if (!widget.tableUuid || !xField || widget.yFields.length === 0) {
    return <p className="py-8 text-center text-sm text-muted-foreground">{DASH_TEXTS.chartUnset}</p>;
  }
  if (!data) return <div className="aspect-[640/260] w-full" />;
  return <Drawing fields={data.fields} rows={data.rows} widget={{ ...widget, xField }} label={label} />;
}
