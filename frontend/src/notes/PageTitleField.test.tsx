import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NotePageDto } from "../client/types";
import { PageTitleField } from "./PageTitleField";
import { useActivePage } from "./useActivePage";

describe("PageTitleField", () => {
  it("saves 500 ms after the last keystroke, once", () => {
    vi.useFakeTimers();
    const save = vi.fn();
    render(<PageTitleField title="" onSave={save} />);
    const field = screen.getByRole("textbox", { name: "Page title" });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "Pla" } });
    act(() => vi.advanceTimersByTime(400));
    fireEvent.change(field, { target: { value: "Plans" } });
    act(() => vi.advanceTimersByTime(499));
    expect(save).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(save.mock.calls).toEqual([["Plans"]]);
  });

  it("saves a pending change at once on blur and when the view goes away", () => {
    vi.useFakeTimers();
    const save = vi.fn();
    const { unmount } = render(<PageTitleField title="" onSave={save} />);
    const field = screen.getByRole("textbox", { name: "Page title" });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "A" } });
    fireEvent.blur(field);
    expect(save.mock.calls).toEqual([["A"]]);
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "AB" } });
    unmount();
    expect(save.mock.calls).toEqual([["A"], ["AB"]]);
  });

  it("keeps what is typed while focused when a title arrives, and takes it after", () => {
    const { rerender } = render(<PageTitleField title="Old" onSave={() => {}} />);
    const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Page title" });
    fireEvent.focus(field);
    rerender(<PageTitleField title="From elsewhere" onSave={() => {}} />);
    expect(field.value).toBe("Old");
    fireEvent.blur(field);
    rerender(<PageTitleField title="Later" onSave={() => {}} />);
    expect(field.value).toBe("Later");
  });
});

const page = (uuid: string): NotePageDto => ({ uuid, parentUuid: null, title: uuid, icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" });

describe("useActivePage", () => {
  it.each([
    ["the stored page when listed", "b", [page("a"), page("b")], "b"],
    ["the first page when the stored one is gone", "z", [page("a"), page("b")], "a"],
    ["the first page when nothing is stored", null, [page("a")], "a"],
    ["none without pages", "a", [], null],
  ])("%s", (_name, stored, pages, shown) => {
    if (stored) localStorage.setItem("key", stored);
    const { result } = renderHook(() => useActivePage(pages, "key"));
    expect(result.current[0]?.uuid ?? null).toBe(shown);
  });

  it("keeps the shown page while a just-opened page is not listed yet, then shows it", () => {
    const one = [page("a"), page("b")];
    const { result, rerender } = renderHook(({ pages }) => useActivePage(pages, "key"), { initialProps: { pages: one } });
    act(() => result.current[1]("b"));
    act(() => result.current[1]("new"));
    expect(localStorage.getItem("key")).toBe("new");
    expect(result.current[0]?.uuid).toBe("b");
    rerender({ pages: [...one, page("new")] });
    expect(result.current[0]?.uuid).toBe("new");
    act(() => result.current[1](null));
    expect(localStorage.getItem("key")).toBeNull();
    expect(result.current[0]?.uuid).toBe("a");
  });

  it("falls back to the first page when the next list still lacks the opened page", () => {
    const { result, rerender } = renderHook(({ pages }) => useActivePage(pages, "key"), { initialProps: { pages: [page("a"), page("b")] } });
    act(() => result.current[1]("b"));
    act(() => result.current[1]("gone"));
    rerender({ pages: [page("a"), page("b")] });
    expect(result.current[0]?.uuid).toBe("a");
  });
});
