import * as Dialog from "@radix-ui/react-dialog";
import { useRef, useState, type ReactNode } from "react";

/**
 * The modal frame of the module's dialogs: a dimmed backdrop and the focus
 * kept inside. Escape and a press that starts and ends on the backdrop close
 * it; the focus then goes back to what held it before.
 */
export function ModalFrame({
  label,
  onClose,
  children,
  className = "",
  onOpenAutoFocus,
}: {
  label: string;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  onOpenAutoFocus?: (event: Event) => void;
}) {
  const pressedBackdrop = useRef(false);
  const [returnFocus] = useState(() => (typeof document === "undefined" ? null : document.activeElement));
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay
          className="fixed inset-0 z-50 flex items-start justify-center overflow-y-auto bg-black/40 p-4 pt-[12vh]"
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
            onPointerDownOutside={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
            onOpenAutoFocus={onOpenAutoFocus}
            onCloseAutoFocus={(e) => {
              e.preventDefault();
              if (returnFocus instanceof HTMLElement && returnFocus.isConnected) returnFocus.focus();
            }}
          >
            <Dialog.Title className="sr-only">{label}</Dialog.Title>
            {children}
          </Dialog.Content>
        </Dialog.Overlay>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
