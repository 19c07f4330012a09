import { Tags } from "lucide-react";
import { useId } from "react";
import { HISTORY_MODULES, type HistoryModule } from "../services/history/render";
import { moduleById } from "../shell/kit/modules";
import { SOURCES, type Source } from "./feed";
import { APPS_GROUP, SHOW_ALL, SOURCE_GROUP } from "./texts";

/** The icon of a history module: the module's own, and a tag for the rest. */
export function moduleIcon(module: HistoryModule) {
  return (module === "other" ? undefined : moduleById(module)?.icon) ?? Tags;
}

const toggleClass = (on: boolean) =>
  `flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm focus-visible:outline-2 focus-visible:outline-ring ${
    on ? "bg-accent font-medium text-foreground" : "text-muted-foreground hover:bg-accent/60"
  }`;

function GroupHeading({ id, children }: { id: string; children: string }) {
  return <h2 id={id} className="px-2 pb-1 pt-3 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{children}</h2>;
}

/** The app filter (several modules, none meaning all) and the source filter. */
export function HistorySidebar({
  selection,
  onToggle,
  onShowAll,
  source,
  onSource,
}: {
  selection: ReadonlySet<HistoryModule>;
  onToggle(module: HistoryModule): void;
  onShowAll(): void;
  source: Source;
  onSource(source: Source): void;
}) {
  const appsId = useId();
  const sourceId = useId();
  return (
    <nav aria-label="History filters" className="flex flex-col px-2 pb-2">
      <div role="group" aria-labelledby={appsId} className="flex flex-col">
        <div className="flex items-baseline justify-between">
          <GroupHeading id={appsId}>{APPS_GROUP}</GroupHeading>
          {selection.size > 0 && (
            <button type="button" className="rounded px-2 text-xs text-muted-foreground hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring" onClick={onShowAll}>
              {SHOW_ALL}
            </button>
          )}
        </div>
        {HISTORY_MODULES.map((m) => {
          const included = selection.size === 0 || selection.has(m.id);
          const Icon = moduleIcon(m.id);
          return (
            <button key={m.id} type="button" aria-pressed={included} className={toggleClass(included)} onClick={() => onToggle(m.id)}>
              <Icon className="size-4 shrink-0" aria-hidden="true" />
              {m.label}
            </button>
          );
        })}
      </div>
      <div role="group" aria-labelledby={sourceId} className="flex flex-col">
        <GroupHeading id={sourceId}>{SOURCE_GROUP}</GroupHeading>
        {SOURCES.map((s) => (
          <button key={s.id} type="button" aria-pressed={source === s.id} className={toggleClass(source === s.id)} onClick={() => onSource(s.id)}>
            {s.label}
          </button>
        ))}
      </div>
    </nav>
  );
}
