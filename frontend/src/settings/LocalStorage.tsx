import type { CalyraClient } from "../client/client";
import { formatBytes } from "../services/formatBytes";
import { storageSlices, type StorageSlice } from "./logic";
import { ErrorLine, noteClass } from "./parts";
import * as T from "./texts";
import { useLoadOnce } from "./useLoadOnce";

const SIZE = 168;
const CENTRE = 84;
const RADIUS = 72;
const WIDTH = 24;

/** One arc per category, clockwise from the top, each on a path length of 100. */
function Ring({ slices, total }: { slices: StorageSlice[]; total: number }) {
  return (
    <div className="relative shrink-0" style={{ width: SIZE, height: SIZE }}>
      <svg role="img" aria-label={T.RING_LABEL} width={SIZE} height={SIZE} viewBox={`0 0 ${SIZE} ${SIZE}`}>
        <circle cx={CENTRE} cy={CENTRE} r={RADIUS} fill="none" strokeWidth={WIDTH} className="stroke-muted" />
        <g transform={`rotate(-90 ${CENTRE} ${CENTRE})`}>
          {slices.map((s) => (
            <circle
              key={s.key}
              data-category={s.key}
              cx={CENTRE}
              cy={CENTRE}
              r={RADIUS}
              fill="none"
              stroke={s.colour}
              strokeWidth={WIDTH}
              pathLength={100}
              strokeDasharray={`${s.share} ${100 - s.share}`}
              strokeDashoffset={s.offset}
            />
          ))}
        </g>
      </svg>
      <div className="absolute inset-0 flex flex-col items-center justify-center">
        <span className="text-sm font-semibold tabular-nums">{formatBytes(total)}</span>
        <span className={noteClass}>{T.TOTAL}</span>
      </div>
    </div>
  );
}

export function LocalStorage({ client }: { client: CalyraClient }) {
  const [breakdown] = useLoadOnce(() => client.storageBreakdown());
  if (breakdown.state === "loading") return <p className={noteClass}>{T.CALCULATING}</p>;
  if (breakdown.state === "failed") return <ErrorLine text={T.LOCAL_FAILED} />;
  const slices = storageSlices(breakdown.value ?? {});
  if (slices.length === 0) return <p className={noteClass}>{T.NO_LOCAL_DATA}</p>;
  const total = slices.reduce((sum, s) => sum + s.bytes, 0);
  return (
    <div className="flex flex-wrap items-center gap-6">
      <Ring slices={slices} total={total} />
      <ul className="min-w-40 flex-1 space-y-1 text-sm">
        {slices.map((s) => (
          <li key={s.key} className="flex items-center gap-2">
            <span aria-hidden className="size-3 shrink-0 rounded-sm" style={{ backgroundColor: s.colour }} />
            <span className="min-w-0 flex-1 truncate">{s.label}</span>
            <span className="tabular-nums text-muted-foreground">{formatBytes(s.bytes)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
