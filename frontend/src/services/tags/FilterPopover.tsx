import { useMemo, useState } from "react";
import { FilterChips, type ChipTag } from "./FilterChips";
import { MenuField } from "./MenuField";
import { TagDot } from "./TagDot";
import { TEXT } from "./texts";
import { filtersEqual, isEmptyFilter, nextTagState, tagState, withTagState, type ViewFilter } from "./viewFilter";

export interface FilterPopoverProps {
  tags: readonly ChipTag[];
  filter: ViewFilter;
  recents: readonly ViewFilter[];
  setFilter: (filter: ViewFilter) => void;
  clear: () => void;
  onClose: () => void;
  /** the field, focused when the popover opens */
  inputRef?: React.Ref<HTMLInputElement>;
}

/** The text typed, read as a query: a leading "!" (after blanks) asks to exclude. */
export function readFilterQuery(text: string): { exclude: boolean; query: string } {
  const start = text.trimStart();
  const exclude = start.startsWith("!");
  return { exclude, query: (exclude ? start.slice(1) : start).trim().toLowerCase() };
}

/** The body of the view-filter popover: recent filters, the field and a row per tag. */
export function FilterPopover({ tags, filter, recents, setFilter, clear, onClose, inputRef }: FilterPopoverProps) {
  const [text, setText] = useState("");
  const { exclude, query } = readFilterQuery(text);
  const shown = useMemo(() => tags.filter((t) => t.name.toLowerCase().includes(query)), [tags, query]);
  const otherRecents = text === "" ? recents.filter((r) => !filtersEqual(r, filter)) : [];

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter" || e.nativeEvent.isComposing || shown.length === 0) return;
    e.preventDefault();
    setFilter(withTagState(filter, shown[0].uuid, exclude ? "exclude" : "include"));
    setText("");
  };

  return (
    <div className="w-64 space-y-1 text-sm">
      {otherRecents.length > 0 && (
        <div className="space-y-1 px-1 pb-1">
          <div className="text-xs font-medium text-muted-foreground">{TEXT.recent}</div>
          {otherRecents.map((recent, i) => (
            <button
              key={i}
              type="button"
              className="flex w-full flex-wrap gap-1 rounded-md p-1 text-left hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
              onClick={() => setFilter(recent)}
            >
              <FilterChips filter={recent} tags={tags} />
            </button>
          ))}
        </div>
      )}
      <MenuField inputRef={inputRef} value={text} onChange={setText} onKeyDown={onKeyDown} placeholder={TEXT.filterField} />
      <div className="max-h-64 overflow-auto">
        {shown.map((tag) => {
          const state = tagState(filter, tag.uuid);
          return (
            <button
              key={tag.uuid}
              type="button"
              title={TEXT.cycleTooltip}
              data-state={state}
              className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left hover:bg-accent focus-visible:bg-accent focus-visible:outline-none"
              onClick={() => setFilter(withTagState(filter, tag.uuid, nextTagState(state)))}
            >
              <TagDot color={tag.color} />
              <span className={`min-w-0 flex-1 truncate ${state === "exclude" ? "text-muted-foreground line-through" : ""}`}>{tag.name}</span>
              {state === "include" && (
                <span aria-hidden className="w-3 text-center font-semibold text-primary">
                  +
                </span>
              )}
              {state === "exclude" && (
                <span aria-hidden className="w-3 text-center font-semibold text-destructive">
                  !
                </span>
              )}
              {state !== "off" && <span className="sr-only">{state === "include" ? TEXT.includedState : TEXT.excludedState}</span>}
            </button>
          );
        })}
        {shown.length === 0 && <p className="px-2 py-1.5 text-muted-foreground">{tags.length === 0 ? TEXT.noTagsYet : TEXT.noMatch}</p>}
      </div>
      {!isEmptyFilter(filter) && (
        <div className="border-t pt-1">
          <button
            type="button"
            className="w-full rounded-md px-2 py-1.5 text-left text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:bg-accent focus-visible:outline-none"
            onClick={() => {
              clear();
              onClose();
            }}
          >
            {TEXT.clearFilter}
          </button>
        </div>
      )}
    </div>
  );
}
