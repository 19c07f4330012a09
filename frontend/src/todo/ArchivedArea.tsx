import { ArchiveRestore, ChevronDown, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";
import type { SectionDto, TaskDto } from "../client/types";
import { IconButton } from "./SectionBlock";
import { KEYS, TEXT } from "./texts";
import { useStoredFlag } from "./useStoredFlag";

function Group({ storageKey, title, children }: { storageKey: string; title: string; children: ReactNode }) {
  const [expanded, toggle] = useStoredFlag(storageKey, true);
  return (
    <div className="mt-4">
      <button
        type="button"
        aria-expanded={expanded}
        onClick={(e) => {
          e.stopPropagation();
          toggle();
        }}
        className="flex items-center gap-1 rounded px-1 py-1 text-sm font-semibold text-muted-foreground hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
      >
        {expanded ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
        {title}
      </button>
      {expanded && children}
    </div>
  );
}

export interface ArchivedAreaProps {
  listUuid: string;
  archived: TaskDto[];
  archivedSections: SectionDto[];
  tasksOf(section: SectionDto): TaskDto[];
  renderTask(task: TaskDto, archived: boolean): ReactNode;
  onUnarchiveSection(section: SectionDto): void;
}

/** The archived tasks and the archived sections with their tasks (shown nowhere else). */
export function ArchivedArea({ listUuid, archived, archivedSections, tasksOf, renderTask, onUnarchiveSection }: ArchivedAreaProps) {
  return (
    <>
      {archived.length > 0 && (
        <Group storageKey={KEYS.archivedExpanded(listUuid)} title={TEXT.archived(archived.length)}>
          <div role="list">{archived.map((t) => renderTask(t, true))}</div>
        </Group>
      )}
      {archivedSections.length > 0 && (
        <Group storageKey={KEYS.archivedSectionsExpanded(listUuid)} title={TEXT.archivedSections(archivedSections.length)}>
          {archivedSections.map((section) => {
            const tasks = tasksOf(section);
            return (
              <section key={section.id} aria-label={section.name} className="mt-2 opacity-60">
                <div className="flex items-center gap-2 border-b px-2 py-1">
                  <h3 className="min-w-0 truncate text-sm font-semibold">{section.name}</h3>
                  <span className="text-xs text-muted-foreground tabular-nums">{tasks.length}</span>
                  <span className="ml-auto">
                    <IconButton label={TEXT.unarchiveSection} onClick={() => onUnarchiveSection(section)}>
                      <ArchiveRestore className="size-3.5" />
                    </IconButton>
                  </span>
                </div>
                <div role="list">{tasks.map((t) => renderTask(t, false))}</div>
              </section>
            );
          })}
        </Group>
      )}
    </>
  );
}
