import { describe, expect, it, vi } from "vitest";
import type { TaskDto } from "../client/types";
import { checkDueToday, readNotified } from "./dueToday";
import { task } from "./testData";

/** A Map-backed storage with the Storage interface's index walk. */
function memoryStorage(initial: Record<string, string>) {
  const map = new Map(Object.entries(initial));
  return {
    map,
    get length() {
      return map.size;
    },
    key: (i: number) => [...map.keys()][i] ?? null,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: vi.fn((k: string, v: string) => void map.set(k, v)),
    removeItem: vi.fn((k: string) => void map.delete(k)),
  };
}

const due = (id: number, title: string, completed = false): TaskDto => ({ ...task(id), uuid: `u${id}`, title, completed });

function setup(time: string, stored: Record<string, string>, tasks: TaskDto[]) {
  const storage = memoryStorage(stored);
  const dueInRange = vi.fn(async () => tasks);
  const notify = vi.fn();
  const run = () => checkDueToday({ now: () => new Date(time), storage, dueInRange, notify, stopped: () => false });
  return { storage, dueInRange, notify, run };
}

const TASKS = [due(1, "Pay rent"), due(2, "Done already", true), due(3, "Call Ana")];

describe("the due-today check", () => {
  it("before nine fetches nothing", async () => {
    const s = setup("2027-01-31T08:59:59", { "ui:todo_notifications": "1" }, TASKS);
    await s.run();
    expect(s.dueInRange).not.toHaveBeenCalled();
    expect(s.notify).not.toHaveBeenCalled();
  });

  it("from nine announces each open task once, in order, and keeps the day's set", async () => {
    const s = setup("2027-01-31T09:00:00", { "ui:todo_notifications": "1", "ui:notified:2027-01-30": '["u9"]', other: "x" }, TASKS);
    await s.run();
    expect(s.dueInRange).toHaveBeenCalledWith("2027-01-31", "2027-01-31");
    expect(s.notify.mock.calls).toEqual([
      ["Due today", "Pay rent"],
      ["Due today", "Call Ana"],
    ]);
    expect(JSON.parse(s.storage.map.get("ui:notified:2027-01-31")!)).toEqual(["u1", "u3"]);
    expect(s.storage.map.has("ui:notified:2027-01-30")).toBe(false);
    expect(s.storage.map.get("other")).toBe("x");

    s.storage.setItem.mockClear();
    await s.run();
    expect(s.notify).toHaveBeenCalledTimes(2);
    expect(s.storage.setItem).not.toHaveBeenCalled();
  });

  it("removes every old day's key, however many", async () => {
    const old = Object.fromEntries(["01", "02", "03", "04"].map((d) => [`ui:notified:2027-01-${d}`, "[]"]));
    const s = setup("2027-01-31T10:00:00", { ...old, "ui:todo_notifications": "1" }, []);
    await s.run();
    expect([...s.storage.map.keys()]).toEqual(["ui:todo_notifications"]);
  });

  it.each([[null], ["0"], ["yes"]])("with the opt-in %j reads and writes no key", async (optIn) => {
    const stored: Record<string, string> = { "ui:notified:2027-01-30": "[]" };
    if (optIn !== null) stored["ui:todo_notifications"] = optIn;
    const s = setup("2027-01-31T12:00:00", stored, TASKS);
    await s.run();
    expect(s.dueInRange).not.toHaveBeenCalled();
    expect(s.storage.removeItem).not.toHaveBeenCalled();
    expect(s.storage.setItem).not.toHaveBeenCalled();
  });

  it.each([["not json"], ['{"u1":true}'], ['["u1", 2]']])("a day key holding %j counts as empty and is replaced", async (bad) => {
    const s = setup("2027-01-31T09:30:00", { "ui:todo_notifications": "1", "ui:notified:2027-01-31": bad }, TASKS);
    await s.run();
    expect(s.notify).toHaveBeenCalledTimes(2);
    expect(JSON.parse(s.storage.map.get("ui:notified:2027-01-31")!)).toEqual(["u1", "u3"]);
  });

  it("a failed read ends the check quietly and the next one announces", async () => {
    const s = setup("2027-01-31T09:30:00", { "ui:todo_notifications": "1" }, TASKS);
    s.dueInRange.mockRejectedValueOnce("database is locked");
    await expect(s.run()).resolves.toBeUndefined();
    expect(s.notify).not.toHaveBeenCalled();
    await s.run();
    expect(s.notify).toHaveBeenCalledTimes(2);
  });

  it("a watcher stopped during the read announces nothing", async () => {
    const s = setup("2027-01-31T09:30:00", { "ui:todo_notifications": "1" }, TASKS);
    let stopped = false;
    s.dueInRange.mockImplementationOnce(async () => {
      stopped = true;
      return TASKS;
    });
    await checkDueToday({ now: () => new Date("2027-01-31T09:30:00"), storage: s.storage, dueInRange: s.dueInRange, notify: s.notify, stopped: () => stopped });
    expect(s.notify).not.toHaveBeenCalled();
    expect(s.storage.setItem).not.toHaveBeenCalled();
  });
});

describe("readNotified", () => {
  it.each<[string | null, string[]]>([
    [null, []],
    ["[]", []],
    ['["a","b"]', ["a", "b"]],
    ["{", []],
    ["null", []],
    ['"a"', []],
  ])("%j", (text, expected) => {
    expect([...readNotified(text)]).toEqual(expected);
  });
});
