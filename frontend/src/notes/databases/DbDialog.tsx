import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { ModalFrame, ModalTitle } from "../../services/dialogs";
import { DB_TEXTS } from "./texts";

export const inputClass =
  "w-full rounded-md border bg-background px-2.5 py-1.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring";
export const buttonClass =
  "inline-flex items-center justify-center gap-1.5 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring disabled:opacity-50 disabled:pointer-events-none";
export const primaryClass =
  "inline-flex items-center justify-center rounded-md bg-primary px-3 py-1.5 text-sm font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring disabled:opacity-50 disabled:pointer-events-none";

/**
 * The frame every database dialog shares: the modal frame with the dialog
 * near the top, a title bar that drags the dialog along, and Escape taken
 * before anything else sees it. The footer holds "Cancel" and the submit
 * button, disabled while `canSubmit` is false; `extra` sits at the footer's
 * start.
 */
export function DbDialog({
  title,
  submitLabel,
  canSubmit,
  onSubmit,
  onClose,
  extra,
  children,
}: {
  title: string;
  submitLabel: string;
  canSubmit: boolean;
  onSubmit: () => void;
  onClose: () => void;
  extra?: ReactNode;
  children: ReactNode;
}) {
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const drag = useRef<{ pointer: number; x: number; y: number } | null>(null);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (canSubmit) onSubmit();
  };

  return (
    <ModalFrame
      onClose={onClose}
      backdropClassName="items-start pt-[10vh]"
      backdropTestId="db-dialog-backdrop"
      className="max-w-md"
      style={{ transform: `translate(${offset.x}px, ${offset.y}px)` }}
      // the listener runs in the capture phase: stopping here keeps Escape from everything else
      onEscapeKeyDown={(e) => e.stopPropagation()}
    >
      <div
        data-testid="db-dialog-title-bar"
        className="flex cursor-move touch-none items-center border-b px-4 py-2.5 select-none"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.currentTarget.setPointerCapture?.(e.pointerId);
          drag.current = { pointer: e.pointerId, x: e.clientX - offset.x, y: e.clientY - offset.y };
        }}
        onPointerMove={(e) => {
          const at = drag.current;
          if (at && at.pointer === e.pointerId) setOffset({ x: e.clientX - at.x, y: e.clientY - at.y });
        }}
        onPointerUp={() => {
          drag.current = null;
        }}
        onPointerCancel={() => {
          drag.current = null;
        }}
      >
        <ModalTitle className="text-sm font-semibold">{title}</ModalTitle>
      </div>
      <form onSubmit={submit} className="space-y-3 p-4">
        {children}
        <div className="flex items-center gap-2 pt-1">
          {extra}
          <span className="flex-1" />
          <button type="button" className={buttonClass} onClick={onClose}>
            {DB_TEXTS.cancel}
          </button>
          <button type="submit" className={primaryClass} disabled={!canSubmit}>
            {submitLabel}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
