import { Check } from "lucide-react";
import type { ReactNode } from "react";
import { checkLabel } from "./texts";

/**
 * A row with a round check button, its text (struck through once done, a
 * link-like button) and whatever chip follows.
 */
export function CheckRow({
  text,
  done,
  onToggle,
  onOpen,
  chip,
}: {
  text: string;
  done: boolean;
  onToggle: () => void;
  onOpen: () => void;
  chip: ReactNode;
}) {
  return (
    <div className="flex min-w-0 items-center gap-2 rounded-md px-2 py-1 hover:bg-accent/50">
      <button
        type="button"
        role="checkbox"
        aria-checked={done}
        aria-label={checkLabel(text, done)}
        onClick={onToggle}
        className={`grid size-4 shrink-0 place-items-center rounded-full border focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${
          done ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/60 hover:border-foreground"
        }`}
      >
        {done && <Check aria-hidden className="size-3" strokeWidth={3} />}
      </button>
      <button
        type="button"
        onClick={onOpen}
        className={`min-w-0 flex-1 truncate rounded-sm text-left text-sm focus-visible:outline-2 focus-visible:outline-ring ${done ? "text-muted-foreground line-through" : ""}`}
      >
        {text}
      </button>
      {chip}
    </div>
  );
}
