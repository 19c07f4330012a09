import * as Popover from "@radix-ui/react-popover";
import { Check, Plus } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { MenuField } from "./MenuField";
import { TagDot } from "./TagDot";
import { newTagColor } from "./tagColor";
import { enterChoice, tagMenuView, type TagLike } from "./tagMenu";
import { TEXT } from "./texts";

export interface MenuTag extends TagLike {
  color: string | null;
}

/** Where the menu hangs: under an element, or under a point (a right-click). */
export type TagMenuAnchor = HTMLElement | null | { x: number; y: number };

export interface TagMenuProps {
  tags: readonly MenuTag[];
  assigned: ReadonlySet<string>;
  onAssign: (tagUuid: string) => unknown;
  /** makes a tag and answers its uuid */
  onCreate: (name: string, color: string) => Promise<string>;
  /** given, the menu toggles tags and stays open; else it picks one unassigned tag and closes */
  onRemove?: (tagUuid: string) => unknown;
  onClose: () => void;
  anchor: TagMenuAnchor;
  align?: "left" | "right";
}

function anchorRect(anchor: TagMenuAnchor): DOMRect {
  if (anchor === null) return new DOMRect(0, 0, 0, 0);
  if (anchor instanceof HTMLElement) return anchor.getBoundingClientRect();
  return new DOMRect(anchor.x, anchor.y, 0, 0);
}

// tag commands that fail are left to the next refresh, which shows what holds
const quietly = async (run: () => unknown) => {
  try {
    await run();
    return true;
  } catch {
    return false;
  }
};

/** Finds, assigns, removes and creates tags for one item. */
export function TagMenu({ tags, assigned, onAssign, onCreate, onRemove, onClose, anchor, align = "left" }: TagMenuProps) {
  const mode = onRemove ? "toggle" : "pick";
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const busy = useRef(false);
  const view = useMemo(() => tagMenuView(tags, assigned, text, mode), [tags, assigned, text, mode]);
  const virtualRef = useRef({ getBoundingClientRect: () => anchorRect(anchor) });
  virtualRef.current.getBoundingClientRect = () => anchorRect(anchor);

  const choose = (tag: MenuTag) => {
    if (onRemove && assigned.has(tag.uuid)) {
      void quietly(() => onRemove(tag.uuid));
      return;
    }
    void quietly(() => onAssign(tag.uuid));
    if (!onRemove) onClose();
  };

  const create = async (name: string) => {
    if (busy.current) return;
    busy.current = true;
    const color = newTagColor(tags.map((t) => t.color));
    let made = "";
    const ok = await quietly(async () => {
      made = await onCreate(name, color);
      await onAssign(made);
    });
    busy.current = false;
    if (!ok) return;
    if (onRemove) {
      setText("");
      input.current?.focus();
    } else onClose();
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter" || e.nativeEvent.isComposing) return;
    e.preventDefault();
    const choice = enterChoice(view, assigned);
    if (choice?.kind === "choose") choose(choice.tag);
    else if (choice?.kind === "create") void create(choice.name);
  };

  const empty = view.shown.length === 0 && view.createName === null;
  return (
    <Popover.Root open onOpenChange={(open) => !open && onClose()}>
      <Popover.Anchor virtualRef={virtualRef} />
      <Popover.Portal>
        <Popover.Content
          side="bottom"
          align={align === "right" ? "end" : "start"}
          sideOffset={4}
          collisionPadding={8}
          aria-label="Tags"
          className="z-50 w-60 rounded-lg border bg-popover p-1 text-sm text-popover-foreground shadow-lg outline-none"
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            input.current?.focus();
          }}
          onEscapeKeyDown={(e) => e.stopPropagation()}
          onInteractOutside={(e) => {
            // the element the menu hangs from toggles it itself
            if (anchor instanceof HTMLElement && e.target instanceof Node && anchor.contains(e.target)) e.preventDefault();
          }}
        >
          <MenuField inputRef={input} value={text} onChange={setText} onKeyDown={onKeyDown} placeholder={TEXT.findOrCreate} />
          <div className="max-h-64 overflow-auto">
            {view.shown.map((tag) => {
              const on = assigned.has(tag.uuid);
              return (
                <button
                  key={tag.uuid}
                  type="button"
                  aria-pressed={onRemove ? on : undefined}
                  className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left outline-none hover:bg-accent focus-visible:bg-accent"
                  onClick={() => choose(tag)}
                >
                  <TagDot color={tag.color} />
                  <span className="min-w-0 flex-1 truncate">{tag.name}</span>
                  {onRemove && on && <Check aria-hidden className="size-4 shrink-0" />}
                </button>
              );
            })}
            {view.createName !== null && (
              <button
                type="button"
                className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left outline-none hover:bg-accent focus-visible:bg-accent"
                onClick={() => void create(view.createName!)}
              >
                <Plus aria-hidden className="size-4 shrink-0" />
                <span className="min-w-0 flex-1 truncate">{TEXT.create(view.createName)}</span>
              </button>
            )}
            {empty && <p className="px-2 py-1.5 text-muted-foreground">{tags.length === 0 ? TEXT.firstTag : TEXT.noMatch}</p>}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
