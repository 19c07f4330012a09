import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ANYTHING, changeOf, NOTHING, type Change } from "../client/afterChange";
import type { CalyraClient } from "../client/client";
import type { TaskDto } from "../client/types";
import { task } from "./testData";
import { useDueTodayWatcher } from "./useDueTodayWatcher";

function fakeClient(notifications = true) {
  const listeners = new Set<(change: Change) => void>();
  let answer: (tasks: TaskDto[]) => void = () => {};
  const client = {
    capabilities: { notifications },
    watch: (l: (change: Change) => void) => (listeners.add(l), () => listeners.delete(l)),
    listTasksDueInRange: vi.fn(() => new Promise<TaskDto[]>((resolve) => (answer = resolve))),
    notify: vi.fn(async () => {}),
  };
  return {
    client,
    asClient: client as unknown as CalyraClient,
    change: (change: Change = ANYTHING) => listeners.forEach((l) => l(change)),
    answer: (tasks: TaskDto[]) => act(async () => answer(tasks)),
    listeners,
  };
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("ui:todo_notifications", "1");
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(new Date(2027, 0, 31, 9, 30));
});
afterEach(() => vi.useRealTimers());

describe("the due-today watcher", () => {
  it("checks at start, each minute, on a change and on the switch, never two at once", async () => {
    const f = fakeClient();
    renderHook(() => useDueTodayWatcher(f.asClient));
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(1);
    f.change();
    window.dispatchEvent(new Event("qiro:notifications-toggled"));
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(1);
    await f.answer([{ ...task(1), title: "Pay rent" }]);
    expect(f.client.notify).toHaveBeenCalledWith("Due today", "Pay rent");
    f.change();
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(2);
    await f.answer([]);
    window.dispatchEvent(new Event("qiro:notifications-toggled"));
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(3);
    await f.answer([]);
    act(() => void vi.advanceTimersByTime(60_000));
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(4);
  });

  it("stopped, it announces nothing of a check still running and listens no more", async () => {
    const f = fakeClient();
    const view = renderHook(() => useDueTodayWatcher(f.asClient));
    view.unmount();
    await f.answer([task(1)]);
    expect(f.client.notify).not.toHaveBeenCalled();
    expect(f.listeners.size).toBe(0);
    act(() => void vi.advanceTimersByTime(120_000));
    expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(1);
  });

  it("does nothing without the notification capability", () => {
    const f = fakeClient(false);
    renderHook(() => useDueTodayWatcher(f.asClient));
    f.change();
    act(() => void vi.advanceTimersByTime(60_000));
    expect(f.client.listTasksDueInRange).not.toHaveBeenCalled();
    expect(f.listeners.size).toBe(0);
  });

  it("checks again only for a change that can reach the tasks", async () => {
    const f = fakeClient();
    renderHook(() => useDueTodayWatcher(f.asClient));
    await f.answer([]);
    const cases: [Change, number][] = [
      [NOTHING, 1],
      [changeOf("add_note_tag"), 1],
      [changeOf("set_due_date"), 2],
    ];
    for (const [change, checks] of cases) {
      f.change(change);
      expect(f.client.listTasksDueInRange).toHaveBeenCalledTimes(checks);
      await f.answer([]);
    }
  });
});
