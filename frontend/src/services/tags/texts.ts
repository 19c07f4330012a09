// The storage keys and the texts of the tag menu, the tag editor and the view filter.

export const VIEW_FILTER_KEY = "ui:view_filter";
export const VIEW_FILTER_RECENTS_KEY = "ui:view_filter_recents";

export const TEXT = {
  findOrCreate: "Find or create a tag…",
  create: (name: string) => `Create “${name}”`,
  firstTag: "Type to create your first tag.",
  noMatch: "No matching tags.",
  editorLabel: "Tags",
  addTag: "Add tag",
  removeTag: (name: string) => `Remove tag ${name}`,
  filterByTag: "Filter by tag",
  filterActiveTooltip: "View filter (active)",
  filterActiveLabel: (n: number) => `View filter, ${n} active`,
  filterField: "Filter by tag… (! excludes)",
  recent: "Recent",
  cycleTooltip: "Click to cycle: include → exclude → off",
  noTagsYet: "No tags yet — add one from any app.",
  clearFilter: "Clear filter",
  includedState: ", included",
  excludedState: ", excluded",
  missingTag: "?",
} as const;
