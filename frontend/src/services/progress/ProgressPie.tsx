import { PIE_BOX, PIE_RING_RADIUS, PIE_RING_STROKE, PIE_WEDGE_RADIUS, pieFraction, pieLabel, pieWedge } from "./pie";

export type PieSize = 20 | 14 | 12;

/** How far a list or task is done, as a small pie; nothing for a total of 0 or less. */
export function ProgressPie({ open, total, size = 20, className = "" }: { open: number; total: number; size?: PieSize; className?: string }) {
  if (!(total > 0)) return null;
  const wedge = pieWedge(pieFraction(open, total));
  const c = PIE_BOX / 2;
  return (
    <svg
      role="img"
      aria-label={pieLabel(open, total)}
      width={size}
      height={size}
      viewBox={`0 0 ${PIE_BOX} ${PIE_BOX}`}
      className={`shrink-0 text-muted-foreground ${className}`}
    >
      <circle cx={c} cy={c} r={PIE_RING_RADIUS} fill="none" stroke="currentColor" strokeWidth={PIE_RING_STROKE} />
      {wedge.kind === "disc" && <circle cx={c} cy={c} r={PIE_WEDGE_RADIUS} fill="currentColor" />}
      {wedge.kind === "wedge" && <path d={wedge.path} fill="currentColor" />}
    </svg>
  );
}
