import * as Dialog from "@radix-ui/react-dialog";
import { Lock } from "lucide-react";
import { useRef, type ReactNode, type RefObject } from "react";

/**
 * The modal frame of the vault dialogs: a dimmed backdrop, a lock icon
 * before the heading, the focus kept inside. Escape and a press that both
 * starts and ends on the backdrop close it, unless `dismissable` is false.
 */
export function VaultDialog({
  label,
  heading,
  description,
  dismissable = true,
  initialFocus,
  onClose,
  children,
}: {
  /** The dialog's accessible name. */
  label: string;
  heading: string;
  description: string;
  dismissable?: boolean;
  /** The element focused on opening; the first focusable one without it. */
  initialFocus?: RefObject<HTMLElement | null>;
  onClose: () => void;
  children: ReactNode;
}) {
  const pressedBackdrop = useRef(false);
  return (
    <Dialog.Root open onOpenChange={(open) => !open && dismissable && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay
          className="fixed inset-0 z-50 flex items-center justify-center overflow-y-auto bg-black/40 p-4"
          onPointerDown={(e) => {
            pressedBackdrop.current = e.target === e.currentTarget;
          }}
          onClick={(e) => {
            if (dismissable && pressedBackdrop.current && e.target === e.currentTarget) onClose();
            pressedBackdrop.current = false;
          }}
        >
          <Dialog.Content
            aria-label={label}
            aria-labelledby={undefined}
            className="w-full max-w-md space-y-4 rounded-xl border bg-popover p-5 text-popover-foreground shadow-lg outline-none"
            // the backdrop's own handlers decide; a press outside alone never closes
            onPointerDownOutside={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
            onEscapeKeyDown={(e) => {
              if (!dismissable) e.preventDefault();
            }}
            onOpenAutoFocus={(e) => {
              if (!initialFocus?.current) return;
              e.preventDefault();
              initialFocus.current.focus();
            }}
          >
            <Dialog.Title className="flex items-center gap-2 text-lg font-semibold">
              <Lock aria-hidden className="size-5 shrink-0 text-amber-500" />
              <span className="min-w-0 break-words">{heading}</span>
            </Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
            {children}
          </Dialog.Content>
        </Dialog.Overlay>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
