import { Plus } from "lucide-react";
import type { RefObject } from "react";
import { useTextSubmit } from "../services/useTextSubmit";
import { TEXTS } from "./texts";

/**
 * The header's form for a new event: a title and a date. The title is
 * cleared once the event was made; after a failure it stays for another try.
 * The date stays either way.
 */
export function QuickAdd({
  disabled,
  date,
  onDateChange,
  titleRef,
  onAdd,
}: {
  disabled: boolean;
  date: string;
  onDateChange: (date: string) => void;
  titleRef: RefObject<HTMLInputElement | null>;
  /** answers whether the event was made */
  onAdd: (title: string, date: string) => Promise<boolean>;
}) {
  const { text: title, setText: setTitle, submit } = useTextSubmit((trimmed) =>
    disabled || !date ? Promise.resolve(false) : onAdd(trimmed, date),
  );
  const field =
    "h-8 rounded-md border bg-background px-2 text-sm focus-visible:outline-2 focus-visible:outline-ring disabled:cursor-not-allowed disabled:opacity-50";
  return (
    <form
      className="flex min-w-0 items-center gap-1.5"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <input
        ref={titleRef}
        type="text"
        value={title}
        onChange={(e) => setTitle(e.target.value)}
        placeholder={TEXTS.newEvent}
        aria-label={TEXTS.eventTitleLabel}
        disabled={disabled}
        className={`${field} w-40 min-w-0 flex-1`}
      />
      <input
        type="date"
        value={date}
        onChange={(e) => onDateChange(e.target.value)}
        aria-label={TEXTS.eventDateLabel}
        disabled={disabled}
        className={`${field} w-36 shrink-0`}
      />
      <button
        type="submit"
        aria-label={TEXTS.addEvent}
        title={TEXTS.addEvent}
        disabled={disabled}
        className="inline-flex size-8 shrink-0 items-center justify-center rounded-md border hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring disabled:cursor-not-allowed disabled:opacity-50"
      >
        <Plus aria-hidden className="size-4" />
      </button>
    </form>
  );
}
