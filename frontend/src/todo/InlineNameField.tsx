import { useRef, useState } from "react";
import { renamedTo } from "./inlineEdit";

/**
 * A field in place of a name: Enter or leaving it commits (once), Escape
 * cancels; a blank or unchanged name sends nothing.
 */
export function InlineNameField({
  name,
  label,
  onCommit,
  onDone,
  className = "",
}: {
  name: string;
  label: string;
  onCommit(name: string): void;
  onDone(): void;
  className?: string;
}) {
  const [text, setText] = useState(name);
  const finished = useRef(false);
  const finish = (commit: boolean) => {
    if (finished.current) return;
    finished.current = true;
    const next = commit ? renamedTo(name, text) : null;
    if (next !== null) onCommit(next);
    onDone();
  };
  return (
    <input
      autoFocus
      aria-label={label}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onFocus={(e) => e.target.select()}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          e.preventDefault();
          finish(true);
        } else if (e.key === "Escape") {
          e.preventDefault();
          finish(false);
        }
      }}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      className={`min-w-0 flex-1 rounded border bg-background px-1 py-0.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring ${className}`}
    />
  );
}
