import { useState, type ReactNode } from "react";
import type { ListDto, SectionDto, TaskDto } from "../client/types";
import { SwipeGroup } from "../services/swipe/SwipeGroup";
import { AddSection } from "./AddSection";
import { ArchivedArea } from "./ArchivedArea";
import { ListHeader, type ListHeaderProps } from "./ListHeader";
import { PaneScrollContext, usePaneScrollState } from "./paneScroll";
import type { PaneSelection } from "./selection";
import { SectionBlock, UnsectionedArea } from "./SectionBlock";
import type { TaskAreas } from "./taskAreas";
import { TaskComposer } from "./TaskComposer";
import { TEXT } from "./texts";

export interface TaskPaneProps {
  list: ListDto | null;
  header: Omit<ListHeaderProps, "title" | "hasList">;
  areas: TaskAreas | null;
  /** The unarchived sections shown (the view filter may hide some). */
  shownSections: SectionDto[];
  empty: boolean;
  showArchived: boolean;
  selection: PaneSelection;
  collapsedSections: ReadonlySet<string>;
  composerTarget: SectionDto | null;
  /** The tasks each area's tree is built from (not yet filtered). */
  treeAreas: TaskAreas | null;
  /** Each shown section's number of task rows, by section id. */
  sectionRowCounts: ReadonlyMap<number, number>;
  renderTree(tasks: readonly TaskDto[]): ReactNode;
  renderTask(task: TaskDto, archived: boolean): ReactNode;
  onClearSelection(): void;
  onSelectSection(section: SectionDto): void;
  onToggleSection(section: SectionDto): void;
  onRenameSection(section: SectionDto, name: string): void;
  onArchiveSection(section: SectionDto, archived: boolean): void;
  onDeleteSection(section: SectionDto): void;
  onDropSection(dragged: SectionDto, target: SectionDto, before: boolean): void;
  onDropTaskInSection(task: TaskDto, section: SectionDto | null): void;
  onAddSection(name: string): void;
  onAddTask(title: string): void;
}

/** The selected list: header, the unsectioned tasks, the sections, the archived area and the composer. */
export function TaskPane(props: TaskPaneProps) {
  const { list, areas, selection } = props;
  const sectionRows = (section: SectionDto) => areas?.bySection.get(section.id) ?? [];
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const scroll = usePaneScrollState(scroller);
  return (
    <div className="flex min-h-0 min-w-0 flex-1 flex-col">
      <ListHeader title={list?.name ?? TEXT.tasksTitle} hasList={list !== null} {...props.header} />
      <SwipeGroup>
      <div ref={setScroller} className="min-h-0 flex-1 overflow-y-auto px-3 py-2" data-testid="task-pane" onClick={props.onClearSelection}>
      <PaneScrollContext.Provider value={scroll}>
      <div>
        {props.empty && (
          <p className="px-2 py-6 text-center text-sm text-muted-foreground">{list ? TEXT.noTasks : TEXT.noListSelected}</p>
        )}
        {list && areas && (
          <>
            <UnsectionedArea listId={list.id} empty={areas.unsectioned.length === 0} onDropTask={(t) => props.onDropTaskInSection(t, null)}>
              {props.renderTree(props.treeAreas?.unsectioned ?? [])}
            </UnsectionedArea>
            {props.shownSections.map((section) => {
              const collapsed = props.collapsedSections.has(section.uuid);
              return (
                <SectionBlock
                  key={section.id}
                  listId={list.id}
                  section={section}
                  rowCount={props.sectionRowCounts.get(section.id) ?? 0}
                  collapsed={collapsed}
                  selected={selection?.kind === "section" && selection.id === section.id}
                  onToggle={() => props.onToggleSection(section)}
                  onSelect={() => props.onSelectSection(section)}
                  onRename={(name) => props.onRenameSection(section, name)}
                  onArchive={() => props.onArchiveSection(section, true)}
                  onDelete={() => props.onDeleteSection(section)}
                  onDropSection={(dragged, before) => props.onDropSection(dragged, section, before)}
                  onDropTask={(t) => props.onDropTaskInSection(t, section)}
                >
                  {props.renderTree(props.treeAreas?.bySection.get(section.id) ?? [])}
                </SectionBlock>
              );
            })}
            <AddSection key={list.id} onAdd={props.onAddSection} />
            {props.showArchived && (
              <ArchivedArea
                listUuid={list.uuid}
                archived={areas.archived}
                archivedSections={areas.archivedSections}
                tasksOf={sectionRows}
                renderTask={props.renderTask}
                onUnarchiveSection={(s) => props.onArchiveSection(s, false)}
              />
            )}
          </>
        )}
      </div>
      </PaneScrollContext.Provider>
      </div>
      </SwipeGroup>
      <TaskComposer key={list?.id ?? "none"} hasList={list !== null} target={props.composerTarget} onAdd={props.onAddTask} />
    </div>
  );
}
