import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getClient } from "../client/getClient";
import type { NotePageKind, NoteTagDto } from "../client/types";
import { alertBox, confirmBox } from "../services/dialogs";
import { notePagePredicate, useNoteTags, useViewFilter } from "../services/tags";
import { useVaultMembership, VaultSection } from "../services/vaults";
import { vaultsOfModule } from "../services/vaults/membership";
import { ModulePage } from "../shell/kit/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { useIntent } from "../shell/kit/useIntent";
import { createPage, dropPage, acceptsDrop, type MoveContext } from "./moves";
import { ImportMarkdownButton } from "./markdown";
import { NotePagesContext } from "./notePagesContext";
import { NotesSidebar } from "./NotesSidebar";
import { PageTree, type PageNode, type TreeControls } from "./PageTree";
import { PageView } from "./PageView";
import { searchShortcut } from "./search";
import { SearchDialog } from "./SearchDialog";
import { TagManager } from "./TagManager";
import { TagsSection } from "./TagsSection";
import { pageTitle, STORAGE_KEYS, TEXTS } from "./texts";
import { buildTree, inVault, keepVisible, parentsToExpand, splitVaulted } from "./tree";
import { announceSelection } from "./databases/sidebarEntries";
import { writeDbSelection } from "./storedState";
import { useActivePage } from "./useActivePage";
import { useExpanded } from "./useExpanded";
import { useNotesData } from "./useNotesData";

const MODULE_ID = "notes";

/** The notes module: the page tree, favourites, vaults and tags in the rail; the selected page in the pane. */
export function NotesModule({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const { pages, pageTags } = useNotesData(client);
  const tags = useNoteTags();
  const membership = useVaultMembership(client);
  const { filter, setFilter, clear } = useViewFilter();
  const [shown, openStored] = useActivePage(pages, paneKey(STORAGE_KEYS.activePage, pane.index));
  const { expanded, toggle, expandAll } = useExpanded();
  const [searching, setSearching] = useState(false);
  const [managing, setManaging] = useState(false);
  // a ref, not state: the first dragover can come before any re-render
  const dragged = useRef<string | null>(null);

  const openPage = useCallback(
    (uuid: string | null) => {
      openStored(uuid);
      shell.closeDrawer();
    },
    [openStored, shell],
  );

  // what the moves and creations see; kept current for intents that arrive between renders
  const moveContext = useRef<MoveContext>({ client, pages, vaultOf: membership.vaultOf, alert: alertBox });
  moveContext.current = { client, pages, vaultOf: membership.vaultOf, alert: alertBox };

  const create = useCallback(
    async (parent: string | null, kind: NotePageKind) => {
      const uuid = await createPage(moveContext.current, parent, kind);
      if (uuid) openPage(uuid);
    },
    [openPage],
  );

  useIntent(["notes:new-page", "notes:open-page"], (intent) => {
    if (intent.kind === "notes:new-page") void create(null, "page");
    else if (typeof intent.uuid === "string") openPage(intent.uuid);
  });

  // Ctrl+K / Cmd+K opens the search of the active pane
  useEffect(() => {
    if (!pane.isActive) return;
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "k") {
        e.preventDefault();
        setSearching(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [pane.isActive]);

  // the tree, without the vaulted pages (drawn in the vault section)
  const { roots } = useMemo(() => buildTree(pages), [pages]);
  const vaultedHere = useMemo(() => {
    const shownVaults = new Set(vaultsOfModule(membership.vaults, MODULE_ID).map((v) => v.uuid));
    return new Set([...membership.vaultOf].filter(([, vault]) => shownVaults.has(vault)).map(([uuid]) => uuid));
  }, [membership]);
  const { main, containers } = useMemo(() => splitVaulted(roots, vaultedHere), [roots, vaultedHere]);

  const filtered = filter.include.length > 0 || filter.exclude.length > 0;
  const passes = useMemo(() => notePagePredicate(pages, pageTags, filter), [pages, pageTags, filter]);
  const visibleMain = useMemo(() => (filtered ? keepVisible(main, passes) : main), [filtered, main, passes]);
  const visibleContainers = useMemo(() => (filtered ? keepVisible(containers, passes) : containers), [filtered, containers, passes]);

  // a filter opens every visible page that has a visible child (never closing one)
  const vaultEntries = useMemo(() => containers.map((node) => ({ uuid: node.page.uuid })), [containers]);
  const shownContainer = useMemo(
    () => new Map((filtered ? visibleContainers : containers).map((node) => [node.page.uuid, node] as const)),
    [filtered, visibleContainers, containers],
  );
  const toExpand = useMemo(
    () => (filtered ? [...parentsToExpand(visibleMain), ...parentsToExpand(visibleContainers)].join(" ") : ""),
    [filtered, visibleMain, visibleContainers],
  );
  useEffect(() => {
    if (toExpand) expandAll(toExpand.split(" "));
  }, [toExpand, expandAll]);

  const favorites = useMemo<PageNode[]>(() => {
    if (filtered) return [];
    return pages
      .filter((p) => p.favorite && !inVault(pages, p.uuid, membership.vaultOf))
      .map((page) => ({ page, children: [] }));
  }, [filtered, pages, membership.vaultOf]);

  const counts = useMemo(() => {
    const map = new Map<string, number>();
    for (const link of pageTags) map.set(link.tagUuid, (map.get(link.tagUuid) ?? 0) + 1);
    return map;
  }, [pageTags]);
  const activeTag = filter.include.length === 1 && filter.exclude.length === 0 ? filter.include[0] : null;

  const controls: TreeControls = {
    activeUuid: shown?.uuid ?? null,
    expanded,
    toggle,
    open: (page) => {
      if (page.kind === "database") {
        writeDbSelection(page.uuid, null);
        announceSelection(page.uuid, null);
      }
      openPage(page.uuid);
    },
    openEntry: (page, { kind, uuid }) => {
      writeDbSelection(page.uuid, { kind, uuid });
      announceSelection(page.uuid, { kind, uuid });
      openPage(page.uuid);
    },
    filtered,
    drag: {
      start: (uuid) => {
        dragged.current = uuid;
      },
      end: () => {
        dragged.current = null;
      },
      accepts: (target) => dragged.current !== null && acceptsDrop(pages, dragged.current, target),
      drop: (target, zone) => {
        const moved = dragged.current;
        dragged.current = null;
        if (moved) void dropPage(moveContext.current, moved, target, zone);
      },
    },
  };

  const deleteTag = async (tag: NoteTagDto) => {
    if (!(await confirmBox(TEXTS.deleteTagQuestion(tag.name, counts.get(tag.uuid) ?? 0)))) return;
    await client.deleteNoteTag(tag.uuid).catch(() => {});
  };

  const sidebar = (
    <NotesSidebar
      shortcut={searchShortcut(typeof navigator === "undefined" ? "" : navigator.platform)}
      onSearch={() => setSearching(true)}
      onCreate={(kind) => void create(null, kind)}
      importButton={<ImportMarkdownButton client={client} onOpen={openPage} />}
      favorites={favorites}
      tree={visibleMain}
      controls={controls}
      filtered={filtered}
      hasPages={pages.length > 0}
      vaultSection={
        <VaultSection
          moduleId={MODULE_ID}
          vaults={membership.vaults}
          members={membership.members}
          containers={vaultEntries}
          visible={filtered ? new Set(visibleContainers.map((n) => n.page.uuid)) : undefined}
          renderContainer={({ uuid }) => {
            const node = shownContainer.get(uuid)!;
            return <PageTree nodes={[node]} controls={controls} label={pageTitle(node.page.title)} />;
          }}
        />
      }
      tagsSection={
        <TagsSection
          tags={tags}
          counts={counts}
          activeTag={activeTag}
          onChoose={(uuid) => (uuid === activeTag ? clear() : setFilter({ include: [uuid], exclude: [] }))}
          onManage={() => setManaging(true)}
        />
      }
    />
  );

  const context = useMemo(() => ({ pages, openPage }), [pages, openPage]);

  return (
    <NotePagesContext.Provider value={context}>
      <ModulePage sidebar={sidebar} title={TEXTS.moduleTitle}>
        {shown ? (
          <PageView
            key={shown.uuid}
            client={client}
            page={shown}
            pages={pages}
            tags={tags}
            pageTags={pageTags}
            allowDatabase={!inVault(pages, shown.uuid, membership.vaultOf)}
            onCreate={(parent, kind) => void create(parent, kind)}
            onOpen={openPage}
            onDeleted={() => openPage(null)}
          />
        ) : (
          <div className="flex h-full items-center justify-center p-6">
            <button
              type="button"
              className="rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring"
              onClick={() => void create(null, "page")}
            >
              {TEXTS.createFirstPage}
            </button>
          </div>
        )}
      </ModulePage>
      {searching && (
        <SearchDialog
          client={client}
          pages={pages}
          tags={tags}
          pageTags={pageTags}
          onChoose={(uuid) => {
            setSearching(false);
            openPage(uuid);
          }}
          onClose={() => setSearching(false)}
        />
      )}
      {managing && (
        <TagManager
          tags={tags}
          counts={counts}
          onSave={(tag, name, color) => void client.updateNoteTag(tag.uuid, name, color).catch(() => {})}
          onDelete={(tag) => void deleteTag(tag)}
          onClose={() => setManaging(false)}
        />
      )}
    </NotePagesContext.Provider>
  );
}
