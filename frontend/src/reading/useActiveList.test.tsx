import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ReadingListDto } from "../client/types";
import { clearIntentsForTests, postIntent } from "../shell/kit/intents";
import { REVEAL_INTENT } from "./texts";
import { useActiveList } from "./useActiveList";

const KEY = "qiro_reading_active_list";
const list = (id: number): ReadingListDto => ({ id, uuid: `l${id}`, name: `List ${id}` });

beforeEach(() => localStorage.clear());
afterEach(() => clearIntentsForTests());

describe("useActiveList", () => {
  it.each([
    ["nothing stored: the first list", null, "l1"],
    ["the stored list", "l2", "l2"],
    ["a stored list that is gone: the first", "l9", "l1"],
  ])("%s", (_, stored, expected) => {
    if (stored) localStorage.setItem(KEY, stored);
    const { result } = renderHook(() => useActiveList([list(1), list(2)], KEY));
    expect(result.current[0]?.uuid).toBe(expected);
  });

  it("choosing stores the uuid, and none removes the key", () => {
    const { result } = renderHook(() => useActiveList([list(1), list(2)], KEY));
    act(() => result.current[1](list(2)));
    expect(localStorage.getItem(KEY)).toBe("l2");
    act(() => result.current[1](null));
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("a reveal waits for its list to arrive, then shows it", () => {
    const { result, rerender } = renderHook(({ lists }) => useActiveList(lists, KEY), { initialProps: { lists: [list(1)] } });
    act(() => postIntent({ kind: REVEAL_INTENT, listId: 3, pageId: 30 }));
    rerender({ lists: [list(1), list(2)] });
    expect(result.current[0]?.uuid).toBe("l1");
    rerender({ lists: [list(1), list(2), list(3)] });
    expect(result.current[0]?.uuid).toBe("l3");
    expect(localStorage.getItem(KEY)).toBe("l3");
    // used once: choosing another list afterwards sticks
    act(() => result.current[1](list(1)));
    rerender({ lists: [list(1), list(2), list(3)] });
    expect(result.current[0]?.uuid).toBe("l1");
  });
});
