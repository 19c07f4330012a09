import * as AlertDialog from "@radix-ui/react-alert-dialog";
import { useRef } from "react";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  /** "Delete" unless given */
  confirmLabel?: string;
  /** "Cancel" unless given */
  cancelLabel?: string;
  /** drawn in the destructive colour (the default), else the primary one */
  destructive?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/**
 * A modal yes/no question over a dimmed page. It sends nothing itself: the
 * owner acts on confirm and closes it on either answer. The confirm button
 * takes the focus; Escape and a press that both starts and ends on the
 * backdrop cancel (a drag out of the box onto the backdrop does not).
 */
export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel = "Delete",
  cancelLabel = "Cancel",
  destructive = true,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  const pressOnBackdrop = useRef(false);
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onCancel()}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay
          data-testid="confirm-backdrop"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
          onMouseDown={(e) => {
            pressOnBackdrop.current = e.target === e.currentTarget;
          }}
          onMouseUp={(e) => {
            const startedHere = pressOnBackdrop.current;
            pressOnBackdrop.current = false;
            if (startedHere && e.target === e.currentTarget) onCancel();
          }}
        >
          <AlertDialog.Content
            aria-modal="true"
            aria-label={title}
            className="w-full max-w-sm space-y-3 rounded-xl border bg-popover p-5 text-popover-foreground shadow-lg"
            onOpenAutoFocus={(e) => {
              e.preventDefault();
              confirmRef.current?.focus();
            }}
            onEscapeKeyDown={(e) => {
              e.preventDefault();
              onCancel();
            }}
          >
            <AlertDialog.Title className="text-base font-semibold">{title}</AlertDialog.Title>
            <AlertDialog.Description className="text-sm text-muted-foreground">{message}</AlertDialog.Description>
            <div className="flex justify-end gap-2 pt-2">
              <button
                type="button"
                className="rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                onClick={onCancel}
              >
                {cancelLabel}
              </button>
              <button
                ref={confirmRef}
                type="button"
                className={`rounded-md px-3 py-1.5 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring ${
                  destructive ? "bg-destructive text-white" : "bg-primary text-primary-foreground"
                }`}
                onClick={onConfirm}
              >
                {confirmLabel}
              </button>
            </div>
          </AlertDialog.Content>
        </AlertDialog.Overlay>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
