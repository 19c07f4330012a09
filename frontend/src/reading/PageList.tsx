import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef } from "react";
import { PageRow, type PageRowActions } from "./PageRow";
import { SectionHeading } from "./Section";
import { listItems, type ListItem, type Sections } from "./sections";
import { STORAGE_KEYS, TEXTS } from "./texts";
import { useStoredFlag } from "./useStoredFlag";

/** Rows drawn beyond the visible ones on each side, so a quick scroll shows no gap. */
const OVERSCAN = 8;
const estimate = (item: ListItem | undefined) => (item?.kind === "heading" ? 44 : item?.kind === "empty" ? 88 : 45);

/**
 * The shown list's pages: unread first, then the completed and (when shown)
 * archived sections. Only the rows in view are drawn, so a list of thousands
 * scrolls as smoothly as a short one.
 */
export function PageList({
  listUuid,
  sections,
  hasPages,
  showArchived,
  recent,
  narrow,
  actions,
}: {
  listUuid: string;
  sections: Sections;
  /** whether the list has any page at all, archived ones included (before the view filter) */
  hasPages: boolean;
  showArchived: boolean;
  recent: ReadonlySet<number>;
  narrow: boolean;
  actions: PageRowActions;
}) {
  const [completedExpanded, setCompletedExpanded] = useStoredFlag(STORAGE_KEYS.completedExpanded(listUuid), true);
  const [archivedExpanded, setArchivedExpanded] = useStoredFlag(STORAGE_KEYS.archivedExpanded(listUuid), true);
  const items = listItems(sections, { hasPages, showArchived, completedExpanded, archivedExpanded });
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => estimate(items[i]),
    getItemKey: (i) => {
      const item = items[i];
      return item.kind === "page" ? `p${item.page.id}` : item.kind === "heading" ? item.section : "empty";
    },
    overscan: OVERSCAN,
    initialRect: { width: 1280, height: 800 },
  });

  const draw = (item: ListItem) => {
    if (item.kind === "empty") return <p className="px-4 py-8 text-center text-sm text-muted-foreground">{TEXTS.noPages}</p>;
    if (item.kind === "heading") {
      const completed = item.section === "completed";
      return (
        <SectionHeading
          title={completed ? TEXTS.completed(item.count) : TEXTS.archived(item.count)}
          expanded={item.expanded}
          onToggle={() => (completed ? setCompletedExpanded(!item.expanded) : setArchivedExpanded(!item.expanded))}
        />
      );
    }
    const { page, inArchive } = item;
    return <PageRow page={page} drawnRead={page.completed || recent.has(page.id)} inArchive={inArchive} narrow={narrow} actions={actions} />;
  };

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto">
      <div role="list" aria-label={TEXTS.pagesLabel} className="relative w-full" style={{ height: virtualizer.getTotalSize() + 16 }}>
        {virtualizer.getVirtualItems().map((v) => (
          <div
            key={v.key}
            data-index={v.index}
            ref={virtualizer.measureElement}
            className="absolute left-0 top-0 w-full"
            style={{ transform: `translateY(${v.start}px)` }}
          >
            {draw(items[v.index])}
          </div>
        ))}
      </div>
    </div>
  );
}
