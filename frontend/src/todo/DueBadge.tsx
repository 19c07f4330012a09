import { TEXT } from "./texts";

/** The red count of open tasks due today or earlier; nothing at 0. */
export function DueBadge({ count }: { count: number }) {
  if (count <= 0) return null;
  return (
    <span
      aria-label={TEXT.dueBadge(count)}
      title={TEXT.dueBadge(count)}
      className="ml-1 shrink-0 rounded-full bg-destructive px-1.5 text-[0.6875rem] leading-4 font-semibold text-white"
    >
      {count}
    </span>
  );
}
