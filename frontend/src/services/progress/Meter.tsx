// A thin horizontal meter of 0–100: the settings' server storage and the
// admin console's disk. `data-*` attributes go onto the meter itself, where
// screens mark its level for their styles and tests.
import type { HTMLAttributes } from "react";

interface MeterProps {
  /** The meter's accessible name. */
  label: string;
  /** Its value for assistive technology, 0–100. */
  value: number;
  /** How much of the bar is filled, in percent (already clamped). */
  fill: number;
  /** The fill's colour class. */
  fillClass: string;
}

export function Meter({ label, value, fill, fillClass, ...data }: MeterProps & Record<`data-${string}`, string>) {
  const attributes: HTMLAttributes<HTMLDivElement> = data;
  return (
    <div
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={value}
      {...attributes}
      className="h-2 overflow-hidden rounded-full bg-muted"
    >
      <div className={`h-full rounded-full ${fillClass}`} style={{ width: `${fill}%` }} />
    </div>
  );
}
