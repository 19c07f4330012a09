// Geometry of the progress pie: a ring around a wedge that starts at twelve
// o'clock and runs clockwise, in a 20 by 20 box.

export const PIE_BOX = 20;
export const PIE_RING_RADIUS = 8.5;
export const PIE_RING_STROKE = 1.5;
export const PIE_WEDGE_RADIUS = 6.5;

/** The completed fraction (total − open) / total, clamped to 0..1; 0 for a total of 0 or less. */
export function pieFraction(open: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(1, Math.max(0, (total - open) / total));
}

/**
 * What to draw inside the ring: nothing at 0, a full disc at 1, else the SVG
 * path of the wedge from twelve o'clock clockwise (y grows downward).
 */
export function pieWedge(fraction: number): { kind: "none" } | { kind: "disc" } | { kind: "wedge"; path: string } {
  if (!(fraction > 0)) return { kind: "none" };
  if (fraction >= 1) return { kind: "disc" };
  const c = PIE_BOX / 2;
  const r = PIE_WEDGE_RADIUS;
  const angle = fraction * 2 * Math.PI;
  const x = c + r * Math.sin(angle);
  const y = c - r * Math.cos(angle);
  const large = fraction > 0.5 ? 1 : 0;
  const n = (v: number) => Number(v.toFixed(3));
  return { kind: "wedge", path: `M ${c} ${c} L ${c} ${c - r} A ${r} ${r} 0 ${large} 1 ${n(x)} ${n(y)} Z` };
}

/** The pie's accessible label: "<done> of <total> completed". */
export function pieLabel(open: number, total: number): string {
  return `${Math.max(0, total - open)} of ${total} completed`;
}
