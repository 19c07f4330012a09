import { describe, expect, it } from "vitest";
import type { HistoryEntryDto } from "../../client/types";
import { entityTypesFor, entryLabel, kindWord, moduleOfType, renderEntry, type HistoryModule } from "./render";
import { historyEntry } from "./testEntries";

const create = (entityType: string, fields: Partial<HistoryEntryDto> = {}) =>
  historyEntry({ entityType, operation: "create", ...fields });
const update = (field: string, value: unknown, fields: Partial<HistoryEntryDto> = {}) =>
  historyEntry({ field, value: value === undefined ? null : JSON.stringify(value), ...fields });

describe("renderEntry: creates", () => {
  it.each<[string, string, string]>([
    ["task", "Added task “X”", "Added a task"],
    ["list", "Created list “X”", "Created a list"],
    ["section", "Added section “X”", "Added a section"],
    ["event", "Added event “X”", "Added a event"],
    ["calendar", "Created calendar “X”", "Created a calendar"],
    ["saved_page", "Saved “X”", "Saved a saved page"],
    ["reading_list", "Created reading list “X”", "Created a reading list"],
    ["project", "Created project “X”", "Created a project"],
    ["project_item", "Added “X”", "Added a project item"],
    ["project_link", "Linked two items", "Linked two items"],
    ["note_page", "Created page “X”", "Created a page"],
    ["note_block", "Added to “X”", "Added a note"],
    ["note_attachment", "Attached “X”", "Attached a attachment"],
    ["note_tag", "Created tag “X”", "Created a tag"],
    ["note_page_tag", "Added a tag", "Added a tag"],
    ["entity_tag", "Added a tag", "Added a tag"],
    ["note_db_table", "Added database table “X”", "Added a database table"],
    ["note_db_field", "Added database field “X”", "Added a database field"],
    ["note_db_row", "Added database row “X”", "Added a database row"],
    ["note_db_view", "Added database view “X”", "Added a database view"],
    ["email_account", "Added email account “X”", "Added a email account"],
    ["email_folder", "Added mail folder “X”", "Added a mail folder"],
    ["email_message", "Added email “X”", "Added a email"],
    ["email_attachment", "Added mail attachment “X”", "Added a mail attachment"],
    ["email_draft", "Drafted “X”", "Drafted a draft"],
    ["vault", "Added vault “X”", "Added a vault"],
    ["foo_bar", "Added foo bar “X”", "Added a foo bar"],
  ])("%s: with a label %j, without %j", (type, withLabel, without) => {
    expect(renderEntry(create(type, { entityLabel: "X" })).text).toBe(withLabel);
    expect(renderEntry(create(type)).text).toBe(without);
  });

  it.each<[string, unknown, string]>([
    ["folder", { kind: "folder", title: "F" }, "Created folder “F”"],
    ["database", { kind: "database", title: "D" }, "Created database “D”"],
    ["page", { kind: "page", title: "P" }, "Created page “P”"],
    ["an unknown kind", { kind: "album", title: "A" }, "Created page “A”"],
    ["no kind", { title: "P" }, "Created page “P”"],
  ])("a note page of %s reads by the value's kind", (_case, value, text) => {
    expect(renderEntry(create("note_page", { value: JSON.stringify(value) })).text).toBe(text);
  });
});

describe("renderEntry: deletes", () => {
  it.each<[string, Partial<HistoryEntryDto>, string]>([
    ["a label", { entityLabel: "T" }, "Deleted task “T”"],
    ["no label", {}, "Deleted a task"],
    ["the value's title after the row was emptied", { value: JSON.stringify({ title: "Old" }) }, "Deleted task “Old”"],
    ["a value that does not parse", { value: "{not json" }, "Deleted a task"],
    ["an unknown type", { entityType: "foo_bar" }, "Deleted a foo bar"],
  ])("%s", (_case, fields, text) => {
    expect(renderEntry(historyEntry({ operation: "delete", ...fields })).text).toBe(text);
  });
});

describe("renderEntry: updates by field", () => {
  const T = { entityLabel: "T" };
  it.each<[string, string, unknown, Partial<HistoryEntryDto>, string]>([
    ["a new title", "title", "N", T, "Renamed task to “N”"],
    ["a list's new name", "name", "M", { entityType: "list", entityLabel: "M" }, "Renamed list to “M”"],
    ["a tag's name in an object", "name", { name: "N", color: "red" }, { entityType: "entity_tag" }, "Renamed tag to “N”"],
    ["a name of no shape", "name", [1], T, "Renamed “T”"],
    ["an unknown type's name", "name", "N", { entityType: "" }, "Renamed item to “N”"],
    ["completed true", "completed", true, T, "Completed “T”"],
    ["completed false", "completed", false, T, "Reopened “T”"],
    ["complete true", "complete", true, T, "Completed “T”"],
    ["complete absent", "complete", undefined, T, "Reopened “T”"],
    ["cascade completed", "complete_cascade", { completed: true, completed_at: "2026-03-04" }, T, "Completed “T”"],
    ["cascade reopened", "complete_cascade", { completed: false }, T, "Reopened “T”"],
    ["cascade of no object", "complete_cascade", true, T, "Reopened “T”"],
    ["recurring completion", "complete_recurring", { completed_at: "x" }, T, "Completed “T”"],
    ["completion time", "completed_at", "2026-03-04", T, "Updated completion of “T”"],
    ["a due date", "due_date", "2027-03-04", T, "Set “T” due 2027-03-04"],
    ["no due date", "due_date", null, T, "Cleared due date on “T”"],
    ["a due date of no shape", "due_date", { d: 1 }, T, "Cleared due date on “T”"],
    ["start", "start_at", "2026-01-01 10:00", T, "Rescheduled “T”"],
    ["end", "end_at", "x", T, "Rescheduled “T”"],
    ["all day", "all_day", true, T, "Rescheduled “T”"],
    ["dates", "dates", { start: "x" }, T, "Rescheduled “T”"],
    ["a repeat", "recurrence", '{"freq":"daily"}', T, "Set “T” to repeat"],
    ["no repeat", "recurrence", null, T, "Removed repeat from “T”"],
    ["position", "position", 3, T, "Reordered “T”"],
    ["move", "move", { list_uuid: "l" }, T, "Moved “T”"],
    ["move into", "move_into", {}, T, "Moved “T”"],
    ["section move", "section_move", {}, T, "Moved “T”"],
    ["section id", "section_id", 4, T, "Moved “T”"],
    ["list id", "list_id", 4, T, "Moved “T”"],
    ["parent", "parent_uuid", null, T, "Moved “T”"],
    ["calendar", "calendar_uuid", "c", T, "Moved “T”"],
    ["reading list", "reading_list_uuid", "r", T, "Moved “T”"],
    ["folder", "folder_uuid", "f", T, "Moved “T”"],
    ["archived", "archived_at", "2026-03-04 10:00:00", T, "Archived “T”"],
    ["unarchived", "archived_at", null, T, "Unarchived “T”"],
    ["favorite", "favorite", true, T, "Favorited “T”"],
    ["unfavorite", "favorite", false, T, "Unfavorited “T”"],
    ["content", "content", "[]", T, "Edited “T”"],
    ["notes", "notes", "n", T, "Updated notes on “T”"],
    ["description", "description", "d", T, "Updated notes on “T”"],
    ["excerpt", "excerpt", "e", T, "Updated notes on “T”"],
    ["data", "data", {}, T, "Updated “T”"],
    ["settings", "settings", {}, T, "Updated “T”"],
    ["a percentage", "percent_complete", 40, T, "Set “T” to 40%"],
    ["a percentage of no number", "percent_complete", "40", T, "Updated progress on “T”"],
    ["n/a", "progress", { not_applicable: true, percent_complete: 10 }, { entityLabel: "I" }, "Marked “I” n/a"],
    ["n/a cleared at a percentage", "progress", { not_applicable: false, percent_complete: 30 }, { entityLabel: "I" }, "Cleared n/a on “I” at 30%"],
    ["n/a cleared without one", "progress", { not_applicable: false }, { entityLabel: "I" }, "Cleared n/a on “I”"],
    ["progress of no object", "progress", 5, { entityLabel: "I" }, "Cleared n/a on “I”"],
    ["a status", "status", "in_progress", { entityLabel: "P" }, "Marked “P” in progress"],
    ["a status of no text", "status", 2, { entityLabel: "P" }, "Updated status of “P”"],
    ["lag", "lag_days", 2, { entityType: "project_link" }, "Updated a dependency"],
    ["read", "is_read", true, { entityLabel: "M" }, "Marked “M” read"],
    ["unread", "is_read", false, { entityLabel: "M" }, "Marked “M” unread"],
    ["starred", "is_starred", true, { entityLabel: "M" }, "Starred “M”"],
    ["unstarred", "is_starred", undefined, { entityLabel: "M" }, "Unstarred “M”"],
    ["icon", "icon", "x", T, "Changed icon on “T”"],
    ["color", "color", "#f00", T, "Recolored “T”"],
    ["another field", "wibble", 1, T, "Updated “T”"],
    ["another field without a label", "wibble", 1, {}, "Updated a task"],
  ])("%s", (_case, field, value, fields, text) => {
    expect(renderEntry(update(field, value, fields)).text).toBe(text);
  });

  it("reads an update of an unknown type as its name, in module other", () => {
    expect(renderEntry(historyEntry({ entityType: "foo_bar", field: "x" }))).toEqual({
      text: "Updated a foo bar",
      module: "other",
      scope: null,
    });
  });
});

describe("entryLabel", () => {
  it.each<[string, Partial<HistoryEntryDto>, string | null]>([
    ["the current name first", { entityLabel: "Now", value: JSON.stringify({ title: "Then" }) }, "Now"],
    ["the value's title", { value: JSON.stringify({ title: "A", name: "B" }) }, "A"],
    ["the value's name when the title is blank", { value: JSON.stringify({ title: "  ", name: "B" }) }, "B"],
    ["the value's subject", { entityType: "email_message", value: JSON.stringify({ subject: "Hello" }) }, "Hello"],
    ["the value's filename", { value: JSON.stringify({ title: 3, filename: "a.pdf" }) }, "a.pdf"],
    ["a note borrows its page's name", { entityType: "note_block", scopeLabel: "Page" }, "Page"],
    ["other types do not", { scopeLabel: "List" }, null],
    ["an array value gives none", { value: JSON.stringify([{ title: "A" }]) }, null],
    ["a text value gives none", { value: JSON.stringify("A") }, null],
  ])("%s", (_case, fields, label) => {
    expect(entryLabel(historyEntry(fields))).toBe(label);
  });

  it("takes a message's subject into the sentence", () => {
    const entry = historyEntry({ entityType: "email_message", operation: "delete", value: JSON.stringify({ subject: "Hi" }) });
    expect(renderEntry(entry).text).toBe("Deleted email “Hi”");
  });
});

describe("renderEntry: module and scope", () => {
  it.each<[string, HistoryModule]>([
    ["task", "todo"],
    ["section", "todo"],
    ["event", "calendar"],
    ["saved_page", "reading"],
    ["project_link", "projects"],
    ["note_db_view", "notes"],
    ["email_draft", "email"],
    ["entity_tag", "other"],
    ["vault", "other"],
    ["foo_bar", "other"],
  ])("%s belongs to %s", (type, module) => {
    expect(moduleOfType(type)).toBe(module);
  });

  it.each<[string, Partial<HistoryEntryDto>, string | null]>([
    ["the container's name", { scopeUuid: "l1", scopeLabel: "Home" }, "Home"],
    ["none when the container is the entity itself", { scopeUuid: "e1", scopeLabel: "Home" }, null],
    ["none without a name", { scopeUuid: "l1" }, null],
  ])("scope: %s", (_case, fields, scope) => {
    expect(renderEntry(historyEntry(fields)).scope).toBe(scope);
  });

  it("words unknown types with spaces", () => {
    expect(kindWord("foo_bar_baz")).toBe("foo bar baz");
  });

  it.each<[HistoryModule[], string[]]>([
    [[], []],
    [["todo"], ["task", "list", "section"]],
    [["other"], ["entity_tag"]],
    [["email", "calendar"], ["calendar", "event", "email_account", "email_folder", "email_message", "email_attachment", "email_draft"]],
  ])("the modules %j ask for %j", (modules, types) => {
    expect(entityTypesFor(new Set(modules))).toEqual(types);
  });
});
