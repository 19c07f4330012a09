import { Plus } from "lucide-react";
import { useTextSubmit } from "../services/useTextSubmit";
import { TEXTS } from "./texts";

/** The field under "Due" that adds a task for the day; the text stays until the task was made. */
export function QuickAdd({ onAdd }: { onAdd: (title: string) => Promise<boolean> }) {
  const { text, setText, submit } = useTextSubmit(onAdd);
  return (
    <form
      className="mt-1 flex items-center gap-2 px-2"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <Plus aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      <input
        type="text"
        value={text}
        onChange={(e) => setText(e.target.value)}
        placeholder={TEXTS.quickAdd}
        aria-label={TEXTS.quickAdd}
        className="h-8 min-w-0 flex-1 rounded-md border bg-background px-2 text-sm focus-visible:outline-2 focus-visible:outline-ring"
      />
    </form>
  );
}
