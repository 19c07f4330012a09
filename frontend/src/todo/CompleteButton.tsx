import { Check } from "lucide-react";
import { TEXT } from "./texts";

/** The round tick that completes a task or reopens it. */
export function CompleteButton({ completed, onToggle }: { completed: boolean; onToggle(): void }) {
  return (
    <button
      type="button"
      aria-label={completed ? TEXT.markIncomplete : TEXT.markComplete}
      aria-pressed={completed}
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
      className={`grid size-4 shrink-0 place-items-center rounded-full border focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${completed ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/60 hover:border-foreground"}`}
    >
      {completed && <Check className="size-3" strokeWidth={3} />}
    </button>
  );
}
