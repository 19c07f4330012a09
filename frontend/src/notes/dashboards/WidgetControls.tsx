import { ArrowDown, ArrowUp, Pencil, Trash2 } from "lucide-react";
import { DASH_TEXTS } from "./texts";

const iconButton =
  "inline-flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring disabled:pointer-events-none disabled:opacity-30";

/**
 * The buttons of a heading row or a card, shown while it is hovered or holds
 * the focus, and always where there is no hover. Moves are over the whole
 * list, so the first widget cannot go up and the last cannot go down.
 */
export function WidgetControls({
  first,
  last,
  onMove,
  onEdit,
  onDelete,
}: {
  first: boolean;
  last: boolean;
  onMove: (by: -1 | 1) => void;
  /** none for a widget this version cannot edit */
  onEdit: (() => void) | null;
  onDelete: () => void;
}) {
  return (
    <span className="ml-auto flex shrink-0 gap-0.5 opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 [@media(hover:none)]:opacity-100">
      <button type="button" aria-label={DASH_TEXTS.moveUp} title={DASH_TEXTS.moveUp} className={iconButton} disabled={first} onClick={() => onMove(-1)}>
        <ArrowUp aria-hidden className="size-3.5" />
      </button>
      <button type="button" aria-label={DASH_TEXTS.moveDown} title={DASH_TEXTS.moveDown} className={iconButton} disabled={last} onClick={() => onMove(1)}>
        <ArrowDown aria-hidden className="size-3.5" />
      </button>
      {onEdit && (
        <button type="button" aria-label={DASH_TEXTS.edit} title={DASH_TEXTS.edit} className={iconButton} onClick={onEdit}>
          <Pencil aria-hidden className="size-3.5" />
        </button>
      )}
      <button type="button" aria-label={DASH_TEXTS.delete} title={DASH_TEXTS.delete} className={`${iconButton} hover:text-destructive`} onClick={onDelete}>
        <Trash2 aria-hidden className="size-3.5" />
      </button>
    </span>
  );
}
