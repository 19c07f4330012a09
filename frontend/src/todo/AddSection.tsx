import { useState } from "react";
import { TEXT } from "./texts";

/** "+ Add section": a field that sends the trimmed name on Enter and closes on Enter or blur. */
export function AddSection({ onAdd }: { onAdd(name: string): void }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const close = () => {
    setOpen(false);
    setName("");
  };
  if (!open) {
    return (
      <button
        type="button"
        onClick={(e) => {
          e.stopPropagation();
          setOpen(true);
        }}
        className="mt-3 rounded-md px-2 py-1 text-sm text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      >
        {TEXT.addSection}
      </button>
    );
  }
  return (
    <input
      autoFocus
      aria-label={TEXT.sectionName}
      placeholder={TEXT.sectionName}
      value={name}
      onChange={(e) => setName(e.target.value)}
      onBlur={close}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          const trimmed = name.trim();
          if (trimmed !== "") onAdd(trimmed);
          close();
        } else if (e.key === "Escape") {
          e.preventDefault();
          close();
        }
      }}
      className="mt-3 w-full max-w-sm rounded-md border bg-background px-2 py-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
    />
  );
}
