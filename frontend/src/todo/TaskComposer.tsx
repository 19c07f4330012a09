import { useState } from "react";
import type { SectionDto } from "../client/types";
import { TEXT } from "./texts";

/** The bar at the bottom: a new task's title, added on Enter to the list (and target section). */
export function TaskComposer({ hasList, target, onAdd }: { hasList: boolean; target: SectionDto | null; onAdd(title: string): void }) {
  const [title, setTitle] = useState("");
  return (
    <div className="border-t bg-background px-4 py-3 pb-safe-bottom">
      {!hasList ? (
        <p className="text-sm text-muted-foreground">{TEXT.noListComposer}</p>
      ) : (
        <>
          {target && <p className="mb-1 truncate text-xs text-muted-foreground">{TEXT.addingTo(target.name)}</p>}
          <input
            aria-label="New task"
            placeholder={TEXT.addTask}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
            onKeyDown={(e) => {
              if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
              e.preventDefault();
              const trimmed = title.trim();
              if (trimmed === "") return;
              onAdd(trimmed);
              setTitle("");
            }}
            className="w-full rounded-md border bg-background px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
          />
        </>
      )}
    </div>
  );
}
