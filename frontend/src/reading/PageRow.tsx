import { useDraggable } from "@dnd-kit/core";
import { Archive, ArchiveRestore, Check, MoreHorizontal, Trash2 } from "lucide-react";
import type { MouseEvent } from "react";
import type { SavedPageDto } from "../client/types";
import { displayTitle, hostLabel } from "../services/pages/pageTitle";
import { SwipeRow } from "../services/swipe/SwipeRow";
import { Favicon } from "./Favicon";
import { offersOffline } from "./sections";
import { TEXTS } from "./texts";

export interface PageRowActions {
  toggleRead(page: SavedPageDto): void;
  open(page: SavedPageDto): void;
  readOffline(page: SavedPageDto): void;
  /** archives, or for a page of the archived section restores */
  setArchived(page: SavedPageDto, archived: boolean): void;
  remove(page: SavedPageDto): void;
  openMenu(event: MouseEvent, page: SavedPageDto): void;
  openSheet(page: SavedPageDto): void;
}

const iconButton =
  "inline-flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring";

/**
 * One saved page: the read toggle, icon and title (which opens the page),
 * the offline button, and the archive and delete buttons shown on hover. In
 * a narrow window it is a swipe row with a "Page actions" button instead;
 * in a wide one it can be dragged onto another list.
 */
export function PageRow({
  page,
  drawnRead,
  inArchive,
  narrow,
  actions,
}: {
  page: SavedPageDto;
  /** drawn as read (a page marked read a moment ago stays in place, struck) */
  drawnRead: boolean;
  inArchive: boolean;
  narrow: boolean;
  actions: PageRowActions;
}) {
  const title = displayTitle(page);
  const offline = offersOffline(page);
  const drag = useDraggable({ id: `page-${page.id}`, data: { pageId: page.id, title }, disabled: narrow });
  const archiveTo = !inArchive;
  const host = hostLabel(page.url);

  const row = (
    <div
      ref={drag.setNodeRef}
      {...(narrow ? {} : drag.listeners)}
      {...(narrow ? {} : drag.attributes)}
      role="listitem"
      tabIndex={-1}
      data-page-id={page.id}
      onContextMenu={(e) => actions.openMenu(e, page)}
      className={`group flex items-center gap-2 border-b bg-background px-3 py-2 ${drag.isDragging ? "opacity-40" : ""}`}
    >
      <button
        type="button"
        aria-label={drawnRead ? TEXTS.markUnread : TEXTS.markRead}
        aria-pressed={drawnRead}
        className={`inline-flex size-5 shrink-0 items-center justify-center rounded-full border-2 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring ${
          drawnRead ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/50 hover:border-primary"
        }`}
        onClick={() => actions.toggleRead(page)}
      >
        {drawnRead && <Check aria-hidden className="size-3" strokeWidth={3} />}
      </button>
      <Favicon page={{ ...page, completed: drawnRead }} />
      <div className="min-w-0 flex-1">
        <button
          type="button"
          title={page.url}
          className={`block max-w-full truncate text-left text-sm hover:underline focus-visible:outline-2 focus-visible:outline-ring ${
            drawnRead ? "text-muted-foreground line-through" : ""
          }`}
          onClick={() => actions.open(page)}
        >
          {title}
        </button>
        {narrow && host !== null && (
          <p className="truncate text-xs text-muted-foreground">
            {host}
            {offline && ` · ${TEXTS.offline}`}
          </p>
        )}
      </div>
      {!narrow && offline && (
        <button
          type="button"
          className="shrink-0 rounded px-1 text-xs text-primary hover:underline focus-visible:outline-2 focus-visible:outline-ring"
          onClick={() => actions.readOffline(page)}
        >
          {TEXTS.offlineButton}
        </button>
      )}
      {narrow && (
        <button type="button" aria-label={TEXTS.pageActions} className={iconButton} onClick={() => actions.openSheet(page)}>
          <MoreHorizontal aria-hidden className="size-4" />
        </button>
      )}
      <div className="hidden shrink-0 items-center gap-0.5 opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 [@media(hover:hover)]:flex">
        <button
          type="button"
          aria-label={inArchive ? TEXTS.unarchivePage : TEXTS.archivePage}
          title={inArchive ? TEXTS.unarchivePage : TEXTS.archivePage}
          className={iconButton}
          onClick={() => actions.setArchived(page, archiveTo)}
        >
          {inArchive ? <ArchiveRestore aria-hidden className="size-4" /> : <Archive aria-hidden className="size-4" />}
        </button>
        <button
          type="button"
          aria-label={TEXTS.deletePage}
          title={TEXTS.deletePage}
          className={`${iconButton} hover:text-destructive`}
          onClick={() => actions.remove(page)}
        >
          <Trash2 aria-hidden className="size-4" />
        </button>
      </div>
    </div>
  );

  if (!narrow) return row;
  return (
    <SwipeRow
      primaryKey="archive"
      actions={[
        { key: "delete", label: TEXTS.swipeDelete, icon: <Trash2 aria-hidden className="size-4" />, tone: "destructive", run: () => actions.remove(page) },
        {
          key: "archive",
          label: inArchive ? TEXTS.swipeRestore : TEXTS.swipeArchive,
          icon: inArchive ? <ArchiveRestore aria-hidden className="size-4" /> : <Archive aria-hidden className="size-4" />,
          run: () => actions.setArchived(page, archiveTo),
        },
      ]}
    >
      {row}
    </SwipeRow>
  );
}
