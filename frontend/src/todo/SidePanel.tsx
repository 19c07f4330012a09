import { X } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";

/**
 * The panel beside the tasks (activity, task details): a title, a close
 * button, its content. As an overlay it covers the screen, takes the focus
 * (so that the keyboard acts in it and not on the rows beneath) and closes
 * on Escape.
 */
export function SidePanel({
  title,
  closeLabel,
  overlay = false,
  onClose,
  children,
}: {
  title: string;
  closeLabel: string;
  overlay?: boolean;
  onClose(): void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (overlay) ref.current?.focus();
  }, [overlay]);
  return (
    <aside
      ref={ref}
      tabIndex={overlay ? -1 : undefined}
      aria-label={title}
      onKeyDown={
        overlay
          ? (e) => {
              if (e.key === "Escape") onClose();
            }
          : undefined
      }
      className={
        overlay
          ? "fixed inset-0 z-40 flex flex-col bg-background outline-none"
          : "flex w-80 shrink-0 flex-col border-l bg-background max-lg:w-72"
      }
    >
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{title}</h2>
        <button
          type="button"
          aria-label={closeLabel}
          onClick={onClose}
          className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        >
          <X className="size-4" />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
    </aside>
  );
}
