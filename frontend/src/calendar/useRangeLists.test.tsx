import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { CalyraClient } from "../client/client";
import { frameOver } from "../../tests/support/frame";
import type { EventDto } from "../client/types";
import { useRangeLists } from "./useCalendarData";

/** A client whose range reads wait until the test answers them, in any order. */
function slowClient() {
  const listeners = new Set<() => void>();
  const pending: { from: string; answer: (events: EventDto[] | Error) => void }[] = [];
  const client = {
    listEventsInRange: (from: string) =>
      new Promise<EventDto[]>((resolve, reject) => pending.push({ from, answer: (v) => (v instanceof Error ? reject(v) : resolve(v)) })),
    listTasksDueInRange: async () => [],
    listTasksCompletedInRange: async () => [],
    subscribe(fn: () => void) {
      listeners.add(fn);
      return () => void listeners.delete(fn);
    },
  };
  const change = async () => {
    act(() => listeners.forEach((l) => l()));
    await frameOver();
  };
  return { client: client as unknown as CalyraClient, pending, change };
}
const ev = (title: string) => ({ id: 1, uuid: title, calendarId: 1, title, startAt: "2026-02-03", endAt: "", allDay: true, notes: "" });
const titles = (r: { current: { events: EventDto[] } }) => r.current.events.map((e) => e.title);

describe("useRangeLists", () => {
  it("shows an older read while newer ones are still out, and never goes back to an older answer", async () => {
    const { client, pending, change } = slowClient();
    const { result } = renderHook(() => useRangeLists(client, "2026-02-01", "2026-03-14"));
    await change();
    await change();
    expect(pending).toHaveLength(3);
    await act(async () => pending[1].answer([ev("second")]));
    expect(titles(result)).toEqual(["second"]);
    await act(async () => pending[0].answer([ev("first")]));
    expect(titles(result)).toEqual(["second"]);
    await act(async () => pending[2].answer([ev("third")]));
    expect(titles(result)).toEqual(["third"]);
  });

  it("keeps the lists after a failed read, and drops the answers of a range left behind", async () => {
    const { client, pending, change } = slowClient();
    const { result, rerender } = renderHook(({ from }) => useRangeLists(client, from, "x"), { initialProps: { from: "a" } });
    await act(async () => pending[0].answer([ev("a1")]));
    await change();
    await act(async () => pending[1].answer(new Error("busy")));
    expect(titles(result)).toEqual(["a1"]);
    await change();
    rerender({ from: "b" });
    await act(async () => pending[2].answer([ev("a-late")]));
    expect(titles(result)).toEqual(["a1"]);
    await act(async () => pending[3].answer([ev("b1")]));
    expect(titles(result)).toEqual(["b1"]);
  });
});
