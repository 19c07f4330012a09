import { TEXTS } from "./texts";

/** A project's or item's percentage: "n/a" struck through when null, highlighted at 100. */
export function PercentBadge({ percent, large = false }: { percent: number | null; large?: boolean }) {
  const size = large ? "px-2 py-0.5 text-sm" : "px-1.5 text-xs";
  if (percent === null) return <span className={`shrink-0 rounded-full bg-muted text-muted-foreground line-through ${size}`}>{TEXTS.na}</span>;
  const full = percent >= 100;
  return (
    <span
      className={`shrink-0 rounded-full tabular-nums ${size} ${
        full ? "bg-green-600/15 font-medium text-green-700 dark:text-green-400" : "bg-muted text-muted-foreground"
      }`}
    >
      {percent}%
    </span>
  );
}
