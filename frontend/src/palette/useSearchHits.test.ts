import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { SearchHitDto } from "../client/types";
import { useSearchHits } from "./useSearchHits";

const hit = (title: string) => ({ kind: "task", uuid: title, title, rank: 1 }) as SearchHitDto;

function setup(search: (q: string) => Promise<SearchHitDto[]>) {
  vi.useFakeTimers();
  return renderHook(({ text }) => useSearchHits(text, search), { initialProps: { text: "" } });
}

describe("useSearchHits", () => {
  it("three keystrokes within 150 ms send one search, with the untrimmed text", async () => {
    const search = vi.fn(async (q: string) => [hit(q)]);
    const { result, rerender } = setup(search);
    for (const text of ["m", "mi", "mil "]) {
      rerender({ text });
      await act(async () => vi.advanceTimersByTime(60));
    }
    expect(search).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(150));
    expect(search.mock.calls).toEqual([["mil "]]);
    expect(result.current.hits.map((h) => h.title)).toEqual(["mil "]);
  });

  it("blank text clears without searching; a failure clears", async () => {
    let fail = false;
    const search = vi.fn(async (q: string) => {
      if (fail) throw new Error("down");
      return [hit(q)];
    });
    const { result, rerender } = setup(search);
    rerender({ text: "milk" });
    await act(async () => vi.advanceTimersByTime(150));
    expect(result.current.hits).toHaveLength(1);
    rerender({ text: "   " });
    await act(async () => vi.advanceTimersByTime(150));
    expect(result.current).toEqual({ hits: [], answeredFor: null });
    fail = true;
    rerender({ text: "eggs" });
    await act(async () => vi.advanceTimersByTime(150));
    expect(result.current).toEqual({ hits: [], answeredFor: "eggs" });
    expect(search).toHaveBeenCalledTimes(2);
  });

  it("an answer overtaken by a later search is not shown", async () => {
    const pending: ((hits: SearchHitDto[]) => void)[] = [];
    const search = vi.fn(() => new Promise<SearchHitDto[]>((resolve) => pending.push(resolve)));
    const { result, rerender } = setup(search);
    rerender({ text: "a" });
    await act(async () => vi.advanceTimersByTime(150));
    rerender({ text: "ab" });
    await act(async () => vi.advanceTimersByTime(150));
    await act(async () => pending[1]([hit("ab")]));
    await act(async () => pending[0]([hit("a")]));
    expect(result.current.hits.map((h) => h.title)).toEqual(["ab"]);
  });
});
