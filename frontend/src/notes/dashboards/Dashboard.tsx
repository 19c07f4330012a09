import { Plus } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import type { CalyraClient } from "../../client/client";
import type { NoteDbTableDto, NoteDbViewDto } from "../../client/types";
import { ConfirmDialog } from "../../services/dialogs";
import { buttonClass } from "../databases/DbDialog";
import { DB_TEXTS, viewName } from "../databases/texts";
import { moveWidget, newWidgetId, readDashboard, writeDashboard, type KnownWidget, type Widget } from "./config";
import { cleanedFolds, foldSections, readFolds, writeFolds } from "./folds";
import { SectionHeading } from "./SectionHeading";
import { DASH_TEXTS } from "./texts";
import { DashboardTablesProvider, useDashboardTables, usePageFields } from "./useWidgetData";
import { WidgetCard } from "./WidgetCard";
import { WidgetControls } from "./WidgetControls";
import { WidgetDialog } from "./WidgetDialog";
import { widgetLabel, widgetTables } from "./widgets";

type OpenDialog = { kind: "new" } | { kind: "edit"; widget: KnownWidget } | null;

/** Where a widget stands now: its own place when it is still there, else the first of its id. */
function placeOf(widgets: readonly Widget[], widget: Widget, index: number): number {
  return widgets[index]?.id === widget.id ? index : widgets.findIndex((w) => w.id === widget.id);
}

/**
 * A dashboard view: its widgets in sections under foldable headings, each
 * widget computed live from its table. Every change writes the whole
 * configuration at once and shows when the view comes back from the store.
 */
export function Dashboard({ client, view, tables }: { client: CalyraClient; view: NoteDbViewDto; tables: readonly NoteDbTableDto[] }) {
  const widgets = useMemo(() => readDashboard(view.config), [view.config]);
  const [folds, setFolds] = useState(() => readFolds(view.uuid));
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [deleting, setDeleting] = useState<{ widget: Widget; index: number } | null>(null);
  const fieldsByTable = usePageFields(client, tables);

  useEffect(() => setFolds(readFolds(view.uuid)), [view.uuid]);
  const { sections, valid } = useMemo(() => foldSections(widgets, folds), [widgets, folds]);
  // one read of each table per change, for all the widgets shown
  const read = useDashboardTables(client, useMemo(() => widgetTables(sections.flatMap((s) => s.widgets), tables), [sections, tables]));
  // folds of headings deleted or gone go from the store
  useEffect(() => {
    const next = cleanedFolds(folds, valid);
    if (!next) return;
    setFolds(next);
    writeFolds(view.uuid, next);
  }, [folds, valid, view.uuid]);

  const save = (next: readonly Widget[]) => void client.updateNoteDbView(view.uuid, { config: writeDashboard(next) }).catch(() => {});
  const toggle = (id: string) => {
    const next = new Set(folds);
    if (!next.delete(id)) next.add(id);
    setFolds(next);
    writeFolds(view.uuid, next);
  };
  const indexOf = new Map(widgets.map((w, i) => [w, i]));
  // stored ids may repeat: the second of an id gets its own key
  const keys = (() => {
    const seen = new Map<string, number>();
    return new Map(
      widgets.map((w) => {
        const n = seen.get(w.id) ?? 0;
        seen.set(w.id, n + 1);
        return [w, n === 0 ? w.id : `${w.id}~${n}`];
      }),
    );
  })();

  const controlsFor = (widget: Widget) => {
    const index = indexOf.get(widget)!;
    return (
      <WidgetControls
        first={index === 0}
        last={index === widgets.length - 1}
        onMove={(by) => save(moveWidget(widgets, index, by))}
        onEdit={widget.type === "unknown" ? null : () => setDialog({ kind: "edit", widget })}
        onDelete={() => setDeleting({ widget, index })}
      />
    );
  };

  const submit = (widget: KnownWidget) => {
    const editing = dialog?.kind === "edit" ? dialog.widget : null;
    setDialog(null);
    if (!editing) return save([...widgets, widget]);
    const at = placeOf(widgets, editing, indexOf.get(editing) ?? -1);
    if (at >= 0) save(widgets.map((w, i) => (i === at ? widget : w)));
  };

  return (
    <DashboardTablesProvider value={read}>
      <section aria-label={viewName(view.name)} data-dashboard={view.uuid} className="@container space-y-3">
        {widgets.length === 0 && <p className="py-6 text-center text-sm text-muted-foreground">{DB_TEXTS.dashboardEmpty}</p>}
        {sections.map((section, n) => (
          <div key={section.heading ? keys.get(section.heading) : `start-${n}`} className="space-y-3">
            {section.heading && (
              <SectionHeading
                heading={section.heading}
                folded={section.folded}
                hidden={section.hidden}
                onToggle={() => toggle(section.heading!.id)}
                controls={controlsFor(section.heading)}
              />
            )}
            {section.widgets.length > 0 && (
              <div className="grid grid-cols-1 gap-3 @2xl:grid-cols-2">
                {section.widgets.map((widget) =>
                  widget.type === "heading" ? null : (
                    <WidgetCard key={keys.get(widget)} widget={widget} tables={tables} controls={controlsFor(widget)} />
                  ),
                )}
              </div>
            )}
          </div>
        ))}
        <div>
          <button type="button" className={buttonClass} onClick={() => setDialog({ kind: "new" })}>
            <Plus aria-hidden className="size-3.5" />
            {DASH_TEXTS.addWidget}
          </button>
        </div>
        {dialog && (
          <WidgetDialog
            widget={dialog.kind === "edit" ? dialog.widget : null}
            tables={tables}
            fieldsByTable={fieldsByTable}
            newId={() => newWidgetId()}
            onSubmit={submit}
            onClose={() => setDialog(null)}
          />
        )}
        <ConfirmDialog
          open={deleting !== null}
          title={DASH_TEXTS.deleteTitle}
          message={deleting ? DASH_TEXTS.deleteMessage(widgetLabel(deleting.widget)) : ""}
          confirmLabel={DASH_TEXTS.confirmDelete}
          cancelLabel={DASH_TEXTS.cancel}
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            if (!deleting) return;
            const at = placeOf(widgets, deleting.widget, deleting.index);
            setDeleting(null);
            if (at >= 0) save(widgets.filter((_, i) => i !== at));
          }}
        />
      </section>
    </DashboardTablesProvider>
  );
}
