// The texts the database screens show, in one place.

export const FIELD_TYPES = [
  { value: "text", label: "Text" },
  { value: "number", label: "Number" },
  { value: "date", label: "Date" },
  { value: "checkbox", label: "Checkbox" },
  { value: "select", label: "Select" },
  { value: "currency", label: "Currency" },
] as const;

export const VIEW_TYPES = [
  { value: "table", label: "Table" },
  { value: "dashboard", label: "Dashboard" },
] as const;

export const DB_TEXTS = {
  tabs: "Tables and views",
  untitledView: "Untitled view",
  untitledTable: "Untitled table",
  untitledColumn: "Untitled",
  manage: "Manage",
  manageTooltip: "Manage tables and views",
  addFirstTable: "Add the first table",
  viewWithoutTable: "This view has no table — add one in Manage.",
  views: "Views",
  tables: "Tables",
  newView: "New view",
  newTable: "New table",
  defaultView: "Default view",
  makeDefaultView: "Make default view",
  hideFromSidebar: "Hide from sidebar",
  showInSidebar: "Show in sidebar",
  renameView: "Rename view",
  deleteView: "Delete view",
  renameTable: "Rename table",
  deleteTable: "Delete table",
  noViews: "No views yet.",
  noTables: "No tables yet.",
  deleteViewQuestion: (name: string) => `Delete view "${name}"?`,
  deleteTableQuestion: (name: string) => `Delete table "${name}" and all its rows? This can't be undone.`,
  cancel: "Cancel",
  save: "Save",
  name: "Name",
  addTable: "Add table",
  viewName: "View name",
  viewType: "View type",
  viewTable: "Table",
  addView: "Add view",
  newColumn: "New column",
  editColumn: "Edit column",
  columnName: "Column name",
  columnType: "Column type",
  options: "Options",
  removeOption: (label: string) => `Remove option ${label}`,
  addOptionPlaceholder: "Add option…",
  addOption: "Add",
  currency: "Currency (USD)",
  decimals: "Decimals",
  deleteColumn: "Delete column",
  deleteColumnQuestion: (name: string) => `Delete column "${name}"? Cell values are kept on rows but no longer shown.`,
  addColumn: "Add column",
  addFirstColumn: "Add the first column",
  deleteRow: "Delete row",
  newRow: "New row",
  noValue: "—",
  dashboardEmpty: "This dashboard has no widgets yet.",
} as const;

export const tableName = (name: string): string => name || DB_TEXTS.untitledTable;
export const viewName = (name: string): string => name || DB_TEXTS.untitledView;
export const columnName = (name: string): string => name || DB_TEXTS.untitledColumn;
