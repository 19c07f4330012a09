import * as Tooltip from "@radix-ui/react-tooltip";
import { ChevronDown, ChevronRight, Lock, LockOpen } from "lucide-react";
import type { VaultDto } from "../../client/types";
import * as T from "./texts";

const rowClass =
  "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/**
 * One vault in a sidebar. A locked vault's row opens the unlock dialog and
 * never expands; an open vault's row shows or hides its containers and
 * offers the lock button on hover (always on touch screens, and to the
 * keyboard).
 */
export function VaultRow({
  vault,
  open,
  onUnlock,
  onToggle,
  onLock,
}: {
  vault: VaultDto;
  open: boolean;
  onUnlock: () => void;
  onToggle: () => void;
  onLock: () => void;
}) {
  const name = T.vaultDisplayName(vault.name);
  if (vault.locked) {
    return (
      <button type="button" className={rowClass} onClick={onUnlock}>
        <Lock aria-hidden className="size-4 shrink-0 text-amber-500" />
        <span className="min-w-0 flex-1 truncate">{name}</span>{" "}
        <span className="shrink-0 text-xs text-muted-foreground">{T.LOCKED_WORD}</span>
      </button>
    );
  }
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <div className="group relative">
      <button type="button" aria-expanded={open} className={rowClass} onClick={onToggle}>
        <LockOpen aria-hidden className="size-4 shrink-0 text-green-600 dark:text-green-500" />
        <span className="min-w-0 flex-1 truncate">{name}</span>
        {/* room for the lock button, which sits over the row */}
        <span aria-hidden className="w-6 shrink-0" />
        <Chevron aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      </button>
      <Tooltip.Provider delayDuration={300}>
        <Tooltip.Root>
          <Tooltip.Trigger asChild>
            <button
              type="button"
              aria-label={T.lockLabel(name)}
              className="absolute top-1/2 right-7 -translate-y-1/2 rounded p-1 text-muted-foreground opacity-0 hover:bg-background hover:text-foreground focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-ring group-hover:opacity-100 [@media(hover:none)]:opacity-100"
              onClick={onLock}
            >
              <Lock aria-hidden className="size-3.5" />
            </button>
          </Tooltip.Trigger>
          <Tooltip.Portal>
            <Tooltip.Content
              side="top"
              sideOffset={4}
              className="z-50 rounded-md bg-primary px-2 py-1 text-xs text-primary-foreground shadow"
            >
              {T.LOCK_NOW}
            </Tooltip.Content>
          </Tooltip.Portal>
        </Tooltip.Root>
      </Tooltip.Provider>
    </div>
  );
}
