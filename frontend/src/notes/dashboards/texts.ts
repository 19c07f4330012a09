// The texts the dashboard screens show, in one place.

import type { Aggregation } from "./formula";

export const WIDGET_KINDS = [
  { value: "chart", label: "Line chart" },
  { value: "stat", label: "Stat" },
  { value: "formula", label: "Formula" },
  { value: "rows", label: "Recent rows" },
  { value: "bars", label: "Progress bars" },
  { value: "heading", label: "Section heading" },
] as const;

export const AGGREGATION_LABELS: readonly { value: Aggregation; label: string }[] = [
  { value: "latest", label: "Latest" },
  { value: "sum", label: "Sum" },
  { value: "count", label: "Count" },
  { value: "delta", label: "Change" },
];

export const FORMAT_LABELS = [
  { value: "auto", label: "Auto format" },
  { value: "number", label: "Number" },
  { value: "currency", label: "Currency" },
] as const;

export const DASH_TEXTS = {
  defaultLabels: {
    chart: "Chart",
    stat: "Stat",
    rows: "Rows",
    formula: "Formula",
    heading: "Heading",
    bars: "Progress",
    unknown: "Unsupported widget",
  },
  dashboard: "Dashboard",
  collapse: "Collapse section",
  expand: "Expand section",
  untitledSection: "Untitled section",
  hidden: (n: number) => `${n} hidden`,
  moveUp: "Move up",
  moveDown: "Move down",
  edit: "Edit widget",
  delete: "Delete widget",
  deleteTitle: "Delete widget?",
  deleteMessage: (label: string) => `"${label}" will be removed from this dashboard. This can't be undone.`,
  cancel: "Cancel",
  confirmDelete: "Delete",
  addWidget: "Add widget",
  editWidget: "Edit widget",
  save: "Save",
  unknownWidget: "This widget was made by a newer version of Qirō. It's preserved, but can't render here.",
  noRows: "No rows yet.",
  untitled: "Untitled",
  chartUnset: "Configure this chart: pick a table, an x axis, and a y axis.",
  chartEmpty: "No data yet — add rows with a date and a number.",
  kind: "Kind",
  title: "Title",
  table: "Table",
  xAxis: "X axis…",
  yAxis: "Y axis…",
  field: "Field…",
  aggregation: "Aggregation",
  rowsToShow: "Rows to show",
  formula: "Formula",
  formulaPlaceholder: "sum(Savings.amount) - sum(Buckets.amount)",
  formulaError: (message: string, pos: number) => `${message} (at ${pos})`,
  format: "Format",
  currency: "USD",
  currencyLabel: "Currency",
  headingLevel: "Heading level",
  heading2: "Heading 2",
  heading3: "Heading 3",
  label: "Label…",
  value: "Value…",
  goal: "Goal…",
  legend: "Legend",
} as const;
