import { useState } from "react";
import type { NoteDbTableDto } from "../../client/types";
import { NEW_DASHBOARD_CONFIG, newTableViewConfig } from "./configs";
import { DbDialog, inputClass } from "./DbDialog";
import { DB_TEXTS, tableName, VIEW_TYPES } from "./texts";

export interface NewView {
  name: string;
  viewType: string;
  config: string;
}

/** "New view": a name, a type, and for a table view its table (the page's first unless chosen). */
export function ViewDialog({
  tables,
  onSubmit,
  onClose,
}: {
  tables: readonly NoteDbTableDto[];
  onSubmit: (view: NewView) => void;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [viewType, setViewType] = useState<string>("table");
  const [table, setTable] = useState<string>(tables[0]?.uuid ?? "");
  const trimmed = name.trim();
  const submit = () => {
    // a table deleted while the dialog was open counts as no choice
    const chosen = tables.some((t) => t.uuid === table) ? table : (tables[0]?.uuid ?? null);
    onSubmit({ name: trimmed, viewType, config: viewType === "dashboard" ? NEW_DASHBOARD_CONFIG : newTableViewConfig(chosen) });
  };
  return (
    <DbDialog title={DB_TEXTS.newView} submitLabel={DB_TEXTS.addView} canSubmit={trimmed !== ""} onSubmit={submit} onClose={onClose}>
      <input
        autoFocus
        aria-label={DB_TEXTS.viewName}
        placeholder={DB_TEXTS.viewName}
        className={inputClass}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <select aria-label={DB_TEXTS.viewType} className={inputClass} value={viewType} onChange={(e) => setViewType(e.target.value)}>
        {VIEW_TYPES.map((t) => (
          <option key={t.value} value={t.value}>
            {t.label}
          </option>
        ))}
      </select>
      {viewType === "table" && tables.length > 0 && (
        <select aria-label={DB_TEXTS.viewTable} className={inputClass} value={table} onChange={(e) => setTable(e.target.value)}>
          {tables.map((t) => (
            <option key={t.uuid} value={t.uuid}>
              {tableName(t.name)}
            </option>
          ))}
        </select>
      )}
    </DbDialog>
  );
}
