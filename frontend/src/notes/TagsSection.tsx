import { ChevronDown, ChevronRight, Settings2 } from "lucide-react";
import { useState } from "react";
import type { NoteTagDto } from "../client/types";
import { readLocal, writeLocal } from "../services/storage";
import { TagDot } from "../services/tags";
import { STORAGE_KEYS, TEXTS } from "./texts";

/** The sidebar's tags: a collapsible list with each tag's link count; a row sets or clears the filter to that tag alone. */
export function TagsSection({
  tags,
  counts,
  activeTag,
  onChoose,
  onManage,
}: {
  tags: readonly NoteTagDto[];
  counts: ReadonlyMap<string, number>;
  /** the tag the filter holds alone, if any */
  activeTag: string | null;
  onChoose: (tagUuid: string) => void;
  onManage: () => void;
}) {
  const [expanded, setExpanded] = useState(() => readLocal(STORAGE_KEYS.tagsExpanded) !== "0");
  if (tags.length === 0) return null;
  const Chevron = expanded ? ChevronDown : ChevronRight;
  return (
    <section aria-label={TEXTS.tags} className="mt-3 px-2">
      <div className="flex items-center gap-1">
        <button
          type="button"
          aria-expanded={expanded}
          className="flex flex-1 items-center gap-1 rounded-md px-2 py-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={() => {
            writeLocal(STORAGE_KEYS.tagsExpanded, expanded ? "0" : "1");
            setExpanded(!expanded);
          }}
        >
          <Chevron aria-hidden className="size-3.5" />
          {TEXTS.tags}
        </button>
        <button
          type="button"
          aria-label={TEXTS.manageTags}
          title={TEXTS.manageTags}
          className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
          onClick={onManage}
        >
          <Settings2 aria-hidden className="size-3.5" />
        </button>
      </div>
      {expanded && (
        <ul className="mt-1 space-y-px">
          {tags.map((tag) => {
            const active = tag.uuid === activeTag;
            return (
              <li key={tag.uuid}>
                <button
                  type="button"
                  aria-pressed={active}
                  className={`flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
                    active ? "bg-accent font-medium" : ""
                  }`}
                  onClick={() => onChoose(tag.uuid)}
                >
                  <TagDot color={tag.color} />
                  <span className="min-w-0 flex-1 truncate">{tag.name}</span>
                  <span className="text-xs tabular-nums text-muted-foreground">{counts.get(tag.uuid) ?? 0}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
