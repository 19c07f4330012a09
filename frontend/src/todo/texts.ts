// The Todo screen's stored keys and the texts it shows, in one place.

export const KEYS = {
  activeList: "qiro_todo_active_list",
  collapsedLists: "qiro_todo_collapsed",
  collapsedSections: "qiro_todo_collapsed_sections",
  showCompleted: "ui:todo_show_completed",
  showArchived: "ui:todo_show_archived",
  archivedExpanded: (listUuid: string) => `ui:archived_expanded:${listUuid}`,
  archivedSectionsExpanded: (listUuid: string) => `ui:archived_sections_expanded:${listUuid}`,
} as const;

export const SOURCES = {
  lists: "todo/useLists",
  openCounts: "todo/useOpenCounts",
  taskCounts: "todo/useTaskCounts",
  dueCounts: "todo/useDueCounts",
  tasks: "todo/useTasks",
  sections: "todo/useSections",
  write: "todo/write",
} as const;

export const INTENTS = {
  openList: "todo:open-list",
  openTask: "todo:open-task",
} as const;

export const DOCS_SLUG = "modules/todo";

export const TEXT = {
  tasksTitle: "Tasks",
  noLists: "No lists yet. ",
  expand: "Expand",
  collapse: "Collapse",
  dueBadge: (n: number) => `${n} due or overdue`,
  newList: "New list…",
  newGroup: "New group…",
  kindList: "List",
  kindGroup: "Group",
  listNameLabel: "Name of the new list",
  kindSwitchLabel: "Kind of the new list",
  rename: "Rename",
  tags: "Tags…",
  deleteList: "Delete list",
  deleteListMessage: (name: string) =>
    `Delete "${name}" and everything in it? Its sub-lists and tasks will be removed too. This can't be undone.`,
  expandSection: "Expand section",
  collapseSection: "Collapse section",
  dragSection: "Drag section",
  renameHint: "Double-click to rename",
  archiveSection: "Archive section",
  unarchiveSection: "Unarchive section",
  deleteSection: "Delete section",
  deleteSectionMessage: (name: string) =>
    `Delete the section "${name}"? Its tasks won't be deleted — they'll move out of the section.`,
  addSection: "+ Add section",
  sectionName: "Section name…",
  noListComposer: "Create or select a list to add tasks.",
  addTask: "Add a task and press Enter…",
  addingTo: (name: string) => `Adding to ${name}`,
  counts: (open: number, total: number) => `${open} open · ${total} total`,
  showActivity: "Show list activity",
  hideActivity: "Hide list activity",
  showCompleted: "Show completed",
  hideCompleted: "Hide completed",
  showArchived: "Show archived",
  hideArchived: "Hide archived",
  activity: "Activity",
  closeHistory: "Close history",
  noActivity: "No activity recorded for this list yet.",
  archived: (n: number) => `Archived (${n})`,
  archivedSections: (n: number) => `Archived sections (${n})`,
  noListSelected: "No list selected — open the menu and create one to add tasks.",
  noTasks: "No tasks yet — add one below.",
  markComplete: "Mark complete",
  markIncomplete: "Mark incomplete",
  restoreTask: "Unarchive task",
  untitled: "Untitled task",
  closeDetails: "Close details",
} as const;
