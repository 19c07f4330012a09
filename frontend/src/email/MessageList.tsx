import { useVirtualizer } from "@tanstack/react-virtual";
import { Archive, Paperclip, Star, Trash2 } from "lucide-react";
import { useRef, type MouseEvent, type ReactNode } from "react";
import type { EmailFolderDto } from "../client/types";
import { useContextMenu } from "../services/menus/useContextMenu";
import type { ListRow } from "./listRow";
import { MoveMenu } from "./MoveMenu";
import { shortDate } from "./messages";
import { MAIL_TEXT } from "./texts";

export const ROW_HEIGHT = 64;
export const OVERSCAN = 12;

export interface MessageListProps {
  rows: readonly ListRow[];
  selectedKey: string | null;
  /** the text shown without rows */
  emptyText: string;
  loading: boolean;
  hasMore: boolean;
  canArchive: boolean;
  onSelect(row: ListRow): void;
  onStar(row: ListRow): void;
  onArchive(row: ListRow): void;
  onDelete(row: ListRow): void;
  /** the folders the context menu offers */
  moveTargets: readonly EmailFolderDto[];
  onMove(row: ListRow, target: EmailFolderDto): void;
  onLoadMore(): void;
}

function RowAction({ label, tone, onPress, children }: { label: string; tone: string; onPress(e: MouseEvent): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={`rounded p-0.5 text-muted-foreground hover:bg-background focus-visible:outline-2 focus-visible:outline-ring ${tone}`}
      onClick={onPress}
    >
      {children}
    </button>
  );
}

function MessageRow({ row, selected, props, onMenu }: { row: ListRow; selected: boolean; props: MessageListProps; onMenu(e: MouseEvent): void }) {
  const sender = row.fromName || row.fromAddr || MAIL_TEXT.unknownSender;
  const unread = !row.isRead;
  const stop = (fn: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    fn();
  };
  return (
    <div
      role="option"
      aria-selected={selected}
      tabIndex={0}
      data-key={row.key}
      className={`group flex h-16 cursor-default items-start gap-2 border-b px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring ${selected ? "bg-accent" : "hover:bg-accent/60"}`}
      onClick={() => props.onSelect(row)}
      onKeyDown={(e) => {
        if (e.key === "Enter" && e.target === e.currentTarget) props.onSelect(row);
      }}
      onContextMenu={onMenu}
    >
      <button
        type="button"
        aria-label={row.isStarred ? MAIL_TEXT.unstar : MAIL_TEXT.star}
        className="mt-0.5 rounded p-0.5 text-muted-foreground hover:text-amber-500 focus-visible:outline-2 focus-visible:outline-ring"
        onClick={stop(() => props.onStar(row))}
      >
        <Star className={`size-4 ${row.isStarred ? "fill-amber-400 text-amber-500" : ""}`} />
      </button>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className={`min-w-0 flex-1 truncate ${unread ? "font-semibold" : ""}`}>{sender}</span>
          {row.hasAttachments && <Paperclip role="img" aria-label={MAIL_TEXT.attachment} className="size-3.5 shrink-0 text-muted-foreground" />}
          <span className="shrink-0 text-xs tabular-nums text-muted-foreground group-hover:hidden group-focus-within:hidden">{shortDate(row.sentAt)}</span>
          <span className="hidden shrink-0 items-center gap-0.5 group-hover:flex group-focus-within:flex">
            {props.canArchive && (
              <RowAction label={MAIL_TEXT.archive} tone="hover:text-foreground" onPress={stop(() => props.onArchive(row))}>
                <Archive className="size-4" />
              </RowAction>
            )}
            <RowAction label={MAIL_TEXT.delete} tone="hover:text-destructive" onPress={stop(() => props.onDelete(row))}>
              <Trash2 className="size-4" />
            </RowAction>
          </span>
        </div>
        <p className="truncate text-muted-foreground">
          <span className={unread ? "font-semibold text-foreground" : "text-foreground"}>{row.subject || MAIL_TEXT.noSubject}</span>
          {row.snippet && ` — ${row.snippet}`}
        </p>
      </div>
    </div>
  );
}

/** A folder's messages as a virtual list: only the rows in view and 12 on each side are drawn. */
export function MessageList(props: MessageListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const menu = useContextMenu<ListRow>();
  const virtualizer = useVirtualizer({
    count: props.rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
    getItemKey: (index) => props.rows[index].key,
  });

  if (props.rows.length === 0) {
    return (
      <p className="p-6 text-center text-sm text-muted-foreground">{props.loading ? MAIL_TEXT.loading : props.emptyText}</p>
    );
  }
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" data-testid="message-scroller">
      <div role="listbox" aria-label="Messages" className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = props.rows[item.index];
          return (
            <div key={item.key} className="absolute left-0 top-0 w-full" style={{ transform: `translateY(${item.start}px)` }}>
              <MessageRow row={row} selected={row.key === props.selectedKey} props={props} onMenu={(e) => menu.openAt(e, row)} />
            </div>
          );
        })}
      </div>
      {menu.menu && (
        <MoveMenu
          x={menu.menu.x}
          y={menu.menu.y}
          targets={props.moveTargets}
          onClose={menu.close}
          onMove={(target) => props.onMove(menu.menu!.target, target)}
        />
      )}
      {props.hasMore && (
        <div className="p-3 text-center">
          <button
            type="button"
            disabled={props.loading}
            className="rounded-md border px-3 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring disabled:opacity-50"
            onClick={props.onLoadMore}
          >
            {props.loading ? MAIL_TEXT.loading : MAIL_TEXT.loadMore}
          </button>
        </div>
      )}
    </div>
  );
}
