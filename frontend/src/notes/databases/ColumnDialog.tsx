import { X } from "lucide-react";
import { useState } from "react";
import type { NoteDbFieldDto } from "../../client/types";
import { LabelledField } from "../../services/forms/LabelledField";
import { dialogConfig, optionId, readFieldConfig, writeFieldConfig, type SelectOption } from "./configs";
import { buttonClass, DbDialog, inputClass } from "./DbDialog";
import { DB_TEXTS, FIELD_TYPES } from "./texts";

export interface ColumnValues {
  name: string;
  fieldType: string;
  config: string;
}

/**
 * "New column" or "Edit column": the name, the type and what the type takes
 * (options for a select, the currency code, the decimals). A stored type we
 * do not know is offered under its raw name and kept unless another is chosen.
 */
export function ColumnDialog({
  field,
  onSubmit,
  onDelete,
  onClose,
}: {
  /** the column edited; none for a new one */
  field: NoteDbFieldDto | null;
  onSubmit: (values: ColumnValues) => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const [stored] = useState(() => readFieldConfig(field?.config));
  const [name, setName] = useState(field?.name ?? "");
  const [fieldType, setFieldType] = useState(field?.fieldType ?? "text");
  const [options, setOptions] = useState<SelectOption[]>(stored.options);
  const [newOption, setNewOption] = useState("");
  const [currency, setCurrency] = useState(stored.currency ?? "");
  const [decimals, setDecimals] = useState(stored.decimals === undefined ? "" : String(stored.decimals));
  const trimmed = name.trim();
  const types = FIELD_TYPES.some((t) => t.value === field?.fieldType) || !field
    ? FIELD_TYPES
    : [...FIELD_TYPES, { value: field.fieldType, label: field.fieldType }];

  const addOption = () => {
    const label = newOption.trim();
    if (!label) return;
    setOptions((list) => [...list, { id: optionId(label, list.map((o) => o.id)), label }]);
    setNewOption("");
  };

  return (
    <DbDialog
      title={field ? DB_TEXTS.editColumn : DB_TEXTS.newColumn}
      submitLabel={field ? DB_TEXTS.save : DB_TEXTS.addColumn}
      canSubmit={trimmed !== ""}
      onSubmit={() => onSubmit({ name: trimmed, fieldType, config: writeFieldConfig(dialogConfig(fieldType, options, decimals, currency)) })}
      onClose={onClose}
      extra={
        field && (
          <button type="button" className={`${buttonClass} text-destructive`} onClick={onDelete}>
            {DB_TEXTS.deleteColumn}
          </button>
        )
      }
    >
      <input
        autoFocus
        aria-label={DB_TEXTS.columnName}
        placeholder={DB_TEXTS.columnName}
        className={inputClass}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <select aria-label={DB_TEXTS.columnType} className={inputClass} value={fieldType} onChange={(e) => setFieldType(e.target.value)}>
        {types.map((t) => (
          <option key={t.value} value={t.value}>
            {t.label}
          </option>
        ))}
      </select>
      {fieldType === "select" && (
        <fieldset className="space-y-1.5">
          <legend className="pb-1 text-xs font-medium text-muted-foreground">{DB_TEXTS.options}</legend>
          {options.length > 0 && (
            <ul className="space-y-1">
              {options.map((o) => (
                <li key={o.id} data-option-id={o.id} className="flex items-center gap-2 rounded-md bg-muted/60 px-2 py-1 text-sm">
                  <span className="min-w-0 flex-1 truncate">{o.label}</span>
                  <button
                    type="button"
                    aria-label={DB_TEXTS.removeOption(o.label)}
                    title={DB_TEXTS.removeOption(o.label)}
                    className="rounded p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
                    onClick={() => setOptions((list) => list.filter((x) => x.id !== o.id))}
                  >
                    <X aria-hidden className="size-3.5" />
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="flex gap-2">
            <input
              aria-label={DB_TEXTS.addOptionPlaceholder}
              placeholder={DB_TEXTS.addOptionPlaceholder}
              className={inputClass}
              value={newOption}
              onChange={(e) => setNewOption(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== "Enter") return;
                // Enter here adds the option instead of saving the column
                e.preventDefault();
                addOption();
              }}
            />
            <button type="button" className={buttonClass} onClick={addOption}>
              {DB_TEXTS.addOption}
            </button>
          </div>
        </fieldset>
      )}
      {fieldType === "currency" && (
        <LabelledField caption label={DB_TEXTS.currency} className={inputClass} value={currency} onChange={(e) => setCurrency(e.target.value)} />
      )}
      {(fieldType === "number" || fieldType === "currency") && (
        <LabelledField
          caption
          label={DB_TEXTS.decimals}
          inputMode="numeric"
          className={inputClass}
          value={decimals}
          onChange={(e) => setDecimals(e.target.value)}
        />
      )}
    </DbDialog>
  );
}
