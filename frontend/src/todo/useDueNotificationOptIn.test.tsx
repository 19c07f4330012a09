import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import { useDueNotificationOptIn } from "./useDueNotificationOptIn";

const clientWith = (granted: boolean, notifications = true) =>
  ({ capabilities: { notifications }, requestNotificationPermission: vi.fn(async () => granted) }) as unknown as CalyraClient;

let toggled: number;
const count = () => toggled++;
beforeEach(() => {
  localStorage.clear();
  toggled = 0;
  window.addEventListener("qiro:notifications-toggled", count);
});
afterEach(() => window.removeEventListener("qiro:notifications-toggled", count));

describe("the due-today opt-in", () => {
  it.each([
    [true, "1", true, 1],
    [false, null, false, 0],
  ])("switched on with permission %s stores %j", async (granted, stored, on, events) => {
    const view = renderHook(() => useDueNotificationOptIn(clientWith(granted)));
    expect(view.result.current?.on).toBe(false);
    await act(async () => view.result.current!.toggle());
    expect(localStorage.getItem("ui:todo_notifications")).toBe(stored);
    expect(view.result.current?.on).toBe(on);
    expect(toggled).toBe(events);
  });

  it("reads the stored opt-in and switching off stores 0 without asking", async () => {
    localStorage.setItem("ui:todo_notifications", "1");
    const client = clientWith(true);
    const view = renderHook(() => useDueNotificationOptIn(client));
    expect(view.result.current?.on).toBe(true);
    await act(async () => view.result.current!.toggle());
    expect(localStorage.getItem("ui:todo_notifications")).toBe("0");
    expect(view.result.current?.on).toBe(false);
    expect(client.requestNotificationPermission).not.toHaveBeenCalled();
    expect(toggled).toBe(1);
  });

  it("is absent without the notification capability", () => {
    expect(renderHook(() => useDueNotificationOptIn(clientWith(true, false))).result.current).toBeNull();
  });
});
