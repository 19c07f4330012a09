import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useRef, useState, type CSSProperties, type ReactNode } from "react";

/** The dialog's title where the frame's children draw it (in a header of their own). */
export const ModalTitle = Dialog.Title;

/**
 * The frame of the interface's modal dialogs: a dimmed backdrop and the focus
 * kept inside. Escape and a press that starts and ends on the backdrop close
 * it (a drag out of the box onto the backdrop does not); the focus then goes
 * back to what held it before. With `label` the dialog is named by a hidden
 * title; without, its children draw a `ModalTitle` or a `ModalHeader`.
 */
export function ModalFrame({
  label,
  onClose,
  children,
  className = "",
  backdropClassName = "items-start pt-[12vh]",
  backdropTestId,
  style,
  onOpenAutoFocus,
  onEscapeKeyDown,
}: {
  label?: string;
  onClose: () => void;
  children: ReactNode;
  /** the box's own width, padding and layout */
  className?: string;
  /** where the backdrop holds the box: near the top unless given */
  backdropClassName?: string;
  backdropTestId?: string;
  style?: CSSProperties;
  onOpenAutoFocus?: (event: Event) => void;
  onEscapeKeyDown?: (event: KeyboardEvent) => void;
}) {
  const pressedBackdrop = useRef(false);
  const [returnFocus] = useState(() => (typeof document === "undefined" ? null : document.activeElement));
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay
          data-testid={backdropTestId}
          className={`fixed inset-0 z-50 flex justify-center overflow-y-auto bg-black/40 p-4 ${backdropClassName}`}
          onPointerDown={(e) => {
            pressedBackdrop.current = e.target === e.currentTarget;
          }}
          onClick={(e) => {
            if (pressedBackdrop.current && e.target === e.currentTarget) onClose();
            pressedBackdrop.current = false;
          }}
        >
          <Dialog.Content
            aria-label={label}
            aria-describedby={undefined}
            className={`w-full rounded-xl border bg-popover text-popover-foreground shadow-lg outline-none ${className}`}
            style={style}
            // the backdrop's own handlers decide, and the dialogs opened from this one sit outside it
            onPointerDownOutside={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
            onOpenAutoFocus={onOpenAutoFocus}
            onEscapeKeyDown={onEscapeKeyDown}
            onCloseAutoFocus={(e) => {
              e.preventDefault();
              if (returnFocus instanceof HTMLElement && returnFocus.isConnected) returnFocus.focus();
            }}
          >
            {label !== undefined && <Dialog.Title className="sr-only">{label}</Dialog.Title>}
            {children}
          </Dialog.Content>
        </Dialog.Overlay>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** A dialog's title row: the title, and the close button at its end. */
export function ModalHeader({ title, closeLabel, className = "" }: { title: string; closeLabel: string; className?: string }) {
  return (
    <div className={`flex items-center gap-2 ${className}`}>
      <Dialog.Title className="min-w-0 flex-1 text-lg font-semibold">{title}</Dialog.Title>
      <Dialog.Close
        aria-label={closeLabel}
        title={closeLabel}
        className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
      >
        <X aria-hidden className="size-4" />
      </Dialog.Close>
    </div>
  );
}
