import { Check, Trash2 } from "lucide-react";
import { useState } from "react";
import type { NoteTagDto } from "../client/types";
import { TAG_PALETTE, TagDot } from "../services/tags";
import { ModalFrame } from "../services/dialogs";
import { TEXTS } from "./texts";

function TagManagerRow({
  tag,
  count,
  onSave,
  onDelete,
}: {
  tag: NoteTagDto;
  count: number;
  onSave: (name: string, color: string | null) => void;
  onDelete: () => void;
}) {
  const [name, setName] = useState(tag.name);
  const [color, setColor] = useState<string | null>(tag.color || null);
  const changed = name.trim() !== tag.name || color !== (tag.color || null);
  const save = () => {
    if (name.trim() === "") {
      setName(tag.name);
      setColor(tag.color || null);
      return;
    }
    onSave(name.trim(), color);
  };
  return (
    <li className="space-y-2 px-4 py-3">
      <div className="flex items-center gap-2">
        <TagDot color={color} className="size-3" />
        <input
          aria-label={TEXTS.tagName}
          value={name}
          className="min-w-0 flex-1 rounded-md border bg-background px-2 py-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              save();
            }
          }}
        />
        <span className="w-16 shrink-0 text-right text-xs tabular-nums text-muted-foreground">{TEXTS.tagPageCount(count)}</span>
        {changed && (
          <button
            type="button"
            aria-label={TEXTS.saveTag}
            title={TEXTS.saveTooltip}
            className="rounded-md p-1.5 text-primary hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
            onClick={save}
          >
            <Check aria-hidden className="size-4" />
          </button>
        )}
        <button
          type="button"
          aria-label={TEXTS.deleteTag(tag.name)}
          className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-destructive focus-visible:outline-2 focus-visible:outline-ring"
          onClick={onDelete}
        >
          <Trash2 aria-hidden className="size-4" />
        </button>
      </div>
      <div className="flex flex-wrap gap-1.5 pl-5">
        {TAG_PALETTE.map((hex) => (
          <button
            key={hex}
            type="button"
            aria-label={TEXTS.setColor(hex)}
            aria-pressed={color === hex}
            className={`size-5 rounded-full focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring ${
              color === hex ? "ring-2 ring-foreground ring-offset-2 ring-offset-popover" : ""
            }`}
            style={{ background: hex }}
            onClick={() => setColor(hex)}
          />
        ))}
      </div>
    </li>
  );
}

/** The dialog that renames, recolours and deletes tags. */
export function TagManager({
  tags,
  counts,
  onSave,
  onDelete,
  onClose,
}: {
  tags: readonly NoteTagDto[];
  counts: ReadonlyMap<string, number>;
  onSave: (tag: NoteTagDto, name: string, color: string | null) => void;
  onDelete: (tag: NoteTagDto) => void;
  onClose: () => void;
}) {
  return (
    <ModalFrame label={TEXTS.manageTags} onClose={onClose} className="max-w-lg">
      <div className="flex items-center justify-between border-b px-4 py-3">
        <h2 className="text-base font-semibold">{TEXTS.manageTags}</h2>
        <button
          type="button"
          className="rounded-md border px-3 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={onClose}
        >
          {TEXTS.close}
        </button>
      </div>
      {tags.length === 0 ? (
        <p className="px-4 py-6 text-sm text-muted-foreground">{TEXTS.noTagsYet}</p>
      ) : (
        <ul className="max-h-[60vh] divide-y overflow-y-auto">
          {tags.map((tag) => (
            // a row starts afresh whenever its tag changes
            <TagManagerRow
              key={`${tag.uuid}:${tag.updatedAt}`}
              tag={tag}
              count={counts.get(tag.uuid) ?? 0}
              onSave={(name, color) => onSave(tag, name, color)}
              onDelete={() => onDelete(tag)}
            />
          ))}
        </ul>
      )}
    </ModalFrame>
  );
}
