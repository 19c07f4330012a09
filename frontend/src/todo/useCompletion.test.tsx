import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskDto } from "../client/types";
import { task } from "./testData";
import { GRACE_MS, useCompletion } from "./useCompletion";

function setup(tasks: TaskDto[]) {
  const send = { setCompleted: vi.fn(() => Promise.resolve()), completeRecurring: vi.fn(() => Promise.resolve()) };
  const write = vi.fn();
  const hook = renderHook(({ list }) => useCompletion(list, send, write), { initialProps: { list: tasks } });
  return { send, hook };
}

describe("useCompletion", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2027, 2, 10, 12));
  });
  afterEach(() => vi.useRealTimers());

  it("keeps the task and its subtree (archived included) for the grace time", () => {
    const tasks = [task(1), task(2, { parentId: 1, archivedAt: "2027-01-01" }), task(3, { parentId: 2 }), task(4)];
    const { send, hook } = setup(tasks);
    act(() => hook.result.current.toggle(tasks[0]!));
    expect(send.setCompleted).toHaveBeenCalledWith(1, true);
    expect([...hook.result.current.recent].sort()).toEqual([1, 2, 3]);
    act(() => vi.advanceTimersByTime(GRACE_MS - 1));
    expect(hook.result.current.recent.size).toBe(3);
    act(() => vi.advanceTimersByTime(1));
    expect(hook.result.current.recent.size).toBe(0);
  });

  it("reopening within the grace time cancels the removal and sends completed false", () => {
    const open = task(1);
    const { send, hook } = setup([open]);
    act(() => hook.result.current.toggle(open));
    act(() => hook.result.current.toggle({ ...open, completed: true }));
    expect(send.setCompleted).toHaveBeenLastCalledWith(1, false);
    expect(hook.result.current.recent.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each<[string, string | null, string | null, "recurring" | "plain", string?]>([
    ["a weekly task from its due date", '{"type":"weeks","n":1}', "2027-03-08", "recurring", "2027-03-15"],
    ["a daily task without a due date from today", '{"type":"days","n":1}', null, "recurring", "2027-03-11"],
    ["an unreadable rule completes plainly", '{"type":"weeks","n":0}', "2027-03-08", "plain"],
  ])("%s", (_, recurrence, dueDate, kind, next) => {
    const t = task(1, { recurrence, dueDate });
    const { send, hook } = setup([t]);
    act(() => hook.result.current.toggle(t));
    if (kind === "recurring") expect(send.completeRecurring).toHaveBeenCalledWith(1, next);
    else expect(send.setCompleted).toHaveBeenCalledWith(1, true);
  });

  it.each<[string, "answered" | "written" | "failed", boolean]>([
    ["an answer with the new state ends the tick", "answered", true],
    ["the first answer after the write ends it, whatever it says", "written", false],
    ["a failed write takes it back at once", "failed", false],
  ])("shows a tick before the list's answer: %s", async (_, ending, after) => {
    let fail: (e: Error) => void = () => {};
    let done: () => void = () => {};
    const send = {
      setCompleted: vi.fn(() => new Promise<void>((resolve, reject) => ((done = resolve), (fail = reject)))),
      completeRecurring: vi.fn(() => Promise.resolve()),
    };
    const open = [task(1), task(2)];
    const hook = renderHook(({ list }) => useCompletion(list, send, () => {}), { initialProps: { list: open } });
    act(() => hook.result.current.toggle(open[0]!));
    expect(hook.result.current.shown.map((t) => t.completed)).toEqual([true, false]);
    // an answer from before the write still shows the tick
    hook.rerender({ list: [task(1), task(2)] });
    expect(hook.result.current.shown[0]!.completed).toBe(true);
    if (ending === "answered") hook.rerender({ list: [task(1, { completed: true }), task(2)] });
    if (ending === "written") {
      await act(async () => done());
      hook.rerender({ list: [task(1), task(2)] });
    }
    if (ending === "failed") await act(async () => fail(new Error("no")));
    expect(hook.result.current.shown[0]!.completed).toBe(after);
    // once ended, the answers alone say what is shown
    hook.rerender({ list: [task(1), task(2)] });
    expect(hook.result.current.shown[0]!.completed).toBe(false);
  });

  it("cancels its timers when the screen goes away", () => {
    const t = task(1);
    const { hook } = setup([t]);
    act(() => hook.result.current.toggle(t));
    hook.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
