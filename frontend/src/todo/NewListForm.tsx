import { useState } from "react";
import type { ListKind } from "../client/types";
import { TEXT } from "./texts";

/** The field for a new top-level list or group, with its kind switch (back to "list" after each). */
export function NewListForm({ onCreate }: { onCreate(name: string, kind: ListKind): void }) {
  const [name, setName] = useState("");
  const [kind, setKind] = useState<ListKind>("list");
  const option = (value: ListKind, label: string) => (
    <button
      type="button"
      role="radio"
      aria-checked={kind === value}
      className={`rounded px-2 py-0.5 text-xs focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${kind === value ? "bg-background font-medium shadow-sm" : "text-muted-foreground"}`}
      onClick={() => setKind(value)}
    >
      {label}
    </button>
  );
  return (
    <form
      className="mx-2 mt-3 space-y-1.5 border-t pt-3"
      onSubmit={(e) => {
        e.preventDefault();
        const trimmed = name.trim();
        if (trimmed === "") return;
        onCreate(trimmed, kind);
        setName("");
        setKind("list");
      }}
    >
      <div role="radiogroup" aria-label={TEXT.kindSwitchLabel} className="inline-flex rounded-md bg-muted p-0.5">
        {option("list", TEXT.kindList)}
        {option("group", TEXT.kindGroup)}
      </div>
      <input
        aria-label={TEXT.listNameLabel}
        placeholder={kind === "list" ? TEXT.newList : TEXT.newGroup}
        value={name}
        onChange={(e) => setName(e.target.value)}
        className="w-full rounded-md border bg-background px-2 py-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      />
    </form>
  );
}
