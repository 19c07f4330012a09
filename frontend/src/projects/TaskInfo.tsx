import { Diamond, X } from "lucide-react";
import type { ProjectDetailDto, ProjectItemDto } from "../client/types";
import { PercentBadge } from "./PercentBadge";
import type { OutlineRowData } from "./rows";
import { compareWbs, lagText, type Schedule } from "./schedule";
import { TEXTS } from "./texts";
import { useNotesDraft } from "./useNotesDraft";

export interface TaskInfoProps {
  row: OutlineRowData<ProjectItemDto> | null;
  detail: ProjectDetailDto;
  schedule: Schedule;
  narrow: boolean;
  onSelect(uuid: string): void;
  onClose(): void;
  onSaveNotes(uuid: string, notes: string): void;
}

/** The panel beside the outline with the active row's details, its links and its notes. */
export function TaskInfo({ row, detail, schedule, narrow, onSelect, onClose, onSaveNotes }: TaskInfoProps) {
  return (
    <aside
      aria-label={TEXTS.taskInfo}
      className={`flex min-h-0 flex-col overflow-auto border-l bg-background ${narrow ? "absolute inset-0 z-30" : "w-80 shrink-0"}`}
    >
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{TEXTS.taskInfo}</h2>
        <button
          type="button"
          aria-label={TEXTS.closeInfo}
          className="rounded-md p-1 text-muted-foreground hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
          onClick={onClose}
        >
          <X className="size-4" aria-hidden />
        </button>
      </div>
      {row ? (
        <Details key={row.item.uuid} row={row} detail={detail} schedule={schedule} onSelect={onSelect} onSaveNotes={onSaveNotes} />
      ) : (
        !narrow && <p className="px-3 py-3 text-sm text-muted-foreground">{TEXTS.selectRow}</p>
      )}
    </aside>
  );
}

function Details({ row, detail, schedule, onSelect, onSaveNotes }: Omit<TaskInfoProps, "row" | "narrow" | "onClose"> & { row: OutlineRowData<ProjectItemDto> }) {
  const { item, entry, hasChildren } = row;
  const notes = useNotesDraft(item.uuid, item.notes, onSaveNotes);
  const names = new Map(detail.items.map((i) => [i.uuid, i]));
  const linkList = (side: "pred" | "succ") =>
    detail.links
      .filter((l) => (side === "pred" ? l.succUuid : l.predUuid) === item.uuid)
      .map((l) => {
        const other = side === "pred" ? l.predUuid : l.succUuid;
        return { link: l, other, entry: schedule.get(other), item: names.get(other) };
      })
      .sort((a, b) => compareWbs(a.entry?.wbs ?? "", b.entry?.wbs ?? ""));
  const preds = linkList("pred");
  const succs = linkList("succ");
  const field = (label: string, value: React.ReactNode) => (
    <div className="flex items-center justify-between gap-2 py-0.5">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="tabular-nums">{value}</dd>
    </div>
  );
  const links = (title: string, list: typeof preds, emptyText: string | null) =>
    (list.length > 0 || emptyText !== null) && (
      <section className="px-3 py-2">
        <h3 className="pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{title}</h3>
        {list.length === 0 ? (
          <p className="text-sm text-muted-foreground">{emptyText}</p>
        ) : (
          <ul className="flex flex-col gap-0.5">
            {list.map(({ link, other, entry: e, item: it }) => {
              const done = e !== undefined && !e.isNa && e.percent >= 100;
              return (
                <li key={link.uuid}>
                  <button
                    type="button"
                    className="flex w-full items-center gap-2 rounded-md px-1.5 py-1 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
                    onClick={() => onSelect(other)}
                  >
                    <span className="shrink-0 text-xs tabular-nums text-muted-foreground">
                      {(e?.wbs ?? "?") + lagText(link.lagDays)}
                    </span>
                    <span
                      className={`min-w-0 flex-1 truncate ${e?.isNa ? "text-muted-foreground line-through" : ""} ${
                        done ? "text-green-600 line-through dark:text-green-500" : ""
                      }`}
                    >
                      {it ? it.name || TEXTS.untitled : TEXTS.unknownItem}
                    </span>
                    {e && <PercentBadge percent={e.isNa ? null : e.percent} />}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>
    );

  return (
    <div className="flex flex-col">
      <div className="flex items-center gap-2 px-3 pt-3">
        <span className="text-xs tabular-nums text-muted-foreground">{entry.wbs}</span>
        <span className={`min-w-0 flex-1 truncate font-medium ${item.name === "" ? "italic text-muted-foreground" : ""}`}>
          {item.name === "" ? TEXTS.untitled : item.name}
        </span>
        {item.isMilestone && <Diamond aria-label={TEXTS.milestone} className="size-3 shrink-0 fill-current text-primary" />}
      </div>
      <dl className="px-3 py-2 text-sm">
        {field(TEXTS.daysHeader, entry.durationDays ?? TEXTS.dash)}
        {field(TEXTS.startHeader, entry.start ?? TEXTS.dash)}
        {field(TEXTS.endHeader, entry.end ?? TEXTS.dash)}
        {field(TEXTS.complete, <PercentBadge percent={entry.isNa ? null : entry.percent} />)}
        {entry.suggestedStart !== null &&
          entry.suggestedStart !== entry.start &&
          field(TEXTS.suggested, <span className="text-amber-600 dark:text-amber-400">{entry.suggestedStart}</span>)}
      </dl>
      {hasChildren && <p className="px-3 pb-2 text-xs text-muted-foreground">{TEXTS.summaryNote}</p>}
      {links(TEXTS.predecessors, preds, TEXTS.none)}
      {links(TEXTS.successors, succs, null)}
      <label className="flex flex-col gap-1 px-3 py-2 text-sm">
        <span className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.notes}</span>
        <textarea
          value={notes.text}
          placeholder={TEXTS.notesPlaceholder}
          rows={6}
          onChange={(e) => notes.change(e.target.value)}
          onFocus={notes.focus}
          onBlur={notes.blur}
          className="min-h-32 resize-y rounded-md border bg-background px-2 py-1.5 text-sm focus-visible:outline-2 focus-visible:outline-ring"
        />
      </label>
    </div>
  );
}
