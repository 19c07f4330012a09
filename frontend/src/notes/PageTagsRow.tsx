import { Plus, X } from "lucide-react";
import { useMemo, useState } from "react";
import type { NoteTagDto } from "../client/types";
import { TagDot, TagMenu } from "../services/tags";
import { TEXTS } from "./texts";

/** The page's tags as chips in tag order, each removable, and "Add tag" for the tag picker. */
export function PageTagsRow({
  tags,
  assigned,
  onAssign,
  onRemove,
  onCreate,
}: {
  tags: readonly NoteTagDto[];
  assigned: ReadonlySet<string>;
  onAssign: (tagUuid: string) => Promise<unknown>;
  onRemove: (tagUuid: string) => void;
  onCreate: (name: string, color: string) => Promise<string>;
}) {
  const [button, setButton] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const chips = useMemo(
    () =>
      tags
        .filter((t) => assigned.has(t.uuid))
        .sort((a, b) => a.position - b.position || (a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0)),
    [tags, assigned],
  );
  return (
    <div role="group" aria-label={TEXTS.pageTags} className="flex flex-wrap items-center gap-1.5">
      {chips.map((tag) => (
        <span key={tag.uuid} className="inline-flex max-w-full items-center gap-1.5 rounded-full border bg-card px-2 py-0.5 text-xs">
          <TagDot color={tag.color} />
          <span className="truncate">{tag.name}</span>
          <button
            type="button"
            aria-label={TEXTS.removeTag(tag.name)}
            className="-mr-1 rounded-full p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
            onClick={() => onRemove(tag.uuid)}
          >
            <X aria-hidden className="size-3" />
          </button>
        </span>
      ))}
      <button
        ref={setButton}
        type="button"
        aria-expanded={open}
        className="inline-flex items-center gap-1 rounded-full border border-dashed px-2 py-0.5 text-xs text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
        onClick={() => setOpen((o) => !o)}
      >
        <Plus aria-hidden className="size-3" />
        {TEXTS.addTag}
      </button>
      {open && <TagMenu tags={tags} assigned={assigned} anchor={button} onClose={() => setOpen(false)} onAssign={onAssign} onCreate={onCreate} />}
    </div>
  );
}
