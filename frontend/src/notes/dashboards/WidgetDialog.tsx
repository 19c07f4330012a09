import { useState, type ReactNode } from "react";
import type { NoteDbFieldDto, NoteDbTableDto } from "../../client/types";
import { DbDialog, inputClass } from "../databases/DbDialog";
import { columnName, tableName } from "../databases/texts";
import { readLimit, type FormulaFormat, type KnownWidget, type WidgetType } from "./config";
import { parseFormula, type Aggregation } from "./formula";
import { AGGREGATION_LABELS, DASH_TEXTS, FORMAT_LABELS, WIDGET_KINDS } from "./texts";

const NUMERIC = new Set(["number", "currency"]);

/** The choices of the dialog, one per control, whatever the kind shown. */
interface Choices {
  type: WidgetType;
  title: string;
  table: string;
  xField: string;
  yField: string;
  field: string;
  agg: Aggregation;
  limit: string;
  formula: string;
  format: FormulaFormat;
  currency: string;
  level: 2 | 3;
  labelField: string;
  valueField: string;
  goalField: string;
}

function initialChoices(widget: KnownWidget | null, tables: readonly NoteDbTableDto[]): Choices {
  const stored = widget && "tableUuid" in widget ? widget.tableUuid : null;
  const table = stored !== null && tables.some((t) => t.uuid === stored) ? stored : (tables[0]?.uuid ?? "");
  return {
    type: widget?.type ?? "chart",
    title: widget?.title ?? "",
    table,
    xField: widget?.type === "chart" ? (widget.xField ?? "") : "",
    yField: widget?.type === "chart" ? (widget.yFields[0] ?? "") : "",
    field: widget?.type === "stat" ? (widget.field ?? "") : "",
    agg: widget?.type === "stat" ? widget.agg : "latest",
    limit: String(widget?.type === "rows" ? widget.limit : 5),
    formula: widget?.type === "formula" ? widget.formula : "",
    format: widget?.type === "formula" ? widget.format : "auto",
    currency: widget?.type === "formula" ? (widget.currency ?? "") : "",
    level: widget?.type === "heading" ? widget.level : 2,
    labelField: widget?.type === "bars" ? (widget.labelField ?? "") : "",
    valueField: widget?.type === "bars" ? (widget.valueField ?? "") : "",
    goalField: widget?.type === "bars" ? (widget.goalField ?? "") : "",
  };
}

/** The widget the choices make; an edited widget keeps its id (and a rows widget its sort). */
export function widgetFromChoices(c: Choices, id: string, edited: KnownWidget | null, fields: readonly NoteDbFieldDto[] | undefined): KnownWidget {
  const title = c.title.trim();
  const tableUuid = c.table || null;
  // A choice its select does not offer (the field is gone, or of another
  // type) counts as none; while the fields have not come, choices stand.
  const pick = (uuid: string, numeric = false) =>
    uuid !== "" && (!fields || fields.some((f) => f.uuid === uuid && (!numeric || NUMERIC.has(f.fieldType)))) ? uuid : null;
  switch (c.type) {
    case "chart": {
      const y = pick(c.yField, true);
      return { id, type: "chart", title, tableUuid, xField: pick(c.xField), yFields: y ? [y] : [] };
    }
    case "stat":
      return { id, type: "stat", title, tableUuid, field: pick(c.field, true), agg: c.agg };
    case "rows":
      return { id, type: "rows", title, tableUuid, sort: edited?.type === "rows" ? edited.sort : [], limit: readLimit(Number(c.limit)) };
    case "formula": {
      const currency = c.currency.trim();
      return { id, type: "formula", title, formula: c.formula.trim(), format: c.format, currency: c.format === "currency" && currency !== "" ? currency : null };
    }
    case "heading":
      return { id, type: "heading", title, level: c.level };
    case "bars":
      return { id, type: "bars", title, tableUuid, labelField: pick(c.labelField), valueField: pick(c.valueField, true), goalField: pick(c.goalField, true) };
  }
}

/** A caption over a control, so that a filled control still says what it holds. */
function Captioned({ text, children }: { text: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <span aria-hidden className="block text-xs font-medium text-muted-foreground">
        {text.replace(/…$/, "")}
      </span>
      {children}
    </div>
  );
}

function FieldSelect({
  label,
  value,
  fields,
  onChange,
}: {
  label: string;
  value: string;
  fields: readonly NoteDbFieldDto[];
  onChange: (uuid: string) => void;
}) {
  // a field that is gone shows as no choice
  const shown = fields.some((f) => f.uuid === value) ? value : "";
  return (
    <Captioned text={label}>
      <select aria-label={label} className={inputClass} value={shown} onChange={(e) => onChange(e.target.value)}>
        <option value="">{label}</option>
        {fields.map((f) => (
          <option key={f.uuid} value={f.uuid}>
            {columnName(f.name)}
          </option>
        ))}
      </select>
    </Captioned>
  );
}

/** "Add widget" or "Edit widget": the kind, its title and what the kind reads. */
export function WidgetDialog({
  widget,
  tables,
  fieldsByTable,
  newId,
  onSubmit,
  onClose,
}: {
  /** the widget edited; none for a new one */
  widget: KnownWidget | null;
  tables: readonly NoteDbTableDto[];
  fieldsByTable: ReadonlyMap<string, NoteDbFieldDto[]>;
  newId: () => string;
  onSubmit: (widget: KnownWidget) => void;
  onClose: () => void;
}) {
  const [c, setChoices] = useState(() => initialChoices(widget, tables));
  const set = (changes: Partial<Choices>) => setChoices((old) => ({ ...old, ...changes }));
  const loaded = fieldsByTable.get(c.table);
  const fields = loaded ?? [];
  const numeric = fields.filter((f) => NUMERIC.has(f.fieldType));
  const formulaError = (() => {
    if (c.formula.trim() === "") return null;
    const parsed = parseFormula(c.formula);
    return parsed.ok ? null : DASH_TEXTS.formulaError(parsed.error.message, parsed.error.pos);
  })();
  const readsTable = c.type !== "formula" && c.type !== "heading";

  return (
    <DbDialog
      title={widget ? DASH_TEXTS.editWidget : DASH_TEXTS.addWidget}
      submitLabel={widget ? DASH_TEXTS.save : DASH_TEXTS.addWidget}
      canSubmit
      onSubmit={() => onSubmit(widgetFromChoices(c, widget?.id ?? newId(), widget, loaded))}
      onClose={onClose}
    >
      <Captioned text={DASH_TEXTS.kind}>
<select autoFocus aria-label={DASH_TEXTS.kind} className={inputClass} value={c.type} onChange={(e) => set({ type: e.target.value as WidgetType })}>
        {WIDGET_KINDS.map((k) => (
          <option key={k.value} value={k.value}>
            {k.label}
          </option>
        ))}
      </select>
</Captioned>
      <Captioned text={DASH_TEXTS.title}>
<input aria-label={DASH_TEXTS.title} placeholder={DASH_TEXTS.title} className={inputClass} value={c.title} onChange={(e) => set({ title: e.target.value })} />
</Captioned>
      {readsTable && (
        <Captioned text={DASH_TEXTS.table}>
<select
          aria-label={DASH_TEXTS.table}
          className={inputClass}
          value={c.table}
          // another table's fields are other fields: every choice starts again
          onChange={(e) => set({ table: e.target.value, xField: "", yField: "", field: "", labelField: "", valueField: "", goalField: "" })}
        >
          {tables.map((t) => (
            <option key={t.uuid} value={t.uuid}>
              {tableName(t.name)}
            </option>
          ))}
        </select>
</Captioned>
      )}
      {c.type === "chart" && (
        <>
          <FieldSelect label={DASH_TEXTS.xAxis} value={c.xField} fields={fields} onChange={(xField) => set({ xField })} />
          <FieldSelect label={DASH_TEXTS.yAxis} value={c.yField} fields={numeric} onChange={(yField) => set({ yField })} />
        </>
      )}
      {c.type === "stat" && (
        <>
          <FieldSelect label={DASH_TEXTS.field} value={c.field} fields={numeric} onChange={(field) => set({ field })} />
          <Captioned text={DASH_TEXTS.aggregation}>
<select aria-label={DASH_TEXTS.aggregation} className={inputClass} value={c.agg} onChange={(e) => set({ agg: e.target.value as Aggregation })}>
            {AGGREGATION_LABELS.map((a) => (
              <option key={a.value} value={a.value}>
                {a.label}
              </option>
            ))}
          </select>
</Captioned>
        </>
      )}
      {c.type === "rows" && (
        <label className="block space-y-1">
          <span className="block text-xs font-medium text-muted-foreground">{DASH_TEXTS.rowsToShow}</span>
          <input type="number" inputMode="numeric" className={inputClass} value={c.limit} onChange={(e) => set({ limit: e.target.value })} />
        </label>
      )}
      {c.type === "formula" && (
        <>
          <div className="space-y-1">
            <span aria-hidden className="block text-xs font-medium text-muted-foreground">
              {DASH_TEXTS.formula}
            </span>
            <input
              aria-label={DASH_TEXTS.formula}
              aria-invalid={formulaError !== null}
              aria-describedby={formulaError ? "widget-formula-error" : undefined}
              placeholder={DASH_TEXTS.formulaPlaceholder}
              spellCheck={false}
              autoCapitalize="off"
              autoCorrect="off"
              autoComplete="off"
              className={`${inputClass} font-mono`}
              value={c.formula}
              onChange={(e) => set({ formula: e.target.value })}
            />
            {formulaError && (
              <p id="widget-formula-error" role="status" className="text-xs text-destructive">
                {formulaError}
              </p>
            )}
          </div>
          <Captioned text={DASH_TEXTS.format}>
<select aria-label={DASH_TEXTS.format} className={inputClass} value={c.format} onChange={(e) => set({ format: e.target.value as FormulaFormat })}>
            {FORMAT_LABELS.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </select>
</Captioned>
          {c.format === "currency" && (
            <Captioned text={DASH_TEXTS.currencyLabel}>
<input aria-label={DASH_TEXTS.currencyLabel} placeholder={DASH_TEXTS.currency} className={inputClass} value={c.currency} onChange={(e) => set({ currency: e.target.value })} />
</Captioned>
          )}
        </>
      )}
      {c.type === "heading" && (
        <Captioned text={DASH_TEXTS.headingLevel}>
<select aria-label={DASH_TEXTS.headingLevel} className={inputClass} value={c.level} onChange={(e) => set({ level: e.target.value === "3" ? 3 : 2 })}>
          <option value={2}>{DASH_TEXTS.heading2}</option>
          <option value={3}>{DASH_TEXTS.heading3}</option>
        </select>
</Captioned>
      )}
      {c.type === "bars" && (
        <>
          <FieldSelect label={DASH_TEXTS.label} value={c.labelField} fields={fields} onChange={(labelField) => set({ labelField })} />
          <FieldSelect label={DASH_TEXTS.value} value={c.valueField} fields={numeric} onChange={(valueField) => set({ valueField })} />
          <FieldSelect label={DASH_TEXTS.goal} value={c.goalField} fields={numeric} onChange={(goalField) => set({ goalField })} />
        </>
      )}
    </DbDialog>
  );
}
