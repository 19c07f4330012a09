import { Tag } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { getClient } from "../client/getClient";
import type { ProjectDetailDto, ProjectDto } from "../client/types";
import { readLocal, writeLocal } from "../services/storage";
import { EntityTagMenu, FilterButton, projectItemPredicate, useEntityTags, useViewFilter } from "../services/tags";
import { outlineActions, type OutlineState } from "./actions";
import { OutlineGrid, type ActiveCell } from "./OutlineGrid";
import { PercentBadge } from "./PercentBadge";
import { visibleRows } from "./rows";
import { scheduleRows, type Schedule } from "./schedule";
import { TaskInfo } from "./TaskInfo";
import { STORAGE_KEYS, TEXTS } from "./texts";
import { DEFAULT_ZOOM, type Zoom } from "./timeline";
import { useCollapsed } from "./useCollapsed";
import { ZoomButtons } from "./ZoomButtons";

/** A stored status as shown: the first "_" as a space, the first letter capitalised. */
export const statusText = (status: string) => {
  const s = status.replace("_", " ");
  return s.charAt(0).toUpperCase() + s.slice(1);
};

const switchClass = (on: boolean) =>
  `rounded-md border px-2.5 py-1 text-xs font-medium focus-visible:outline-2 focus-visible:outline-ring ${
    on ? "border-primary bg-primary text-primary-foreground" : "text-muted-foreground hover:bg-accent hover:text-foreground"
  }`;

/**
 * The selected project: its header with the percentage, tags and switches,
 * the outline grid beside the timeline, and the task-info panel.
 */
export function ProjectView({
  project,
  detail,
  schedule,
  percent,
  narrow,
  openItem,
  onItemOpened,
}: {
  project: ProjectDto;
  detail: ProjectDetailDto;
  schedule: Schedule;
  percent: number | null;
  narrow: boolean;
  /** an item to make the active row once it is shown */
  openItem: string | null;
  onItemOpened(): void;
}) {
  const client = getClient();
  const tags = useEntityTags();
  const { filter } = useViewFilter();
  const [zoom, setZoom] = useState<Zoom>(DEFAULT_ZOOM);
  const [gantt, setGantt] = useState(true);
  const [info, setInfo] = useState(() => readLocal(STORAGE_KEYS.infoPanel) === "1");
  const [active, setActive] = useState<ActiveCell>({ uuid: null, column: "name" });
  const tagButton = useRef<HTMLButtonElement>(null);
  const [tagsOpen, setTagsOpen] = useState(false);
  const [collapsed, toggle] = useCollapsed(project.id);

  const allRows = useMemo(() => scheduleRows(detail.items, schedule), [detail.items, schedule]);
  const passes = useMemo(() => projectItemPredicate(project.uuid, detail.items, tags, filter), [project.uuid, detail.items, tags, filter]);
  const rows = useMemo(() => visibleRows(allRows, collapsed, passes), [allRows, collapsed, passes]);
  const hasTags = tags.some((t) => t.entityKind === "project" && t.entityUuid === project.uuid);

  const state = useRef<OutlineState>({ projectId: project.id, detail, schedule, tags });
  state.current = { projectId: project.id, detail, schedule, tags };
  const actions = useMemo(() => outlineActions(client, () => state.current), [client]);

  useEffect(() => {
    if (openItem === null || !rows.some((r) => r.item.uuid === openItem)) return;
    setActive((a) => ({ uuid: openItem, column: a.column }));
    onItemOpened();
  }, [openItem, rows, onItemOpened]);

  const showInfo = (on: boolean) => {
    setInfo(on);
    writeLocal(STORAGE_KEYS.infoPanel, on ? "1" : "0");
  };
  const activeRow = rows.find((r) => r.item.uuid === active.uuid) ?? null;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex flex-wrap items-center gap-x-3 gap-y-2 border-b px-4 py-2">
        {!narrow && <h1 className="min-w-0 truncate text-lg font-semibold">{project.name}</h1>}
        <PercentBadge percent={percent} large />
        <span className="text-sm text-muted-foreground">{statusText(project.status)}</span>
        <button
          type="button"
          ref={tagButton}
          aria-label={TEXTS.projectTags}
          title={TEXTS.projectTags}
          aria-pressed={hasTags}
          className={`rounded-md p-1.5 hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${hasTags ? "text-primary" : "text-muted-foreground"}`}
          onClick={() => setTagsOpen(!tagsOpen)}
        >
          <Tag className="size-4" aria-hidden />
        </button>
        <span className="min-w-0 flex-1 truncate text-xs text-muted-foreground">{narrow ? "" : TEXTS.hint}</span>
        <FilterButton />
        {gantt && <ZoomButtons zoom={zoom} onZoom={setZoom} />}
        <button type="button" aria-pressed={gantt} className={switchClass(gantt)} onClick={() => setGantt(!gantt)}>
          {TEXTS.gantt}
        </button>
        <button type="button" aria-pressed={info} className={switchClass(info)} onClick={() => showInfo(!info)}>
          {TEXTS.taskInfo}
        </button>
      </header>
      <div className="relative flex min-h-0 flex-1">
        <OutlineGrid
          rows={rows}
          detail={detail}
          schedule={schedule}
          actions={actions}
          collapsed={collapsed}
          onToggle={toggle}
          active={active}
          onActive={setActive}
          gantt={gantt}
          zoom={zoom}
          narrow={narrow}
        />
        {info && (
          <TaskInfo
            row={activeRow}
            detail={detail}
            schedule={schedule}
            narrow={narrow}
            onSelect={(uuid) => setActive((a) => ({ uuid, column: a.column }))}
            onClose={() => showInfo(false)}
            onSaveNotes={(uuid, notes) => void client.setProjectItemNotes(uuid, notes).catch(() => {})}
          />
        )}
      </div>
      {tagsOpen && (
        <EntityTagMenu entityKind="project" entityUuid={project.uuid} anchor={tagButton.current} onClose={() => setTagsOpen(false)} />
      )}
    </div>
  );
}
