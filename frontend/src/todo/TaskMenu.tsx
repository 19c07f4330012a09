import type { ListDto } from "../client/types";
import { ContextMenuFrame, MenuHeading, MenuItem } from "../services/menus/ContextMenuFrame";
import { sidebarRows } from "./listTree";
import { TEXT } from "./texts";

export interface TaskMenuProps {
  x: number;
  y: number;
  /** The task's own list, left out of "Move to". */
  listId: number;
  lists: readonly ListDto[];
  canIndent: boolean;
  canOutdent: boolean;
  onIndent(): void;
  onOutdent(): void;
  onMoveTo(list: ListDto): void;
  onClose(): void;
}

const NOTHING_COLLAPSED: ReadonlySet<string> = new Set();

/** The menu of a task row: nesting, and moving the task (with its subtasks) to another list. */
export function TaskMenu(props: TaskMenuProps) {
  const targets = sidebarRows({ lists: props.lists, collapsed: NOTHING_COLLAPSED }).filter(
    (r) => r.list.kind === "list" && r.list.id !== props.listId,
  );
  const run = (action: () => void) => () => {
    action();
    props.onClose();
  };
  return (
    <ContextMenuFrame x={props.x} y={props.y} label={TEXT.taskMenu} onClose={props.onClose}>
      <MenuHeading>{TEXT.nesting}</MenuHeading>
      <MenuItem disabled={!props.canIndent} onSelect={run(props.onIndent)}>
        {TEXT.indent}
      </MenuItem>
      <MenuItem disabled={!props.canOutdent} onSelect={run(props.onOutdent)}>
        {TEXT.outdent}
      </MenuItem>
      <MenuHeading>{TEXT.moveTo}</MenuHeading>
      {targets.length === 0 ? (
        <p className="px-2 py-1.5 text-sm text-muted-foreground">{TEXT.noOtherLists}</p>
      ) : (
        targets.map((r) => (
          <MenuItem key={r.list.id} indent={0.75 + 0.875 * r.depth} onSelect={run(() => props.onMoveTo(r.list))}>
            {r.list.name}
          </MenuItem>
        ))
      )}
    </ContextMenuFrame>
  );
}
