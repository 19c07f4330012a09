import * as Popover from "@radix-ui/react-popover";
import * as Tooltip from "@radix-ui/react-tooltip";
import { Funnel } from "lucide-react";
import { useRef, useState } from "react";
import { FilterPopover } from "./FilterPopover";
import { TEXT } from "./texts";
import { useNoteTags } from "./useTags";
import { useViewFilter } from "./ViewFilterContext";
import { filterSize } from "./viewFilter";

/** The view-filter button of a module's header, with its popover; hidden while there are no tags and no filter. */
export function FilterButton({ align = "end" }: { align?: "start" | "end" }) {
  const tags = useNoteTags();
  const { filter, recents, setFilter, clear } = useViewFilter();
  const [open, setOpen] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const n = filterSize(filter);
  if (tags.length === 0 && n === 0) return null;
  const label = n > 0 ? TEXT.filterActiveLabel(n) : TEXT.filterByTag;
  const tooltip = n > 0 ? TEXT.filterActiveTooltip : TEXT.filterByTag;
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Tooltip.Provider delayDuration={400}>
        <Tooltip.Root>
          <Tooltip.Trigger asChild>
            <Popover.Trigger asChild>
              <button
                type="button"
                aria-label={label}
                className={`relative inline-flex size-8 items-center justify-center rounded-md hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
                  n > 0 ? "text-primary" : "text-muted-foreground"
                }`}
              >
                <Funnel className="size-4" aria-hidden />
                {n > 0 && (
                  <span className="absolute -right-0.5 -top-0.5 min-w-4 rounded-full bg-primary px-1 text-[10px] font-semibold leading-4 text-primary-foreground">
                    {n}
                  </span>
                )}
              </button>
            </Popover.Trigger>
          </Tooltip.Trigger>
          <Tooltip.Portal>
            <Tooltip.Content sideOffset={4} className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background">
              {tooltip}
            </Tooltip.Content>
          </Tooltip.Portal>
        </Tooltip.Root>
      </Tooltip.Provider>
      <Popover.Portal>
        <Popover.Content
          align={align}
          sideOffset={4}
          collisionPadding={8}
          aria-label={TEXT.filterByTag}
          className="z-50 rounded-lg border bg-popover p-1.5 text-popover-foreground shadow-lg outline-none"
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            input.current?.focus();
          }}
          onEscapeKeyDown={(e) => e.stopPropagation()}
        >
          <FilterPopover
            tags={tags}
            filter={filter}
            recents={recents}
            setFilter={setFilter}
            clear={clear}
            onClose={() => setOpen(false)}
            inputRef={input}
          />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
