import { Plus, X } from "lucide-react";
import { useMemo, useState } from "react";
import { getClient } from "../../client/getClient";
import { EntityTagMenu } from "./EntityTagMenu";
import { TagDot } from "./TagDot";
import { TEXT } from "./texts";
import { useEntityTags, useNoteTags } from "./useTags";

/** An item's tags in its details: a chip per tag, each removable, and "Add tag" for the tag menu. */
export function TagEditor({ entityKind, entityUuid, label = TEXT.editorLabel }: { entityKind: string; entityUuid: string; label?: string }) {
  const tags = useNoteTags();
  const links = useEntityTags();
  const [button, setButton] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const assigned = useMemo(() => {
    const mine = new Set(links.filter((l) => l.entityKind === entityKind && l.entityUuid === entityUuid).map((l) => l.tagUuid));
    return tags.filter((t) => mine.has(t.uuid));
  }, [tags, links, entityKind, entityUuid]);
  const remove = (tag: string) => getClient().removeEntityTag(entityKind, entityUuid, tag).catch(() => {});
  return (
    <div className="space-y-1.5">
      <div className="text-xs font-medium text-muted-foreground">{label}</div>
      <div className="flex flex-wrap items-center gap-1.5">
        {assigned.map((tag) => (
          <span key={tag.uuid} className="inline-flex max-w-full items-center gap-1.5 rounded-full border px-2 py-0.5 text-xs">
            <TagDot color={tag.color} />
            <span className="truncate">{tag.name}</span>
            <button
              type="button"
              aria-label={TEXT.removeTag(tag.name)}
              className="-mr-1 rounded-full p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
              onClick={() => void remove(tag.uuid)}
            >
              <X className="size-3" />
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
          {TEXT.addTag}
        </button>
      </div>
      {open && <EntityTagMenu entityKind={entityKind} entityUuid={entityUuid} anchor={button} onClose={() => setOpen(false)} />}
    </div>
  );
}
