import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { Check, FileDown, History, MoreHorizontal, Star, StarOff } from "lucide-react";
import { MODES, TEXTS, type PageMode } from "./texts";

const itemClass =
  "flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent";

/** The page's menu: its mode (plain pages only), the Markdown export, the favourite flag and, when offered, the history panel. */
export function PageActionsMenu({
  plain,
  mode,
  onMode,
  onExport,
  favorite,
  onFavorite,
  history,
}: {
  plain: boolean;
  mode: PageMode;
  onMode: (mode: PageMode) => void;
  onExport: () => void;
  favorite: boolean;
  onFavorite: () => void;
  /** absent where the panel has no room */
  history?: { open: boolean; onToggle: () => void };
}) {
  const badge = plain && mode !== "edit" ? MODES.find((m) => m.value === mode)! : null;
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          aria-label={badge ? TEXTS.pageActionsMode(badge.label) : TEXTS.pageActions}
          title={TEXTS.pageActions}
          className="relative inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        >
          <MoreHorizontal aria-hidden className="size-4" />
          {badge && (
            <span aria-hidden className="absolute -right-1 -top-1 rounded bg-primary px-1 text-[9px] font-semibold leading-3.5 text-primary-foreground">
              {badge.label}
            </span>
          )}
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          collisionPadding={8}
          className="z-50 min-w-52 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg"
        >
          {plain && (
            <>
              <DropdownMenu.Label className="px-2 py-1 text-xs font-semibold text-muted-foreground">{TEXTS.modeGroup}</DropdownMenu.Label>
              <DropdownMenu.RadioGroup value={mode} onValueChange={(v) => onMode(v as PageMode)}>
                {MODES.map((m) => (
                  <DropdownMenu.RadioItem key={m.value} value={m.value} title={m.tooltip} className={itemClass}>
                    <span className="inline-flex size-4 items-center justify-center">
                      <DropdownMenu.ItemIndicator>
                        <Check aria-hidden className="size-4" />
                      </DropdownMenu.ItemIndicator>
                    </span>
                    {m.label}
                  </DropdownMenu.RadioItem>
                ))}
              </DropdownMenu.RadioGroup>
              <DropdownMenu.Separator className="my-1 h-px bg-border" />
            </>
          )}
          {history && (
            <DropdownMenu.Item className={itemClass} onSelect={history.onToggle}>
              <History aria-hidden className="size-4" />
              {history.open ? TEXTS.hideHistory : TEXTS.showHistory}
            </DropdownMenu.Item>
          )}
          <DropdownMenu.Item className={itemClass} title={TEXTS.exportTooltip} onSelect={onExport}>
            <FileDown aria-hidden className="size-4" />
            {TEXTS.exportMarkdown}
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={onFavorite}>
            {favorite ? <StarOff aria-hidden className="size-4" /> : <Star aria-hidden className="size-4" />}
            {favorite ? TEXTS.removeFavorite : TEXTS.addFavorite}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
