import { DndContext, DragOverlay, PointerSensor, pointerWithin, useSensor, useSensors, type DragEndEvent, type DragStartEvent } from "@dnd-kit/core";
import * as Tooltip from "@radix-ui/react-tooltip";
import { Puzzle } from "lucide-react";
import { useCallback, useMemo, useState, type MouseEvent } from "react";
import { errorText } from "../client/errorText";
import { getClient } from "../client/getClient";
import type { ReadingListDto, SavedPageDto } from "../client/types";
import { alertBox, confirmBox } from "../services/dialogs";
import { displayTitle, openableUrl } from "../services/pages/pageTitle";
import { EntityTagMenu, FilterButton, isEmptyFilter, ownTagsPredicate, savedPagePredicate, useEntityTags, useViewFilter } from "../services/tags";
import { splitForSidebar, useVaultMembership } from "../services/vaults";
import { ActionSheet, type SheetItem } from "../shell/kit/ActionSheet";
import { ModulePage } from "../shell/kit/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { ExtensionPanel } from "./ExtensionPanel";
import { ListMenu, PageMenu } from "./Menus";
import { OfflineReader } from "./OfflineReader";
import { PageList } from "./PageList";
import type { PageRowActions } from "./PageRow";
import { ReadingSidebar } from "./ReadingSidebar";
import { offersOffline, splitSections } from "./sections";
import { PANEL_TEXTS, STORAGE_KEYS, TEXTS } from "./texts";
import { useActiveList } from "./useActiveList";
import { useReadingLists, useSavedPages, useUnreadCounts } from "./useReading";
import { useRecentlyCompleted } from "./useRecentlyCompleted";
import { useStoredFlag } from "./useStoredFlag";

const ignore = () => {};

type TagTarget = { kind: "reading_list" | "saved_page"; uuid: string; x: number; y: number };
type Sheet = { pageId: number; mode: "main" | "move" };
type Panel = { path: string | null; error: string | null };

/** The reading module: the reading lists in the rail, the shown list's saved pages in the pane. */
export function ReadingModule({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const { narrow } = shell;
  const caps = client.capabilities;

  const lists = useReadingLists(client);
  const counts = useUnreadCounts(client);
  const membership = useVaultMembership(client);
  const links = useEntityTags();
  const { filter } = useViewFilter();
  const [active, select] = useActiveList(lists, paneKey(STORAGE_KEYS.activeList, pane.index));
  const pages = useSavedPages(client, active?.id ?? null);
  const { recent, add: addRecent, remove: removeRecent } = useRecentlyCompleted();
  const [showArchived, setShowArchived] = useStoredFlag(STORAGE_KEYS.showArchived, false);

  const [editingId, setEditingId] = useState<number | null>(null);
  const [listMenu, setListMenu] = useState<{ x: number; y: number; list: ReadingListDto } | null>(null);
  const [pageMenu, setPageMenu] = useState<{ x: number; y: number; page: SavedPageDto } | null>(null);
  const [sheet, setSheet] = useState<Sheet | null>(null);
  const [tagTarget, setTagTarget] = useState<TagTarget | null>(null);
  const [reader, setReader] = useState<{ uuid: string; title: string } | null>(null);
  const [panel, setPanel] = useState<Panel | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);

  // the sidebar: lists outside the module's vaults whose own tags pass (the shown one always)
  const sidebarPasses = useMemo(() => {
    if (isEmptyFilter(filter)) return null;
    const listPasses = ownTagsPredicate("reading_list", links, filter);
    return (l: ReadingListDto) => l.uuid === active?.uuid || listPasses(l);
  }, [links, filter, active]);
  const {
    normal: sidebarLists,
    vaulted,
    visible: vaultedVisible,
  } = useMemo(() => splitForSidebar(lists, membership, "reading", sidebarPasses), [lists, membership, sidebarPasses]);
  const pagePasses = useMemo(() => savedPagePredicate(lists, links, filter), [lists, links, filter]);
  const shownPages = useMemo(() => pages.filter(pagePasses), [pages, pagePasses]);
  const sections = useMemo(() => splitSections(shownPages, recent), [shownPages, recent]);

  const open = useCallback(
    (page: SavedPageDto) => {
      const url = openableUrl(page.url);
      if (url === null) void alertBox(TEXTS.cannotOpen);
      else client.openPageUrl(url).catch(ignore);
    },
    [client],
  );

  const readOffline = useCallback(
    (page: SavedPageDto) => {
      if (caps.inlineOfflineReader) setReader({ uuid: page.uuid, title: displayTitle(page) });
      else client.openOfflineCopy(page.uuid).catch((error) => void alertBox(TEXTS.offlineFailed(errorText(error))));
    },
    [client, caps.inlineOfflineReader],
  );

  const actions: PageRowActions = useMemo(
    () => ({
      toggleRead(page) {
        if (page.completed || recent.has(page.id)) {
          removeRecent(page.id);
          client.setPageCompleted(page.id, false).catch(ignore);
        } else {
          addRecent(page.id);
          client.setPageCompleted(page.id, true).catch(ignore);
        }
      },
      open,
      readOffline,
      setArchived: (page, archived) => void client.setPageArchived(page.id, archived).catch(ignore),
      remove: (page) => void client.deleteSavedPage(page.id).catch(ignore),
      openMenu(event: MouseEvent, page) {
        event.preventDefault();
        setPageMenu({ x: event.clientX, y: event.clientY, page });
      },
      openSheet: (page) => setSheet({ pageId: page.id, mode: "main" }),
    }),
    [client, recent, addRecent, removeRecent, open, readOffline],
  );

  const otherLists = (page: SavedPageDto) => lists.filter((l) => l.id !== page.readingListId);
  const move = (page: SavedPageDto, list: ReadingListDto) => void client.moveSavedPage(page.id, list.id).catch(ignore);

  const deleteList = async (list: ReadingListDto) => {
    if (await confirmBox(TEXTS.deleteListQuestion(list.name || null))) client.deleteReadingList(list.id).catch(ignore);
  };

  const reveal = () => {
    setPanel((p) => p && { ...p, error: null });
    client.revealExtensionFolder().then(
      (path) => setPanel((p) => p && (path ? { path, error: null } : { ...p, error: PANEL_TEXTS.noBundle })),
      (error) => setPanel((p) => p && { ...p, error: PANEL_TEXTS.revealFailed(errorText(error)) }),
    );
  };

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  const onDragStart = (e: DragStartEvent) => setDragged(String(e.active.data.current?.title ?? ""));
  const onDragEnd = (e: DragEndEvent) => {
    setDragged(null);
    const pageId = e.active.data.current?.pageId;
    const listId = e.over?.data.current?.listId;
    if (typeof pageId === "number" && typeof listId === "number" && listId !== active?.id) {
      client.moveSavedPage(pageId, listId).catch(ignore);
    }
  };

  const sidebar = (
    <ReadingSidebar
      lists={sidebarLists}
      vaulted={vaulted}
      vaultedVisible={vaultedVisible}
      membership={membership}
      hasAnyList={lists.length > 0}
      counts={counts}
      activeUuid={active?.uuid ?? null}
      editingId={editingId}
      onSelect={(list) => {
        select(list);
        shell.closeDrawer();
      }}
      onMenu={(e, list) => {
        e.preventDefault();
        setListMenu({ x: e.clientX, y: e.clientY, list });
      }}
      onRename={(list, name) => void client.renameReadingList(list.id, name).catch(ignore)}
      onEndEdit={() => setEditingId(null)}
      onAdd={(name) => void client.addReadingList(name).catch(ignore)}
    />
  );

  const sheetPage = sheet ? pages.find((p) => p.id === sheet.pageId) : undefined;
  const sheetItems = (page: SavedPageDto): SheetItem[] =>
    sheet?.mode === "move"
      ? otherLists(page).map((list) => ({ key: list.uuid, label: list.name, onSelect: () => move(page, list) }))
      : [
          ...(offersOffline(page) ? [{ key: "offline", label: TEXTS.readOffline, onSelect: () => readOffline(page) }] : []),
          { key: "tags", label: TEXTS.tags, onSelect: () => setTagTarget({ kind: "saved_page", uuid: page.uuid, x: 16, y: 80 }) },
          { key: "move", label: TEXTS.moveToList, keepOpen: true, onSelect: () => setSheet({ pageId: page.id, mode: "move" }) },
          { key: "copy", label: TEXTS.copyLink, onSelect: () => void navigator.clipboard?.writeText(page.url).catch(ignore) },
          {
            key: "archive",
            label: page.archivedAt !== null ? TEXTS.unarchive : TEXTS.archive,
            onSelect: () => void client.setPageArchived(page.id, page.archivedAt === null).catch(ignore),
          },
          { key: "delete", label: TEXTS.delete, destructive: true, onSelect: () => void client.deleteSavedPage(page.id).catch(ignore) },
        ];

  return (
    <DndContext sensors={sensors} collisionDetection={pointerWithin} onDragStart={onDragStart} onDragEnd={onDragEnd} onDragCancel={() => setDragged(null)}>
      <ModulePage sidebar={sidebar} title={active?.name ?? TEXTS.moduleTitle}>
        <div className="flex h-full min-h-0 flex-col">
          <header className="flex items-center gap-2 border-b px-4 py-3">
            <div className="min-w-0 flex-1">
              {!narrow && <h1 className="truncate text-lg font-semibold">{active?.name ?? TEXTS.moduleTitle}</h1>}
              {active && <p className="text-xs text-muted-foreground">{TEXTS.counts(sections.unread.length, sections.live.length)}</p>}
            </div>
            <FilterButton />
            {caps.chromeExtension && !narrow && (
              <Tooltip.Provider delayDuration={400}>
                <Tooltip.Root>
                  <Tooltip.Trigger asChild>
                    <button
                      type="button"
                      className="inline-flex items-center gap-1.5 rounded-md border px-2.5 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                      onClick={() => setPanel({ path: null, error: null })}
                    >
                      <Puzzle aria-hidden className="size-4" />
                      {TEXTS.browserExtension}
                    </button>
                  </Tooltip.Trigger>
                  <Tooltip.Portal>
                    <Tooltip.Content sideOffset={6} className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background shadow">
                      {TEXTS.browserExtensionTip}
                    </Tooltip.Content>
                  </Tooltip.Portal>
                </Tooltip.Root>
              </Tooltip.Provider>
            )}
            {active && (
              <button
                type="button"
                className="rounded-md border px-2.5 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                onClick={() => setShowArchived(!showArchived)}
              >
                {showArchived ? TEXTS.hideArchived : TEXTS.showArchived}
              </button>
            )}
          </header>
          {active ? (
              <PageList
                key={active.uuid}
                listUuid={active.uuid}
                sections={sections}
                hasPages={pages.length > 0}
                showArchived={showArchived}
                recent={recent}
                narrow={narrow}
                actions={actions}
              />
            ) : (
              <p className="flex min-h-0 flex-1 items-center justify-center p-6 text-sm text-muted-foreground">{TEXTS.noList}</p>
            )}
          {active && <AddUrlField onAdd={(url) => void client.addSavedPage(active.id, url, url).catch(ignore)} />}
        </div>
      </ModulePage>
      <DragOverlay dropAnimation={null}>
        {dragged !== null && <div className="max-w-xs truncate rounded-md border bg-popover px-3 py-1.5 text-sm shadow-lg">{dragged}</div>}
      </DragOverlay>

      {listMenu && (
        <ListMenu
          x={listMenu.x}
          y={listMenu.y}
          onClose={() => setListMenu(null)}
          onRename={() => setEditingId(listMenu.list.id)}
          onTags={() => setTagTarget({ kind: "reading_list", uuid: listMenu.list.uuid, x: listMenu.x, y: listMenu.y })}
          onDelete={() => void deleteList(listMenu.list)}
        />
      )}
      {pageMenu && (
        <PageMenu
          x={pageMenu.x}
          y={pageMenu.y}
          targets={otherLists(pageMenu.page)}
          onClose={() => setPageMenu(null)}
          onTags={() => setTagTarget({ kind: "saved_page", uuid: pageMenu.page.uuid, x: pageMenu.x, y: pageMenu.y })}
          onMove={(list) => move(pageMenu.page, list)}
        />
      )}
      {tagTarget && (
        <EntityTagMenu
          entityKind={tagTarget.kind}
          entityUuid={tagTarget.uuid}
          anchor={{ x: tagTarget.x, y: tagTarget.y }}
          onClose={() => setTagTarget(null)}
        />
      )}
      <ActionSheet
        open={sheetPage !== undefined}
        title={sheet?.mode === "move" ? TEXTS.moveTo : sheetPage ? displayTitle(sheetPage) : undefined}
        items={sheetPage ? sheetItems(sheetPage) : []}
        onClose={() => setSheet(null)}
      />
      {reader && <OfflineReader key={reader.uuid} client={client} pageUuid={reader.uuid} title={reader.title} onClose={() => setReader(null)} />}
      {panel && (
        <ExtensionPanel
          canReveal={caps.bundledExtension}
          zipDownloadable={caps.downloadPromos}
          path={panel.path}
          revealError={panel.error}
          onReveal={reveal}
          onClose={() => setPanel(null)}
        />
      )}
    </DndContext>
  );
}

function AddUrlField({ onAdd }: { onAdd(url: string): void }) {
  const [value, setValue] = useState("");
  return (
    <form
      className="border-t p-3"
      onSubmit={(e) => {
        e.preventDefault();
        const url = value.trim();
        if (url === "") return;
        onAdd(url);
        setValue("");
      }}
    >
      <input
        data-tour="reading-add"
        aria-label={TEXTS.addUrl}
        placeholder={TEXTS.addUrl}
        value={value}
        onChange={(e) => setValue(e.target.value)}
        className="w-full rounded-md border bg-background px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      />
    </form>
  );
}
