import { useState, type FormEvent } from "react";
import { LabelledField } from "../services/forms/LabelledField";
import { MIN_PASSWORD_LENGTH } from "../services/vaults/texts";
import { fieldClass, smallButtonClass } from "./parts";
import * as T from "./texts";

/**
 * The vault card's password change: shown on demand, closed and emptied
 * after a change that went through. `change` rejects on failure, which the
 * card shows.
 */
export function ChangePasswordForm({ change }: { change: (current: string, next: string) => Promise<boolean> }) {
  const [open, setOpen] = useState(false);
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [busy, setBusy] = useState(false);
  const ready = current !== "" && next.length >= MIN_PASSWORD_LENGTH && !busy;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    setBusy(true);
    const done = await change(current, next);
    setBusy(false);
    if (done) {
      setOpen(false);
      setCurrent("");
      setNext("");
    }
  };

  return (
    // its parts join the card's row: the button beside the auto-lock choice, the form on a line of its own
    <div className="contents">
      <button type="button" aria-expanded={open} className={smallButtonClass} onClick={() => setOpen((o) => !o)}>
        {T.CHANGE_PASSWORD}
      </button>
      {open && (
        <form onSubmit={submit} className="flex basis-full flex-wrap items-center gap-2">
          <LabelledField
            type="password"
            label={T.CURRENT_PASSWORD}
            autoComplete="current-password"
            value={current}
            onChange={(e) => setCurrent(e.target.value)}
            className={`${fieldClass} min-w-0 flex-1 basis-48`}
          />
          <LabelledField
            type="password"
            label={T.NEW_PASSWORD}
            autoComplete="new-password"
            value={next}
            onChange={(e) => setNext(e.target.value)}
            className={`${fieldClass} min-w-0 flex-1 basis-40`}
          />
          <button type="submit" disabled={!ready} className={smallButtonClass}>
            {T.SAVE}
          </button>
        </form>
      )}
    </div>
  );
}
