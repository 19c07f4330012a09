// The texts the calendar shows, in one place. The module keeps no storage keys
// of its own: everything it remembers lives in memory for the pane's life.

export const TEXTS = {
  moduleTitle: "Calendar",
  weekdays: ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"],
  previousMonth: "Previous month",
  nextMonth: "Next month",
  newEvent: "New event…",
  eventTitleLabel: "New event title",
  eventDateLabel: "Event date",
  addEvent: "Add event",
  noCalendarsNotice: "No calendars yet — add one with “New calendar…” in the sidebar to start creating events.",
  calendars: "Calendars",
  all: "All",
  newCalendar: "New calendar…",
  monthGrid: "Month",
  completedWord: " completed",
  moreWord: " more",
  showItems: (longDate: string) => `${longDate} — show items`,
  addEventOn: (longDate: string) => `Add an event on ${longDate}`,
} as const;

/** The intent the global search posts to show an event's month. */
export const REVEAL_EVENT = "calendar:reveal-event";

/** The colour of an event whose calendar is unknown or has none. */
export const DEFAULT_EVENT_COLOR = "#1a73e8";
