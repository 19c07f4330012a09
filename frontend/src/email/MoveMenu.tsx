import type { EmailFolderDto } from "../client/types";
import { ContextMenuFrame, MenuHeading, MenuItem } from "../services/menus/ContextMenuFrame";
import { MAIL_TEXT } from "./texts";

/** The menu at the pointer that moves a message into another folder of its account. */
export function MoveMenu(props: { x: number; y: number; targets: readonly EmailFolderDto[]; onMove(folder: EmailFolderDto): void; onClose(): void }) {
  return (
    <ContextMenuFrame x={props.x} y={props.y} label={MAIL_TEXT.moveTo} onClose={props.onClose}>
      <MenuHeading>{MAIL_TEXT.moveTo}</MenuHeading>
      {props.targets.length === 0 && <p className="px-2 py-1.5 text-muted-foreground">{MAIL_TEXT.noOtherFolders}</p>}
      {props.targets.map((folder) => (
        <MenuItem
          key={folder.id}
          onSelect={() => {
            props.onClose();
            props.onMove(folder);
          }}
        >
          <span className="min-w-0 flex-1 truncate">{folder.name}</span>
          {folder.offlinePolicy !== "offline" && <span className="text-xs text-muted-foreground">{MAIL_TEXT.online}</span>}
        </MenuItem>
      ))}
    </ContextMenuFrame>
  );
}
