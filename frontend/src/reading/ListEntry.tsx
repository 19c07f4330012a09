import { useDroppable } from "@dnd-kit/core";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import type { ReadingListDto } from "../client/types";
import { TEXTS } from "./texts";

/**
 * One reading list in the sidebar: its name and unread count, or the rename
 * field while it is being renamed. Unless `acceptsDrop` is false it takes a
 * dragged page and is ringed while one is over it.
 */
export function ListEntry({
  list,
  count,
  active,
  editing,
  acceptsDrop,
  onSelect,
  onMenu,
  onRename,
  onEndEdit,
}: {
  list: ReadingListDto;
  count: number;
  active: boolean;
  editing: boolean;
  acceptsDrop: boolean;
  onSelect(): void;
  onMenu(event: MouseEvent): void;
  onRename(name: string): void;
  onEndEdit(): void;
}) {
  const drop = useDroppable({ id: `list-${list.id}-${acceptsDrop ? "in" : "vault"}`, data: { listId: list.id }, disabled: !acceptsDrop });
  if (editing) return <RenameField name={list.name} onRename={onRename} onEnd={onEndEdit} />;
  return (
    <button
      ref={drop.setNodeRef}
      type="button"
      aria-current={active ? "true" : undefined}
      data-list-id={list.id}
      onContextMenu={onMenu}
      onClick={onSelect}
      className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
        active ? "bg-accent font-medium" : ""
      } ${drop.isOver ? "ring-2 ring-primary" : ""}`}
    >
      <span className="min-w-0 flex-1 truncate">{list.name}</span>
      {count > 0 && <span className="shrink-0 text-xs tabular-nums text-muted-foreground">{count}</span>}
    </button>
  );
}

/** The name field of a list being renamed: Enter or leaving commits a changed, non-empty name; Escape gives up. */
function RenameField({ name, onRename, onEnd }: { name: string; onRename(name: string): void; onEnd(): void }) {
  const [value, setValue] = useState(name);
  const done = useRef(false);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    const next = value.trim();
    if (commit && next !== "" && next !== name) onRename(next);
    onEnd();
  };
  return (
    <input
      ref={input}
      aria-label={TEXTS.renameField}
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(true);
        else if (e.key === "Escape") {
          e.stopPropagation();
          finish(false);
        }
      }}
      className="w-full rounded-md border bg-background px-2 py-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
    />
  );
}
