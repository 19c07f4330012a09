import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRecentlyCompleted } from "./useRecentlyCompleted";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useRecentlyCompleted", () => {
  it("holds a page for three seconds, then lets it go", () => {
    const { result } = renderHook(() => useRecentlyCompleted());
    act(() => result.current.add(7));
    expect(result.current.recent.has(7)).toBe(true);
    act(() => vi.advanceTimersByTime(2999));
    expect(result.current.recent.has(7)).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.recent.has(7)).toBe(false);
  });

  it("marking unread cancels the timer; marking read again starts afresh", () => {
    const { result } = renderHook(() => useRecentlyCompleted());
    act(() => result.current.add(7));
    act(() => vi.advanceTimersByTime(2000));
    act(() => result.current.remove(7));
    expect(result.current.recent.has(7)).toBe(false);
    act(() => result.current.add(7));
    act(() => vi.advanceTimersByTime(2000));
    // the first timer would have ended by now
    expect(result.current.recent.has(7)).toBe(true);
  });

  it("keeps each page's own timer", () => {
    const { result } = renderHook(() => useRecentlyCompleted());
    act(() => result.current.add(1));
    act(() => vi.advanceTimersByTime(1500));
    act(() => result.current.add(2));
    act(() => vi.advanceTimersByTime(1500));
    expect([...result.current.recent]).toEqual([2]);
  });

  it("clears every timer when the screen goes", () => {
    const { result, unmount } = renderHook(() => useRecentlyCompleted());
    act(() => result.current.add(1));
    act(() => result.current.add(2));
    expect(vi.getTimerCount()).toBe(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
