import { describe, expect, it } from "vitest";
import { list, task } from "../todo/testData";
import { eventTime, quickAddList, taskToggle } from "./tasks";

describe("taskToggle", () => {
  const weekly = JSON.stringify({ type: "weeks", n: 1 });
  it.each([
    ["a done task reopens", task(1, { completed: true, recurrence: weekly }), { kind: "set", completed: false }],
    ["an open plain task completes", task(1), { kind: "set", completed: true }],
    ["a broken rule completes plainly", task(1, { recurrence: "{oops", dueDate: "2027-03-01" }), { kind: "set", completed: true }],
    ["a repeating task moves from its due date", task(1, { recurrence: weekly, dueDate: "2027-03-10" }), { kind: "recurring", nextDueDate: "2027-03-17" }],
    ["a repeating task without a date moves from today", task(1, { recurrence: JSON.stringify({ type: "days", n: 2 }) }), { kind: "recurring", nextDueDate: "2027-03-12" }],
  ])("%s", (_what, given, expected) => expect(taskToggle(given, "2027-03-10")).toEqual(expected));
});

describe("quickAddList", () => {
  const inbox = (id: number, kind: "list" | "group" = "list", name = "Inbox") => ({ ...list(id, null, kind), name });
  it.each([
    ["the Inbox list", [list(1), list(2), inbox(3)], 3],
    ["not an Inbox group, id 1 instead", [inbox(3, "group"), list(2), list(1)], 1],
    ["not a near name", [inbox(3, "list", "inbox"), list(1, null, "group"), list(4)], 1],
    ["the first list without id 1", [list(5, null, "group"), list(7), list(6)], 7],
    ["nothing without lists", [list(5, null, "group")], null],
  ])("%s", (_what, lists, expected) => expect(quickAddList(lists)?.id ?? null).toBe(expected));
});

describe("eventTime", () => {
  it.each([
    ["2027-03-10T09:30:00", false, "09:30"],
    ["2027-03-10 14:05:00", false, "14:05"],
    ["2027-03-10T09:30:00", true, "All day"],
    ["2027-03-10", false, "All day"],
  ])("%s allDay %s → %s", (startAt, allDay, expected) => expect(eventTime({ startAt, allDay }, "All day")).toBe(expected));
});
