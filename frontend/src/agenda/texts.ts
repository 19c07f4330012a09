// The agenda's own words.
export const TEXTS = {
  moduleTitle: "Agenda",
  today: "Today",
  yesterday: "Yesterday",
  tomorrow: "Tomorrow",
  days: "Days",
  dateField: "Date",
  previousDay: "Previous day",
  nextDay: "Next day",
  events: "Events",
  overdue: "Overdue",
  due: "Due",
  completed: "Completed",
  added: "Added",
  reading: "Reading",
  saved: "Saved",
  finished: "Finished",
  dailyNote: "Daily Note",
  noEvents: "No events",
  allDay: "All day",
  untitled: "Untitled",
  quickAdd: "Add a task for this day…",
  noList: "No list to add the task to.",
  addNotes: "Add notes for this day",
} as const;

/** The check button's label: "Complete "x"", or "Mark "x" incomplete" once done. */
export const checkLabel = (title: string, done: boolean) => (done ? `Mark "${title}" incomplete` : `Complete "${title}"`);

/** Where a section's collapsed state is kept. */
export const expandedKey = (title: string) => `ui:agenda_expanded:${title}`;

export const cannotOpen = "Couldn't open this address.";
