import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getClient } from "../client/getClient";
import { reportClientError } from "../client/report";
import type { ListDto, SectionDto, TaskDto } from "../client/types";
import { readLocal, writeLocal } from "../services/storage";
import { ModulePage } from "../shell/kit/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { DragContext, type Dragged } from "./dragState";
import { ListSidebar } from "./ListSidebar";
import { sidebarRows, vaultedLists } from "./listTree";
import { ConfirmDialog } from "../services/dialogs";
import { EntityHistoryList } from "../services/history";
import { useVaultMembership, VaultSection } from "../services/vaults";
import { useTodoFilter } from "./useTodoFilter";
import { VaultListRow } from "./VaultListRow";
import { resolveSelectedList } from "./selection";
import { SidePanel } from "./SidePanel";
import { composerTarget, headerCounts, narrowAreas, sectionDropChanges, steadyAreas, taskAreas, type TaskAreas } from "./taskAreas";
import { TaskDetailsPanel } from "./TaskDetailsPanel";
import { TaskPane } from "./TaskPane";
import { TaskRow } from "./TaskRow";
import { TaskTree, type TreeActions } from "./TaskTree";
import { TaskMenu } from "./TaskMenu";
import { useContextMenu } from "../services/menus/useContextMenu";
import { deleteTaskMessage, rowCount, subtreeIds, type TaskRowEntry } from "./taskTree";
import { useCompletion } from "./useCompletion";
import { useDueNotificationOptIn } from "./useDueNotificationOptIn";
import { useCoarsePointer } from "../services/useCoarsePointer";
import { useToday } from "./useToday";
import { dropAction } from "./dropChoice";
import type { Zone } from "./dropZone";
import { tagColor, tagsByEntity, useEntityTags, useNoteTags } from "../services/tags";
import { KEYS, SOURCES, TEXT } from "./texts";
import { useStoredFlag } from "./useStoredFlag";
import { useStoredSet } from "./useStoredSet";
import { useListContent, useListsData } from "./useTodoData";
import { useOpenIntent } from "./useOpenIntent";
import { useTaskMoves } from "./useTaskMoves";
import { useTaskSelection } from "./useTaskSelection";

const NONE_COLLAPSED: ReadonlySet<string> = new Set();

const MODULE_ID = "todo";

/** A write the user started: its failure is reported, never shown, and nothing changes on screen. */
function write(promise: Promise<unknown>): void {
  promise.catch((error) => reportClientError(error, { source: SOURCES.write }));
}

interface Confirming {
  title: string;
  message: string;
  onConfirm(): void;
}

/** The Todo module in one pane: the list sidebar and the selected list's tasks and sections. */
export function TodoPage({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const selectionKey = paneKey(KEYS.activeList, pane.index);
  const [storedUuid, setStoredUuid] = useState(() => readLocal(selectionKey));
  const data = useListsData(client);
  const membership = useVaultMembership(client);
  const lists = data.lists ?? [];
  const vault = useMemo(() => vaultedLists(lists, membership, MODULE_ID), [lists, membership]);
  const selected = resolveSelectedList(lists, storedUuid);
  const listId = selected?.id ?? null;
  const { tasks: answeredTasks, sections, loaded: contentLoaded } = useListContent(client, listId);
  const completion = useCompletion(answeredTasks, client, write);
  const tasks = completion.shown;
  const filter = useTodoFilter(lists, sections);
  // no empty texts before the first answers: a slow start must not claim there is nothing
  const listsLoaded = data.lists !== null;

  const [collapsedLists, toggleList] = useStoredSet(KEYS.collapsedLists);
  const [collapsedSections, toggleSection] = useStoredSet(KEYS.collapsedSections);
  const [collapsedTasks, toggleTaskCollapsed] = useStoredSet(KEYS.collapsedTasks);
  const today = useToday();
  const coarse = useCoarsePointer();
  const tagLinks = useEntityTags();
  const noteTags = useNoteTags();
  const [showCompleted, toggleCompleted] = useStoredFlag(KEYS.showCompleted, true);
  const [showArchived, toggleArchived] = useStoredFlag(KEYS.showArchived, false);
  const picked = useTaskSelection(listId);
  const { selection, detailsId, activityOpen } = picked;
  const [confirming, setConfirming] = useState<Confirming | null>(null);
  const [dragged, setDragged] = useState<Dragged>(null);
  const taskMenu = useContextMenu<TaskRowEntry>();
  const notifications = useDueNotificationOptIn(client);

  const selectList = useCallback(
    (list: ListDto) => {
      if (list.kind !== "list") return;
      writeLocal(selectionKey, list.uuid);
      setStoredUuid(list.uuid);
      shell.closeDrawer();
    },
    [selectionKey, shell],
  );

  useOpenIntent(data.lists, listId, tasks, selectList, picked.showAsked);
  const moves = useTaskMoves(client, tasks, write);

  const vaultVisible = useMemo(
    () => (filter.visibleLists ? new Set(vault.tops.filter(filter.visibleLists).map((l) => l.uuid)) : undefined),
    [filter.visibleLists, vault.tops],
  );
  const rows = useMemo(
    () => sidebarRows({ lists, hidden: (l) => vault.hidden.has(l.uuid), visible: filter.visibleLists, collapsed: collapsedLists }),
    [lists, vault, filter.visibleLists, collapsedLists],
  );

  // A list just selected shows its areas once both its tasks and its sections
  // are in: sections without their tasks would be empty, each within reach
  // of the view, and every one would build a page of rows when the tasks came.
  const lastTreeAreas = useRef<TaskAreas | null>(null);
  const treeAreas = useMemo(() => {
    if (listId === null || !contentLoaded) return null;
    const next = taskAreas(tasks, sections, listId, { showCompleted: true });
    return steadyAreas(lastTreeAreas.current, next);
  }, [tasks, sections, listId, contentLoaded]);
  useEffect(() => {
    lastTreeAreas.current = treeAreas;
  }, [treeAreas]);
  // what the view shows of them: the same areas while nothing is hidden
  const areas = useMemo(() => {
    if (!treeAreas) return null;
    const taskPasses = filter.taskPasses;
    return narrowAreas(treeAreas, showCompleted && !filter.active ? null : (t) => (showCompleted || !t.completed) && taskPasses(t));
  }, [treeAreas, showCompleted, filter]);
  // the recently completed matter only while completed tasks are hidden: a
  // tick then leaves every tree's rows as they were
  const recent = showCompleted ? null : completion.recent;
  const treePasses = useCallback(
    (t: TaskDto) => filter.taskPasses(t) && (recent === null || !t.completed || recent.has(t.id)),
    [filter, recent],
  );
  // a section counts the rows its tree draws, every row expanded: a completed
  // parent kept by an open subtask, and a task just ticked, while they show
  // an area's array stays while its tasks do (steadyAreas), so a tick counts
  // again only the section it changed
  const rowCounts = useMemo(() => new WeakMap<readonly TaskDto[], number>(), [treePasses]);
  const sectionRowCounts = useMemo(() => {
    const counts = new Map<number, number>();
    for (const [id, areaTasks] of treeAreas?.bySection ?? []) {
      let count = rowCounts.get(areaTasks);
      if (count === undefined) rowCounts.set(areaTasks, (count = rowCount(areaTasks, { passes: treePasses, collapsed: NONE_COLLAPSED })));
      counts.set(id, count);
    }
    return counts;
  }, [treeAreas, treePasses, rowCounts]);
  const tagColorsOf = useMemo(() => {
    const colours = new Map(noteTags.map((t) => [t.uuid, tagColor(t.color)]));
    const own = tagsByEntity(tagLinks, "task");
    return (task: TaskDto) => [...(own.get(task.uuid) ?? [])].map((uuid) => colours.get(uuid) ?? tagColor(null));
  }, [noteTags, tagLinks]);
  const shownSections = useMemo(
    () =>
      !areas
        ? []
        : filter.active
          ? areas.sections.filter((s) => filter.sectionPasses(s) || (areas.bySection.get(s.id)?.length ?? 0) > 0)
          : areas.sections,
    [areas, filter],
  );
  const counts = useMemo(
    () => (listId === null ? { open: 0, total: 0 } : headerCounts(tasks, sections, listId, filter.taskPasses)),
    [tasks, sections, listId, filter.taskPasses],
  );
  const target = listId === null ? null : composerTarget(selection, tasks, sections, listId);
  const detailsTask = detailsId === null ? undefined : tasks.find((t) => t.id === detailsId);

  const askDelete = (title: string, message: string, action: () => Promise<unknown>) =>
    setConfirming({ title, message, onConfirm: () => write(action()) });

  const expandSection = (section: SectionDto) => toggleSection(section.uuid, false);

  const askDeleteTask = (task: TaskDto) =>
    askDelete(TEXT.deleteTask, deleteTaskMessage(task.title, subtreeIds(task.id, tasks).length - 1), () => client.deleteTask(task.id));
  const rowActions = (task: TaskDto) => ({
    onSelect: () => picked.selectTask(task),
    onOpen: () => picked.openTask(task),
    onToggleComplete: () => completion.toggle(task),
    onRename: (title: string) => write(client.setTitle(task.id, title)),
    onArchive: () => write(client.setArchived(task.id, task.archivedAt === null)),
    onDelete: () => askDeleteTask(task),
  });
  // the trees act on the newest of these, read when the user acts
  const treeActions = useRef<TreeActions>(null!);
  treeActions.current = {
    allTasks: tasks,
    handlers: (entry) => ({
      ...rowActions(entry.task),
      onToggleCollapse: () => toggleTaskCollapsed(entry.task.uuid),
      onIndent: () => moves.indent(entry),
      onOutdent: () => moves.outdent(entry),
      onContextMenu: (x: number, y: number) => taskMenu.openAt({ clientX: x, clientY: y, preventDefault: () => {} }, entry),
    }),
    onDropOnTask: (d: TaskDto, t: TaskDto, zone: Zone) => {
      if (d.archivedAt === null) moves.runDrop(dropAction(d, t, zone, tasks));
    },
  };
  const renderTree = (areaTasks: readonly TaskDto[]) => (
    <TaskTree
      tasks={areaTasks}
      passes={treePasses}
      collapsed={collapsedTasks}
      selectedId={selection?.kind === "task" ? selection.id : null}
      today={today}
      coarse={coarse}
      tagColors={tagColorsOf}
      actions={treeActions}
    />
  );
  const renderTask = (task: TaskDto) => (
    <TaskRow
      key={task.id}
      task={task}
      selected={selection?.kind === "task" && selection.id === task.id}
      mainTree={false}
      today={today}
      coarse={coarse}
      {...rowActions(task)}
    />
  );
  const sidebar = (
    <ListSidebar
      rows={rows}
      loaded={listsLoaded}
      data={{ lists: data.lists, openCounts: data.openCounts, taskCounts: data.taskCounts, dueCounts: data.dueCounts }}
      selectedId={listId}
      collapsed={collapsedLists}
      onToggle={(l) => toggleList(l.uuid)}
      onSelect={selectList}
      onCreate={(name, kind) => write(client.addList(name, kind))}
      onRename={(l, name) => write(client.renameList(l.id, name))}
      onDelete={(l) => askDelete(TEXT.deleteList, TEXT.deleteListMessage(l.name), () => client.deleteList(l.id))}
      onDropList={(d, t, zone) => {
        if (d.id === t.id) return;
        write(zone === "into" ? client.moveListInto(d.id, t.id) : client.reorderList(d.id, t.id, zone === "before"));
      }}
      onDropTask={(taskId, t) => write(client.moveTask(taskId, t.id))}
      vaultSection={
        <VaultSection
          moduleId={MODULE_ID}
          vaults={membership.vaults}
          members={membership.members}
          containers={vault.tops}
          visible={vaultVisible}
          client={client}
          renderContainer={(l) => (
            <VaultListRow
              list={l}
              selected={l.id === listId}
              openCount={data.openCounts[l.id] ?? 0}
              dueCount={data.dueCounts[l.id] ?? 0}
              onSelect={() => selectList(l)}
            />
          )}
        />
      }
    />
  );

  const panel = detailsTask ? (
    <TaskDetailsPanel
      task={detailsTask}
      tasks={tasks}
      overlay={shell.narrow}
      send={client}
      write={write}
      onToggleComplete={completion.toggle}
      onOpen={picked.openTask}
      onClose={picked.closeDetails}
    />
  ) : activityOpen && selected && !shell.narrow ? (
    <SidePanel title={TEXT.activity} closeLabel={TEXT.closeHistory} onClose={picked.closeActivity}>
      <EntityHistoryList client={client} uuid={selected.uuid} emptyText={TEXT.noActivity} />
    </SidePanel>
  ) : null;

  return (
    <DragContext.Provider value={{ dragged, setDragged }}>
      <ModulePage sidebar={sidebar} title={selected?.name ?? TEXT.tasksTitle}>
        <div className="flex h-full min-h-0">
          <TaskPane
            list={selected}
            header={{
              counts,
              narrow: shell.narrow,
              activityOpen,
              showCompleted,
              showArchived,
              onToggleActivity: picked.toggleActivity,
              onToggleCompleted: toggleCompleted,
              onToggleArchived: toggleArchived,
              notifications,
            }}
            areas={areas}
            shownSections={shownSections}
            empty={listsLoaded && (selected === null || (contentLoaded && tasks.length === 0 && sections.length === 0))}
            showArchived={showArchived}
            selection={selection}
            collapsedSections={collapsedSections}
            composerTarget={target}
            treeAreas={treeAreas}
            sectionRowCounts={sectionRowCounts}
            renderTree={renderTree}
            renderTask={renderTask}
            onClearSelection={picked.clear}
            onSelectSection={picked.selectSection}
            onToggleSection={(s) => toggleSection(s.uuid)}
            onRenameSection={(s, name) => write(client.renameSection(s.id, name))}
            onArchiveSection={(s, archived) => write(client.setSectionArchived(s.id, archived))}
            onDeleteSection={(s) => askDelete(TEXT.deleteSection, TEXT.deleteSectionMessage(s.name), () => client.deleteSection(s.id))}
            onDropSection={(d, t, before) => {
              if (d.id !== t.id) write(client.reorderSection(d.id, t.id, before));
            }}
            onDropTaskInSection={(task, section) => {
              if (section) expandSection(section);
              if (listId !== null && sectionDropChanges(task, section?.id ?? null, listId)) {
                write(client.setTaskSection(task.id, section?.id ?? null));
              }
            }}
            onAddSection={(name) => listId !== null && write(client.addSection(listId, name))}
            onAddTask={(title) => {
              if (listId === null) return;
              if (target) expandSection(target);
              write(client.addTask(listId, title, { sectionId: target?.id ?? null, dueDate: null }));
            }}
          />
          {panel}
        </div>
      </ModulePage>
      {taskMenu.menu && (
        <TaskMenu
          x={taskMenu.menu.x}
          y={taskMenu.menu.y}
          listId={taskMenu.menu.target.task.listId}
          lists={lists}
          canIndent={moves.previousSibling(taskMenu.menu.target) !== null}
          canOutdent={taskMenu.menu.target.parentId !== null}
          onIndent={() => taskMenu.menu && moves.indent(taskMenu.menu.target)}
          onOutdent={() => taskMenu.menu && moves.outdent(taskMenu.menu.target)}
          onMoveTo={(l) => taskMenu.menu && write(client.moveTask(taskMenu.menu.target.task.id, l.id))}
          onClose={taskMenu.close}
        />
      )}
      <ConfirmDialog
        open={confirming !== null}
        title={confirming?.title ?? ""}
        message={confirming?.message ?? ""}
        onConfirm={() => {
          confirming?.onConfirm();
          setConfirming(null);
        }}
        onCancel={() => setConfirming(null)}
      />
    </DragContext.Provider>
  );
}
