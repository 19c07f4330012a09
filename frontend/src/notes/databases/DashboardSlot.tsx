import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import { readObject } from "./configs";
import { DB_TEXTS, viewName } from "./texts";

/**
 * Where a dashboard view is drawn, given the view and every table of the
 * page. It shows no widgets of its own yet: an empty dashboard says so, and
 * one with widgets stays blank.
 */
export function DashboardSlot({ view }: { view: NoteDbViewDto; tables: readonly NoteDbTableDto[] }) {
  const widgets = readObject(view.config).widgets;
  const empty = !Array.isArray(widgets) || widgets.length === 0;
  return (
    <section aria-label={viewName(view.name)} data-dashboard-slot={view.uuid} className="min-h-32 rounded-lg border border-dashed p-6">
      {empty && <p className="text-center text-sm text-muted-foreground">{DB_TEXTS.dashboardEmpty}</p>}
    </section>
  );
}
