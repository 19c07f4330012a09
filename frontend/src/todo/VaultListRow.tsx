import type { ListDto } from "../client/types";
import { DueBadge } from "./DueBadge";

/** A list shown in the vault section: its name, open count and due badge; a click selects it. */
export function VaultListRow({
  list,
  selected,
  openCount,
  dueCount,
  onSelect,
}: {
  list: ListDto;
  selected: boolean;
  openCount: number;
  dueCount: number;
  onSelect(): void;
}) {
  return (
    <button
      type="button"
      aria-current={selected ? "true" : undefined}
      onClick={onSelect}
      className={`flex w-full items-center gap-1.5 rounded-md px-2 py-1 text-left text-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${selected ? "bg-accent font-medium" : "hover:bg-accent/60"}`}
    >
      <span className="min-w-0 flex-1 truncate">{list.name}</span>
      {openCount > 0 && <span className="shrink-0 text-xs text-muted-foreground tabular-nums">{openCount}</span>}
      <DueBadge count={dueCount} />
    </button>
  );
}
