import * as Dialog from "@radix-ui/react-dialog";
import type { LucideIcon } from "lucide-react";
import { useRef, type KeyboardEvent, type ReactNode } from "react";

interface OverlayDialogProps {
  label: string;
  icon: LucideIcon;
  placeholder: string;
  value: string;
  onValueChange(value: string): void;
  onInputKeyDown(event: KeyboardEvent<HTMLInputElement>): void;
  /** the id of the selected row, for screen readers */
  activeId: string | undefined;
  /** Escape or a press on the backdrop */
  onDismiss(): void;
  /** called when the dialog has gone, in place of the usual focus return */
  onClosed(): void;
  children: ReactNode;
}

/** A search-style box near the top of a dimmed page: the input, then what it lists. */
export function OverlayDialog(props: OverlayDialogProps) {
  const { label, icon: Icon, placeholder, value, onValueChange, onInputKeyDown, activeId, onDismiss, onClosed, children } = props;
  const input = useRef<HTMLInputElement>(null);
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onDismiss()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed left-1/2 top-[12vh] z-50 flex max-h-[70vh] w-[min(36rem,calc(100vw-2rem))] -translate-x-1/2 flex-col overflow-hidden rounded-xl border bg-popover text-popover-foreground shadow-xl outline-none"
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            input.current?.focus();
          }}
          onEscapeKeyDown={(e) => {
            e.preventDefault();
            onDismiss();
          }}
          onCloseAutoFocus={(e) => {
            e.preventDefault();
            onClosed();
          }}
        >
          <Dialog.Title className="sr-only">{label}</Dialog.Title>
          <div className="flex items-center gap-2 border-b px-3">
            <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
            <input
              ref={input}
              role="combobox"
              aria-expanded="true"
              aria-controls="overlay-rows"
              aria-activedescendant={activeId}
              aria-label={placeholder}
              autoComplete="off"
              spellCheck={false}
              className="h-11 min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
              placeholder={placeholder}
              value={value}
              onChange={(e) => onValueChange(e.target.value)}
              onKeyDown={onInputKeyDown}
            />
          </div>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
