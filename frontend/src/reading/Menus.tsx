import { useEffect } from "react";
import type { ReadingListDto } from "../client/types";
import { ContextMenuFrame, MenuHeading, MenuItem } from "../services/menus/ContextMenuFrame";
import { TEXTS } from "./texts";

/** Closes a menu when the window is resized, as it is placed against the window's edges. */
function useCloseOnResize(onClose: () => void) {
  useEffect(() => {
    window.addEventListener("resize", onClose);
    return () => window.removeEventListener("resize", onClose);
  }, [onClose]);
}

/** A list entry's right-click menu. */
export function ListMenu({
  x,
  y,
  onRename,
  onTags,
  onDelete,
  onClose,
}: {
  x: number;
  y: number;
  onRename(): void;
  onTags(): void;
  onDelete(): void;
  onClose(): void;
}) {
  useCloseOnResize(onClose);
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <ContextMenuFrame x={x} y={y} label={TEXTS.listMenu} onClose={onClose}>
      <MenuItem onSelect={run(onRename)}>{TEXTS.rename}</MenuItem>
      <MenuItem onSelect={run(onTags)}>{TEXTS.tags}</MenuItem>
      <MenuItem destructive onSelect={run(onDelete)}>
        {TEXTS.deleteList}
      </MenuItem>
    </ContextMenuFrame>
  );
}

/** A page row's right-click menu: its tags, and the lists it can move to. */
export function PageMenu({
  x,
  y,
  targets,
  onTags,
  onMove,
  onClose,
}: {
  x: number;
  y: number;
  /** every list except the page's own */
  targets: readonly ReadingListDto[];
  onTags(): void;
  onMove(list: ReadingListDto): void;
  onClose(): void;
}) {
  useCloseOnResize(onClose);
  return (
    <ContextMenuFrame x={x} y={y} label={TEXTS.pageMenu} onClose={onClose}>
      <MenuItem
        onSelect={() => {
          onClose();
          onTags();
        }}
      >
        {TEXTS.tags}
      </MenuItem>
      <MenuHeading>{TEXTS.moveTo}</MenuHeading>
      {targets.length === 0 ? (
        <p className="px-2 py-1.5 text-muted-foreground">{TEXTS.noOtherLists}</p>
      ) : (
        targets.map((list) => (
          <MenuItem
            key={list.uuid}
            onSelect={() => {
              onClose();
              onMove(list);
            }}
          >
            <span className="truncate">{list.name}</span>
          </MenuItem>
        ))
      )}
    </ContextMenuFrame>
  );
}
