import { useState } from "react";
import { DbDialog, inputClass } from "./DbDialog";
import { DB_TEXTS } from "./texts";

/** One name to type: a new table's, or a table's or view's new name. Gives the trimmed name. */
export function NameDialog({
  title,
  submitLabel,
  initial = "",
  onSubmit,
  onClose,
}: {
  title: string;
  submitLabel: string;
  initial?: string;
  onSubmit: (name: string) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState(initial);
  const trimmed = name.trim();
  return (
    <DbDialog title={title} submitLabel={submitLabel} canSubmit={trimmed !== ""} onSubmit={() => onSubmit(trimmed)} onClose={onClose}>
      <input
        autoFocus
        aria-label={DB_TEXTS.name}
        placeholder={DB_TEXTS.name}
        className={inputClass}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
    </DbDialog>
  );
}
