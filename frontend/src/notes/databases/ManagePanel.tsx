import { Eye, EyeOff, Pencil, Plus, Star, Table2, Trash2, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import { buttonClass } from "./DbDialog";
import { DB_TEXTS, tableName, viewName } from "./texts";

function RowButton({ icon: Icon, label, onClick, className = "" }: { icon: LucideIcon; label: string; onClick: () => void; className?: string }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={`inline-flex size-7 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring ${className}`}
      onClick={onClick}
    >
      <Icon aria-hidden className="size-4" />
    </button>
  );
}

function Section({ title, action, onAction, empty, children }: { title: string; action: string; onAction: () => void; empty: string | null; children: ReactNode }) {
  return (
    <section aria-label={title} className="space-y-2">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold">{title}</h3>
        <button type="button" className={buttonClass} onClick={onAction}>
          <Plus aria-hidden className="size-4" />
          {action}
        </button>
      </div>
      {empty ? <p className="text-sm text-muted-foreground">{empty}</p> : <ul className="divide-y rounded-lg border">{children}</ul>}
    </section>
  );
}

export interface ManageActions {
  newView: () => void;
  makeDefault: (view: NoteDbViewDto) => void;
  flipView: (view: NoteDbViewDto) => void;
  renameView: (view: NoteDbViewDto) => void;
  deleteView: (view: NoteDbViewDto) => void;
  newTable: () => void;
  flipTable: (table: NoteDbTableDto) => void;
  renameTable: (table: NoteDbTableDto) => void;
  deleteTable: (table: NoteDbTableDto) => void;
}

/** The page's views and tables with what can be done to each; it replaces the content while open. */
export function ManagePanel({
  views,
  tables,
  defaultUuid,
  actions,
}: {
  views: readonly NoteDbViewDto[];
  tables: readonly NoteDbTableDto[];
  defaultUuid: string | null;
  actions: ManageActions;
}) {
  const rowClass = "flex items-center gap-1 px-2 py-1.5 text-sm";
  return (
    <div className="space-y-6">
      <Section title={DB_TEXTS.views} action={DB_TEXTS.newView} onAction={actions.newView} empty={views.length === 0 ? DB_TEXTS.noViews : null}>
        {views.map((view) => {
          const isDefault = view.uuid === defaultUuid;
          return (
            <li key={view.uuid} data-view-uuid={view.uuid} className={rowClass}>
              {isDefault ? (
                <RowButton icon={Star} label={DB_TEXTS.defaultView} onClick={() => actions.makeDefault(view)} className="text-amber-500 [&_svg]:fill-amber-400 hover:text-amber-500" />
              ) : (
                <RowButton icon={Star} label={DB_TEXTS.makeDefaultView} onClick={() => actions.makeDefault(view)} />
              )}
              <span className="min-w-0 flex-1 truncate">
                {viewName(view.name)} <span className="text-xs text-muted-foreground">{view.viewType}</span>
              </span>
              <RowButton
                icon={view.visible ? Eye : EyeOff}
                label={view.visible ? DB_TEXTS.hideFromSidebar : DB_TEXTS.showInSidebar}
                onClick={() => actions.flipView(view)}
              />
              <RowButton icon={Pencil} label={DB_TEXTS.renameView} onClick={() => actions.renameView(view)} />
              <RowButton icon={Trash2} label={DB_TEXTS.deleteView} onClick={() => actions.deleteView(view)} className="hover:text-destructive" />
            </li>
          );
        })}
      </Section>
      <Section title={DB_TEXTS.tables} action={DB_TEXTS.newTable} onAction={actions.newTable} empty={tables.length === 0 ? DB_TEXTS.noTables : null}>
        {tables.map((table) => (
          <li key={table.uuid} data-table-uuid={table.uuid} className={rowClass}>
            <Table2 aria-hidden className="mx-1.5 size-4 shrink-0 text-muted-foreground" />
            <span className="min-w-0 flex-1 truncate">{tableName(table.name)}</span>
            <RowButton
              icon={table.visible ? Eye : EyeOff}
              label={table.visible ? DB_TEXTS.hideFromSidebar : DB_TEXTS.showInSidebar}
              onClick={() => actions.flipTable(table)}
            />
            <RowButton icon={Pencil} label={DB_TEXTS.renameTable} onClick={() => actions.renameTable(table)} />
            <RowButton icon={Trash2} label={DB_TEXTS.deleteTable} onClick={() => actions.deleteTable(table)} className="hover:text-destructive" />
          </li>
        ))}
      </Section>
    </div>
  );
}
